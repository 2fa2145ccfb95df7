/*
 * Checks Ed25519 keys and signatures first, then the signing and verifying of release manifests
 * built on them. The vectors in kVectors supply the keys for the later tests, and sample_manifest
 * supplies the manifest that they sign, copy and alter. A manifest is turned into compact JSON
 * bytes, those bytes are signed, and the signature is stored in the manifest as base64.
 * Verification builds the bytes again from the values, so tests change a value and expect false,
 * or change only the document's text and expect true. The last tests go through a key response and
 * files on disk, where the error chains matter as well.
 */
#include "installer/signing/signing.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace signing = vrn_installer::signing;

// Reads two digits per byte, so "af82" gives 0xaf, 0x82 and an empty string gives an empty vector.
// The input must have an even number of digits, because a single one left at the end is not read.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// The copy has no bounds check, so v must hold at most 64 bytes. A shorter v leaves zeros at the
// end.
std::array<std::uint8_t, 64> sig_array(const std::vector<std::uint8_t>& v) {
    std::array<std::uint8_t, 64> a{};
    std::copy(v.begin(), v.end(), a.begin());
    return a;
}

// The fields hold hex text, which from_hex decodes when a test needs it. Later tests pick vectors
// by index as distinct keys, so changing the order of the table changes which keys they use.
struct Rfc8032Vector {
    std::string_view secret, public_key, message, signature;
};

// RFC 8032 section 7.1, tests 1 to 3.
constexpr Rfc8032Vector kVectors[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

TEST(Ed25519, Rfc8032VectorsSignAndVerify) {
    for (const auto& v : kVectors) {
        auto key = signing::signing_key_from_bytes(from_hex(v.secret));
        ASSERT_TRUE(key);
        const auto pub = signing::public_key_of(*key);
        EXPECT_EQ(std::vector<std::uint8_t>(pub.bytes().begin(), pub.bytes().end()), from_hex(v.public_key));
        const auto message = from_hex(v.message);
        // Ed25519 signing is deterministic: the same key and message give the same 64 bytes. That
        // is why the signature can be compared with the vector and not just verified.
        const auto sig = signing::sign_ed25519(*key, message);
        EXPECT_EQ(std::vector<std::uint8_t>(sig.begin(), sig.end()), from_hex(v.signature));

        auto parsed = signing::public_key_from_bytes(from_hex(v.public_key));
        ASSERT_TRUE(parsed);
        EXPECT_TRUE(signing::verify_ed25519(*parsed, message, sig_array(from_hex(v.signature))));
        auto other = message;
        // One extra zero byte makes a different message, even for the first vector, where the
        // empty message becomes a single zero byte.
        other.push_back(0);
        EXPECT_FALSE(signing::verify_ed25519(*parsed, other, sig_array(from_hex(v.signature))));
    }
}

// A signature is R in bytes 0 to 31 followed by the scalar S in bytes 32 to 63, and S must be
// below the group order L. Without that limit, one message would have a second accepted signature
// under the same key.
TEST(Ed25519, SignatureWithSAtOrAboveGroupOrderIsRefused) {
    const auto& v = kVectors[1];
    auto key = *signing::public_key_from_bytes(from_hex(v.public_key));
    const auto message = from_hex(v.message);
    auto sig = sig_array(from_hex(v.signature));
    // Shows that the unchanged signature verifies, so the refusals below come from the changed S.
    ASSERT_TRUE(signing::verify_ed25519(key, message, sig));
    // S + L is the same scalar modulo L, so only the range check refuses it.
    constexpr std::uint8_t kL[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                     0xa2, 0xde, 0xf9, 0xde, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0x10};
    auto high = sig;
    unsigned carry = 0;
    // Adds L to S byte by byte, passing the carry upwards. Here S starts 08 5a c1: 0x08 + 0xed =
    // 0xf5 with no carry, 0x5a + 0xd3 = 0x12d stores 0x2d and carries 1, and 0xc1 + 0xf5 + 1 =
    // 0x1b7 stores 0xb7 and carries 1.
    for (int i = 0; i < 32; ++i) {
        const unsigned sum = unsigned{high[32 + i]} + kL[i] + carry;
        high[32 + i] = static_cast<std::uint8_t>(sum & 0xff);
        carry = sum >> 8;
    }
    // The sum must fit in 32 bytes. A lost carry would leave some other scalar, and the refusal
    // would then prove nothing about the range.
    ASSERT_EQ(carry, 0u);
    EXPECT_FALSE(signing::verify_ed25519(key, message, high));
    auto exactly_l = sig;
    // S equal to L is the smallest value outside the allowed range.
    std::copy(std::begin(kL), std::end(kL), exactly_l.begin() + 32);
    EXPECT_FALSE(signing::verify_ed25519(key, message, exactly_l));
}

TEST(PublicKey, FromBase64RefusesBadInput) {
    // Encodes y = 2, for which the curve has no x.
    const std::string not_a_point = vrn_base64::encode(from_hex("02" + std::string(62, '0')));
    std::vector<std::uint8_t> y_too_large(32, 0xff);
    // The top bit of the last byte is the sign of x, not part of y. Clearing it leaves y = 2^255 -
    // 1, which is p + 18 for p = 2^255 - 19.
    y_too_large[31] = 0x7f;
    // y = p + 1 names the identity point, but only y below p is a valid encoding.
    const std::string y_above_p = vrn_base64::encode(from_hex("ee" + std::string(60, 'f') + "7f"));
    // y = 1 belongs to the identity point, where x is 0. The byte 0x80 sets the sign bit, and zero
    // has no negative form, so this encoding is refused too.
    const std::string y1_negative = vrn_base64::encode(from_hex("01" + std::string(60, '0') + "80"));
    // Each chain runs from the outermost message to the cause. The rows follow the stages of
    // decoding: base64 first, then the length, then the point, and a wrong length gives one
    // message without a cause.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"abc", {"Failed to decode public key from base64", "Invalid padding"}},
        {"a!==", {"Failed to decode public key from base64", "Invalid symbol 33, offset 1."}},
        {vrn_base64::encode(std::string(31, 'x')), {"Invalid public key length: expected 32 bytes, got 31"}},
        {vrn_base64::encode(std::string(33, 'x')), {"Invalid public key length: expected 32 bytes, got 33"}},
        {not_a_point, {"Invalid Ed25519 public key bytes", "Cannot decompress Edwards point"}},
        {vrn_base64::encode(y_too_large), {"Invalid Ed25519 public key bytes", "Cannot decompress Edwards point"}},
        {y1_negative, {"Invalid Ed25519 public key bytes", "Cannot decompress Edwards point"}},
        {y_above_p, {"Invalid Ed25519 public key bytes", "Cannot decompress Edwards point"}},
    };
    for (const auto& [text, chain] : cases) {
        auto key = signing::public_key_from_base64(text);
        ASSERT_FALSE(key) << text;
        EXPECT_EQ(key.error().chain(), chain) << text;
    }
}

