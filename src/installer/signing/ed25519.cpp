// Ed25519 through OpenSSL, plus the two checks OpenSSL leaves to us: the public key must decode
// to a curve point, and S must be below the group order before the signature equation is tried.
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

#include "installer/signing/signing.h"
#include "utilities/digest/digest.h"

namespace vrn_installer::signing {

namespace {

// The group order L = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr std::array<std::uint8_t, 32> kGroupOrder = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
};

// The deleters let unique_ptr release the OpenSSL objects on every return path, including the
// early refusals in check_point_decodes.
struct BnCtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// May hold null when memory runs out; check_point_decodes tests all its numbers together before
// using them.
Bn bn() { return Bn(BN_new()); }

// True when the little-endian number in `s` is below the group order.
bool is_below_group_order(std::span<const std::uint8_t, 32> s) {
    // Byte 31 is the most significant, so the scan runs downwards and the first differing byte
    // decides. With s[31] = 0x0f the answer is true at once, with 0x20 false, and with 0x10 byte
    // 30 is compared next.
    for (int i = 31; i >= 0; --i) {
        if (s[i] < kGroupOrder[i]) return true;
        if (s[i] > kGroupOrder[i]) return false;
    }
    return false;  // equal
}

// RFC 8032 section 5.1.3 point decoding, reduced to the question whether a point exists:
// y must be below p, and x^2 = (y^2 - 1) / (d y^2 + 1) must have a square root (with x = 0
// only allowed for the positive sign).
vrn::Status check_point_decodes(std::span<const std::uint8_t, 32> encoded) {
    const vrn::Error decode_error("Cannot decompress Edwards point");
    std::array<std::uint8_t, 32> y_bytes{};
    std::copy(encoded.begin(), encoded.end(), y_bytes.begin());
    // The top bit of the last byte is the sign of x and the other 255 bits are y, so the sign must
    // be taken before the mask clears it. A last byte of 0x80 gives a set sign and a top byte of 0
    // for y.
    const bool x_sign = (y_bytes[31] & 0x80) != 0;
    y_bytes[31] &= 0x7f;

    std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
    Bn p = bn(), d = bn(), y = bn(), y2 = bn(), u = bn(), v = bn(), x2 = bn(), e = bn(), t = bn();
    Bn one = bn(), num = bn(), den = bn();
    if (!ctx || !p || !d || !y || !y2 || !u || !v || !x2 || !e || !t || !one || !num || !den) {
        // A fault rather than decode_error, so that a lack of memory is not reported as a bad key.
        vrn::fault("Out of memory while decoding an Ed25519 point");
    }
    // p = 2^255 - 19
    BN_one(one.get());
    BN_lshift(p.get(), one.get(), 255);
    BN_sub_word(p.get(), 19);
    // d = -121665 / 121666 mod p
    BN_set_word(num.get(), 121665);
    // p - 121665 stands for -121665 modulo p and keeps the number non-negative.
    BN_sub(num.get(), p.get(), num.get());
    BN_set_word(den.get(), 121666);
    BN_mod_inverse(den.get(), den.get(), p.get(), ctx.get());
    BN_mod_mul(d.get(), num.get(), den.get(), p.get(), ctx.get());

    BN_lebin2bn(y_bytes.data(), static_cast<int>(y_bytes.size()), y.get());
    // Refuses a second spelling of the same y: p + 1 fits in 255 bits and equals 1 modulo p, but
    // only the encoding of 1 is accepted.
    if (BN_cmp(y.get(), p.get()) >= 0) return std::unexpected(decode_error);

    BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get());
    BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), ctx.get());
    BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get());
    BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get());
    // v is never 0: d is not a square modulo p.
    if (BN_mod_inverse(t.get(), v.get(), p.get(), ctx.get()) == nullptr) {
        return std::unexpected(decode_error);
    }
    BN_mod_mul(x2.get(), u.get(), t.get(), p.get(), ctx.get());
    // Happens when y is 1 or p - 1. It must be settled before Euler's criterion, since 0 raised to
    // any positive power is 0 and would be refused as a non-square. Zero has no negative
    // counterpart, so a set sign bit is an error here.
    if (BN_is_zero(x2.get())) {
        if (x_sign) return std::unexpected(decode_error);
        return vrn::ok();
    }
    // Euler's criterion: x2^((p-1)/2) == 1 exactly when x2 is a square.
    BN_sub(e.get(), p.get(), one.get());
    // p is odd, so p - 1 is even and the shift halves it exactly.
    BN_rshift1(e.get(), e.get());
    BN_mod_exp(t.get(), x2.get(), e.get(), p.get(), ctx.get());
    if (!BN_is_one(t.get())) return std::unexpected(decode_error);
    // The sign needs no further check: a non-zero square has the roots x and p - x, one odd and
    // one even, so either sign bit selects one of them.
    return vrn::ok();
}