TEST(PublicKey, AcceptsCurvePointsIncludingSmallOrderOnes) {
    // The identity again, with the sign bit clear. It is a valid encoding, so a key of small order
    // is accepted here.
    const std::string identity = vrn_base64::encode(from_hex("01" + std::string(62, '0')));
    for (const std::string& text : {vrn_base64::encode(from_hex(kVectors[0].public_key)), identity}) {
        auto key = signing::public_key_from_base64(text);
        ASSERT_TRUE(key) << key.error().full_text();
        // Encoding the key again must give the input text, so the bytes are kept as they were
        // read.
        EXPECT_EQ(vrn_base64::encode(key->bytes()), text);
    }
}

TEST(KeyId, IsFirstEightBytesOfSha256InLowerCaseHex) {
    auto key = *signing::public_key_from_bytes(from_hex(kVectors[0].public_key));
    std::array<std::uint8_t, 32> digest{};
    // The digest is computed directly with OpenSSL, so the expected id does not depend on KeyId.
    SHA256(key.bytes().data(), key.bytes().size(), digest.data());
    std::string hex;
    // The width of two keeps a leading zero, as in 0x05 giving "05". Without it the later digits
    // would shift and the first 16 characters would no longer be the first eight bytes.
    for (auto b : digest) hex += fmt::format("{:02x}", b);
    const auto id = signing::KeyId::from_public_key(key);
    EXPECT_EQ(id.to_hex(), hex.substr(0, 16));
    EXPECT_EQ(id.to_hex().find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace

namespace {

using vrn_installer::manifest::ChunkInfo;
using vrn_installer::manifest::FileEntry;
using vrn_installer::manifest::Platform;
using vrn_installer::manifest::ReleaseManifest;

// The result is dereferenced unchecked, so text must be valid RFC 3339.
vrn_utilities::time::Instant at(std::string_view text) { return *vrn_utilities::time::parse_rfc3339(text); }

// Builds an unsigned manifest that reaches the less obvious cases of the serializer: a fractional
// second, names inserted out of order, and a second chunk without a compressed size. The chunks
// cover the file without a gap: 0 + 6 = 6, and 6 + 4 = 10 is the file size. Tests search for these
// exact values in the output, so a change here affects them too.
ReleaseManifest sample_manifest() {
    ReleaseManifest m;
    m.format_version = 1;
    m.varnel_version = *vrn_installer::manifest::semver::parse("0.1.56-rc.1+b7");
    m.platform = Platform::WindowsX64;
    m.date = at("2024-05-01T12:00:00.5Z");
    m.revoked_key_ids = {"0011223344556677"};
    FileEntry f;
    f.path = "bin/app.exe";
    f.checksum = std::string(64, 'a');
    f.file_size = 10;
    f.feature_id = "core";
    f.feature_name = {{"en", "Core"}, {"de", "Kern"}, {"en-us", "Core US"}};
    f.requires_ = {"base"};
    f.required = true;
    f.chunks = {ChunkInfo{std::string(64, 'b'), 0, 6, 4}, ChunkInfo{std::string(64, 'c'), 6, 4, std::nullopt}};
    m.files = {f};
    return m;
}

std::string signed_text(const ReleaseManifest& m) {
    auto bytes = signing::serialize_for_signing(m);
    return std::string(bytes->begin(), bytes->end());
}

// Pins the exact bytes that get signed. False flags are written out, but an absent compressed_size
// leaves its key out, as in the second chunk. Any difference in order, spacing or number format
// would change the bytes and so break signatures made earlier.
TEST(SignedBytes, CompactFormInDeclaredOrder) {
    EXPECT_EQ(signed_text(sample_manifest()),
              R"({"format_version":1,"varnel_version":"0.1.56-rc.1+b7","platform":"windows-x64",)"
              R"("date":"2024-05-01T12:00:00.500Z","revoked_key_ids":["0011223344556677"],"files":[)"
              R"({"path":"bin/app.exe","checksum":")" + std::string(64, 'a') +
                  R"(","file_size":10,"gzip_after_install":false,"feature_id":"core",)"
                  R"("feature_name":{"de":"Kern","en":"Core","en-us":"Core US"},"requires":["base"],)"
                  R"("required":true,"unavailable":false,"chunks":[{"hash":")" +
                  std::string(64, 'b') + R"(","offset":0,"length":6,"compressed_size":4},{"hash":")" +
                  std::string(64, 'c') + R"(","offset":6,"length":4}]}]})");
}

TEST(SignedBytes, DatesAndStrings) {
    // Times are converted to UTC, so 14:00 at +02:00 becomes 12:00. The fraction is left out when
    // zero and otherwise written with three, six or nine digits: .5 becomes .500, and 100
    // nanoseconds become .000000100.
    const std::pair<std::string_view, std::string_view> dates[] = {
        {"2024-05-01T12:00:00Z", "2024-05-01T12:00:00Z"},
        {"2024-05-01T12:00:00.000001Z", "2024-05-01T12:00:00.000001Z"},
        {"2024-05-01T14:00:00.5+02:00", "2024-05-01T12:00:00.500Z"},
        {"2024-05-01T12:00:00.0000001Z", "2024-05-01T12:00:00.000000100Z"},
    };
    for (const auto& [in, out] : dates) {
        auto m = sample_manifest();
        m.date = at(in);
        EXPECT_NE(signed_text(m).find(fmt::format("\"date\":\"{}\"", out)), std::string::npos) << in;
    }
    const std::pair<std::string_view, std::string_view> paths[] = {
        {"a\tb", R"("a\tb")"},
        {"caf\xc3\xa9/x", "\"caf\xc3\xa9/x\""},
        {"q\"b\\s", R"("q\"b\\s")"},
        {std::string_view("\x01\x1f\x7f\b\f\n\r", 7), "\"\\u0001\\u001f\x7f\\b\\f\\n\\r\""},
    };
    for (const auto& [in, out] : paths) {
        auto m = sample_manifest();
        m.files[0].path = std::string(in);
        EXPECT_NE(signed_text(m).find(fmt::format("\"path\":{}", out)), std::string::npos) << in;
    }
}