// Gives null when OpenSSL refuses the key; verify_ed25519 answers that with false.
std::unique_ptr<EVP_PKEY, PkeyFree> raw_public_key(const PublicKey& key) {
    return std::unique_ptr<EVP_PKEY, PkeyFree>(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, key.bytes().data(), key.bytes().size()));
}

// OpenSSL takes the 32-byte seed as the raw private key and derives the public half itself. The
// callers treat null as a fault.
std::unique_ptr<EVP_PKEY, PkeyFree> raw_private_key(const SigningKey& key) {
    return std::unique_ptr<EVP_PKEY, PkeyFree>(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.seed.data(), key.seed.size()));
}

}  // namespace

vrn::Result<PublicKey> public_key_from_bytes(std::span<const std::uint8_t> bytes) {
    // The length must be settled before the copy, which would otherwise overrun or only partly
    // fill the fixed 32-byte array.
    if (bytes.size() != kPublicKeyLength) {
        return vrn::failf("Invalid public key length: expected {} bytes, got {}", kPublicKeyLength,
                          bytes.size());
    }
    std::array<std::uint8_t, kPublicKeyLength> raw{};
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    auto decoded = check_point_decodes(raw);
    if (!decoded)
        return vrn::fail(std::move(decoded.error()).context("Invalid Ed25519 public key bytes"));
    return PublicKey(raw);
}

vrn::Result<PublicKey> public_key_from_base64(std::string_view text) {
    auto bytes = vrn_base64::decode(text);
    if (!bytes) {
        return vrn::fail(
            std::move(bytes.error()).context("Failed to decode public key from base64"));
    }
    // The decoded length is not checked here, because public_key_from_bytes does it.
    return public_key_from_bytes(*bytes);
}

KeyId KeyId::from_public_key(const PublicKey& key) {
    // The hash covers the raw key bytes, not their base64 text, so the id does not depend on how
    // the key was transported.
    const auto digest = vrn_utilities::digest::sha256(
        std::string_view(reinterpret_cast<const char*>(key.bytes().data()), key.bytes().size()));
    KeyId id;
    std::copy_n(digest.begin(), id.bytes.size(), id.bytes.begin());
    return id;
}

std::string KeyId::to_hex() const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first, so 0x0a becomes "0a" and every byte gives two digits.
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

bool verify_ed25519(const PublicKey& key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, kSignatureLength> signature) {
    // The signature is R in the first 32 bytes and S in the last 32. Adding the group order to S
    // would satisfy the same equation, so only the reduced S is let through.
    if (!is_below_group_order(signature.subspan<32, 32>())) return false;
    auto pkey = raw_public_key(key);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!pkey || !ctx) return false;
    // No digest is named because Ed25519 does its own hashing; for the same reason the message
    // goes in whole, in one call.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // Compared with 1 because OpenSSL may also return a negative number for an error, which would
    // convert to true.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                            message.size()) == 1;
}

vrn::Result<SigningKey> generate_signing_key() {
    SigningKey key;
    if (RAND_bytes(key.seed.data(), static_cast<int>(key.seed.size())) != 1) {
        return vrn::fail("Failed to generate a random Ed25519 key");
    }
    return key;
}

// Any 32 bytes form a valid seed, so the length is the only check.
vrn::Result<SigningKey> signing_key_from_bytes(std::span<const std::uint8_t> seed) {
    if (seed.size() != kSeedLength) {
        return vrn::failf("Invalid private key length: expected {} bytes, got {}", kSeedLength,
                          seed.size());
    }
    SigningKey key;
    std::copy(seed.begin(), seed.end(), key.seed.begin());
    return key;
}

PublicKey public_key_of(const SigningKey& key) {
    auto pkey = raw_private_key(key);
    std::array<std::uint8_t, kPublicKeyLength> raw{};
    std::size_t len = raw.size();
    // len goes in as the room available and comes back as the bytes written, so it is compared
    // again afterwards.
    if (!pkey || EVP_PKEY_get_raw_public_key(pkey.get(), raw.data(), &len) != 1 ||
        len != raw.size()) {
        vrn::fault("OpenSSL could not derive an Ed25519 public key");
    }
    return PublicKey(raw);
}

// Ed25519 signing uses no random input: the same key and message give the same 64 bytes each time.
std::array<std::uint8_t, kSignatureLength> sign_ed25519(const SigningKey& key,
                                                        std::span<const std::uint8_t> message) {
    auto pkey = raw_private_key(key);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    std::array<std::uint8_t, kSignatureLength> sig{};
    std::size_t len = sig.size();
    if (!pkey || !ctx ||
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig.data(), &len, message.data(), message.size()) != 1 ||
        len != sig.size()) {
        vrn::fault("OpenSSL could not make an Ed25519 signature");
    }
    return sig;
}

}  // namespace vrn_installer::signing