// Names go in byte order of their codes, so a code starting with a byte above 0x7f comes last.
TEST(SignedBytes, FeatureNamesInByteOrderOfTheCodes) {
    auto m = sample_manifest();
    // The first bytes are 0x5a, 0x7a and 0xc3. Compared as signed chars, 0xc3 would be negative
    // and come first, so the order must use unsigned bytes.
    m.files[0].feature_name = {{"\xc3\xa9", "E"}, {"z", "Z"}, {"Z", "upper"}};
    EXPECT_NE(signed_text(m).find("\"feature_name\":{\"Z\":\"upper\",\"z\":\"Z\",\"\xc3\xa9\":\"E\"}"),
              std::string::npos);
}

// Gives each test a freshly signed manifest. m_ is built with the fixture object, before SetUp
// signs it in place.
class ManifestSignature : public ::testing::Test {
protected:
    void SetUp() override {
        key_ = *signing::signing_key_from_bytes(from_hex(kVectors[0].secret));
        signing::sign_manifest(m_, key_);
    }
    // An error means the signature is absent or cannot be decoded to 64 bytes. A value of false
    // means it was readable but does not match the manifest under this key.
    vrn::Result<bool> verify(const ReleaseManifest& m) {
        return signing::verify_signature(m, signing::public_key_of(key_));
    }
    signing::SigningKey key_;
    ReleaseManifest m_ = sample_manifest();
};

TEST_F(ManifestSignature, VerifiesAndNoticesEveryChangedField) {
    ASSERT_TRUE(*verify(m_));
    EXPECT_TRUE(*signing::verify_manifest(m_, signing::public_key_of(key_)));
    // Each change is as small as its field allows, such as one nanosecond or one letter's case. A
    // compressed size that is absent must also differ from one that is zero, so there is a change
    // for each. A new signed field needs an entry here.
    const std::function<void(ReleaseManifest&)> changes[] = {
        [](auto& m) { m.format_version = 2; },
        [](auto& m) { m.varnel_version.patch = 57; },
        [](auto& m) { m.varnel_version.build = ""; },
        [](auto& m) { m.platform = Platform::LinuxX64; },
        [](auto& m) { m.date += std::chrono::nanoseconds(1); },
        [](auto& m) { m.revoked_key_ids.clear(); },
        [](auto& m) { m.files[0].path = "bin/app.exf"; },
        [](auto& m) { m.files[0].checksum[63] = 'b'; },
        [](auto& m) { m.files[0].file_size = 11; },
        [](auto& m) { m.files[0].gzip_after_install = true; },
        [](auto& m) { m.files[0].feature_id = "Core"; },
        [](auto& m) { m.files[0].feature_name["de"] = "Kern!"; },
        [](auto& m) { m.files[0].requires_.push_back("x"); },
        [](auto& m) { m.files[0].required = false; },
        [](auto& m) { m.files[0].unavailable = true; },
        [](auto& m) { m.files[0].chunks[1].offset = 7; },
        [](auto& m) { m.files[0].chunks[0].length = 7; },
        [](auto& m) { m.files[0].chunks[0].compressed_size.reset(); },
        [](auto& m) { m.files[0].chunks[1].compressed_size = 0; },
        [](auto& m) { m.files[0].chunks[0].hash[0] = 'c'; },
        [](auto& m) { m.files.push_back(m.files[0]); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // Starts from a fresh copy that still carries the original signature. Reusing one copy
        // would let an earlier change hide a later one that goes unnoticed.
        auto m = m_;
        changes[i](m);
        auto r = verify(m);
        // A changed field must give false, not an error.
        ASSERT_TRUE(r) << i;
        EXPECT_FALSE(*r) << "change " << i;
    }
    // Another signature byte, or another key.
    auto m = m_;
    auto sig = *vrn_base64::decode(*m.signature);
    // Flips one bit and encodes again, so the signature is still valid base64 of 64 bytes and
    // reaches the actual check instead of failing to decode.
    sig[10] ^= 1;
    m.signature = vrn_base64::encode(sig);
    EXPECT_FALSE(*verify(m));
    auto other = *signing::signing_key_from_bytes(from_hex(kVectors[1].secret));
    EXPECT_FALSE(*signing::verify_signature(m_, signing::public_key_of(other)));
}

TEST_F(ManifestSignature, MalformedSignaturesAreErrors) {
    // 63 is a multiple of three, so this encodes without padding and fails on its length alone.
    const std::string sig63 = vrn_base64::encode(std::string(63, 'x'));
    std::string unpadded = *m_.signature;
    while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "Manifest has no signature"},
        {sig63, "Invalid signature length: expected 64 bytes, got 63"},
        {vrn_base64::encode(std::string(65, 'x')), "Invalid signature length: expected 64 bytes, got 65"},
        {unpadded, "Failed to decode base64: Invalid padding"},
        {"@@@@", "Failed to decode base64: Invalid symbol 64, offset 0."},
    };
    for (const auto& [sig, message] : cases) {
        auto m = m_;
        m.signature = sig;
        auto r = verify(m);
        ASSERT_FALSE(r) << message;
        // The chain holds exactly one message, so the base64 failure is part of the text and not a
        // separate cause.
        EXPECT_EQ(r.error().chain(), std::vector<std::string>{message});
    }
    // 64 bytes are 21 groups of three and one byte over, which makes 22 groups of four characters,
    // or 88, ending in "==". That padding is what the unpadded case above takes off.
    EXPECT_EQ(m_.signature->size(), 88u);
}

}  // namespace

namespace {

// The signature covers the values as read, not the document's text.
TEST(ManifestSignatureOfDocuments, IgnoredKeysAndOffsetsDoNotMatter) {
    auto key = *signing::signing_key_from_bytes(from_hex(kVectors[2].secret));
    auto m = sample_manifest();
    m.files[0].chunks[1].hash = std::string(64, 'c');
    signing::sign_manifest(m, key);
    std::string doc = signing::ManifestForSigning(m).to_json();
    // The signed form has no signature key, so one is put in by hand. It goes in the middle of the
    // document, before the comma that leads to the next key, which shows that its position does
    // not matter.
    doc.insert(doc.find(",\"revoked_key_ids\""), ",\"signature\":\"" + *m.signature + "\"");
    // Reports a parse failure as a test failure of its own. Otherwise a document that could not be
    // read would return false and satisfy the EXPECT_FALSE checks below.
    const auto read_and_verify = [&](const std::string& text) {
        auto read = vrn_installer::manifest::read_manifest_text(text);
        EXPECT_TRUE(read) << read.error().full_text();
        return read && *signing::verify_signature(*read, signing::public_key_of(key));
    };
    ASSERT_TRUE(read_and_verify(doc));
    auto with_extra = doc;
    // Position 1 is just after the opening brace, so the unknown key becomes the first member.
    with_extra.insert(1, "\"comment\":{\"a\":[1,2,3]},");
    EXPECT_TRUE(read_and_verify(with_extra));
    auto with_offset = doc;
    // This is the same instant written with another offset and fewer digits. It serializes to the
    // original text again, so the signature still holds.
    with_offset.replace(with_offset.find("12:00:00.500Z"), 13, "14:00:00.5+02:00");
    EXPECT_TRUE(read_and_verify(with_offset));
    auto reordered_names = doc;
    reordered_names.replace(reordered_names.find(R"({"de":"Kern","en":"Core","en-us":"Core US"})"), 43,
                            R"({"en-us":"Core US","en":"Core","de":"Kern"})");
    EXPECT_TRUE(read_and_verify(reordered_names));
    auto changed_offset = doc;
    // The first chunk has offset 0, so this finds the second one.
    changed_offset.replace(changed_offset.find("\"offset\":6"), 10, "\"offset\":7");
    EXPECT_FALSE(read_and_verify(changed_offset));
    auto changed_required = doc;
    changed_required.replace(changed_required.find("\"required\":true"), 15, "\"required\":false");
    EXPECT_FALSE(read_and_verify(changed_required));
}

}  // namespace

namespace {

// The checks the engine makes before it trusts a manifest, with the installer's texts.
TEST(Verification, PublicKeyAnswerIsCheckedAgainstItsStatedId) {
    const auto key =
        signing::public_key_of(*signing::signing_key_from_bytes(from_hex(kVectors[0].secret)));
    const std::string base64 = vrn_base64::encode(key.bytes());
    const std::string id = signing::KeyId::from_public_key(key).to_hex();
    auto good = signing::public_key_from_response_text(R"({"public_key":")" + base64 +
                                                       R"(","key_id":")" + id + "\"}");
    ASSERT_TRUE(good) << good.error().full_text();
    EXPECT_EQ(*good, key);
    // The computed id is lower case, and the comparison is exact, as the upper-case row below
    // shows.
    EXPECT_TRUE(signing::check_key_id(key, id));

    std::string upper = id;
    // toupper is undefined for negative values, hence the cast to unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The key has to be decoded before an id can be computed from it, so a bad key gives a
    // decoding error even when the stated id is right. "AAAA" is valid base64 for three bytes and
    // fails on length, while "A" is no valid base64 at all. The last row is valid JSON of the
    // wrong type, a string of five characters, hence column 5.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {R"({"public_key":")" + base64 + R"(","key_id":")" + upper + "\"}",
         {"Public key key_id mismatch: server returned " + upper + ", computed " + id}},
        {R"({"public_key":")" + base64 + R"(","key_id":"0011223344556677"})",
         {"Public key key_id mismatch: server returned 0011223344556677, computed " + id}},
        {R"({"public_key":"AAAA","key_id":")" + id + "\"}",
         {"Failed to decode installer public key",
          "Invalid public key length: expected 32 bytes, got 3"}},
        {R"({"public_key":"A","key_id":")" + id + "\"}",
         {"Failed to decode installer public key", "Failed to decode public key from base64",
          "Invalid input length: 1"}},
        {R"("key")",
         {"Failed to parse public key response",
          "invalid type: string \"key\", expected struct PublicKeyResponse at line 1 column 5"}},
    };
    for (const auto& [text, chain] : cases) {
        auto r = signing::public_key_from_response_text(text);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().chain(), chain) << text;
    }
}

// Gives each test its own directory, named after the test, and a signed manifest to write there.
// VRN_TEST_TMPDIR overrides the parent directory.
class ManifestFileVerification : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = std::filesystem::path(base ? base : ::testing::TempDir()) /
               ("signing-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left, since TearDown would not have run then.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        key_ = *signing::signing_key_from_bytes(from_hex(kVectors[1].secret));
        m_ = sample_manifest();
        signing::sign_manifest(m_, key_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Reuses one path, so each call replaces the previous file. Binary mode keeps the newline as
    // it is on Windows, and the temporary stream closes at the end of its statement, so the file
    // is complete before the path is returned.
    std::filesystem::path write(const std::string& text) {
        const auto path = dir_ / "manifest.json";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path dir_;
    signing::SigningKey key_;
    ReleaseManifest m_;
};

TEST_F(ManifestFileVerification, WithTheInstallersErrors) {
    const auto pub = signing::public_key_of(key_);
    const std::string document = signing::write_manifest_document(m_);
    // The signature comes last, followed by one newline.
    EXPECT_TRUE(document.ends_with(",\"signature\":\"" + *m_.signature + "\"}\n"));
    const auto path = write(document);
    ASSERT_TRUE(signing::verify_manifest_file(path, pub));
    EXPECT_EQ(*signing::read_offline_manifest(path), m_);

    const auto other =
        signing::public_key_of(*signing::signing_key_from_bytes(from_hex(kVectors[2].secret)));
    // Unlike verify_signature, which returns false for a mismatch, the file check turns it into an
    // error.
    auto wrong_key = signing::verify_manifest_file(path, other);
    ASSERT_FALSE(wrong_key);
    EXPECT_EQ(wrong_key.error().chain(),
              std::vector<std::string>{"Release manifest signature verification failed"});

    auto unsigned_manifest = m_;
    unsigned_manifest.signature.reset();
    // An absent signature leaves no key behind, not even a null one.
    EXPECT_FALSE(signing::write_manifest_document(unsigned_manifest).contains("signature"));
    auto no_signature = signing::verify_manifest_file(
        write(signing::write_manifest_document(unsigned_manifest)), pub);
    ASSERT_FALSE(no_signature);
    EXPECT_EQ(no_signature.error().chain(),
              (std::vector<std::string>{"Failed to verify release manifest signature",
                                        "Manifest has no signature"}));

    // A UTF-8 byte order mark is not skipped, so parsing fails at the first column although {}
    // follows.
    auto bom = signing::verify_manifest_file(write("\xef\xbb\xbf{}"), pub);
    ASSERT_FALSE(bom);
    EXPECT_EQ(bom.error().chain(),
              (std::vector<std::string>{"Failed to parse offline manifest at " + path.string(),
                                        "expected value at line 1 column 1"}));

    std::filesystem::remove(path);
    auto missing = signing::verify_manifest_file(path, pub);
    ASSERT_FALSE(missing);
    // The second message comes from the failed read and is not compared, only counted. The kind
    // must still be NotFound after the path has been added as context.
    ASSERT_EQ(missing.error().chain().size(), 2u);
    EXPECT_EQ(missing.error().own_message(), "Failed to read offline manifest at " + path.string());
    EXPECT_EQ(missing.error().kind(), vrn::ErrorKind::NotFound);
}

}  // namespace
