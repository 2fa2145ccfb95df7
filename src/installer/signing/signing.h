// The release public key (base64 text, curve-point check, key id), Ed25519 signing and
// verification, and the signed bytes of a release manifest with the manifest's signature check.
// Nothing here keeps state; every function may run on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base64/base64.h"
#include "installer/manifest/manifest.h"
#include "utilities/error/error.h"

namespace vrn_installer::signing {

inline constexpr std::size_t kPublicKeyLength = 32;
inline constexpr std::size_t kSeedLength = 32;
inline constexpr std::size_t kSignatureLength = 64;

// A 32-byte Ed25519 public key that is known to decode to a curve point. Only made by
// public_key_from_bytes / public_key_from_base64 (which check the point) and public_key_of.
class PublicKey {
  public:
    const std::array<std::uint8_t, kPublicKeyLength>& bytes() const { return bytes_; }
    bool operator==(const PublicKey&) const = default;

  private:
    explicit PublicKey(const std::array<std::uint8_t, kPublicKeyLength>& bytes) : bytes_(bytes) {}
    friend vrn::Result<PublicKey> public_key_from_bytes(std::span<const std::uint8_t>);
    friend struct SigningKey;
    friend PublicKey public_key_of(const struct SigningKey&);
    std::array<std::uint8_t, kPublicKeyLength> bytes_;
};

// Errors: "Invalid public key length: expected 32 bytes, got {n}"; "Invalid Ed25519 public key
// bytes" (cause: why the point does not decode).
vrn::Result<PublicKey> public_key_from_bytes(std::span<const std::uint8_t> bytes);
// As above after base64 decoding; a decoding failure is "Failed to decode public key from
// base64" with the decoder's message as its cause.
vrn::Result<PublicKey> public_key_from_base64(std::string_view text);

// The first 8 bytes of the SHA-256 of the 32 key bytes.
struct KeyId {
    std::array<std::uint8_t, 8> bytes{};
    static KeyId from_public_key(const PublicKey& key);
    // 16 lower-case hexadecimal digits.
    std::string to_hex() const;
    bool operator==(const KeyId&) const = default;
};

// RFC 8032 verification with the cofactorless equation; S at or above the group order is
// refused. Any failure is simply false.
bool verify_ed25519(const PublicKey& key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, kSignatureLength> signature);

// A private key (the RFC 8032 32-byte seed). Used by the release builder and tests only; the
// installer itself never signs.
struct SigningKey {
    std::array<std::uint8_t, kSeedLength> seed{};
};
vrn::Result<SigningKey> generate_signing_key();
vrn::Result<SigningKey> signing_key_from_bytes(std::span<const std::uint8_t> seed);
PublicKey public_key_of(const SigningKey& key);
std::array<std::uint8_t, kSignatureLength> sign_ed25519(const SigningKey& key,
                                                        std::span<const std::uint8_t> message);

// The manifest without its signature, as the signature covers it. A view: it borrows the
// manifest's fields and must not outlive it.
struct ManifestForSigning {
    explicit ManifestForSigning(const manifest::ReleaseManifest& m) : manifest(m) {}
    // The signed bytes: compact JSON of format_version, varnel_version, platform, date,
    // revoked_key_ids and files, in that order, with no white space outside strings.
    std::string to_json() const;

    const manifest::ReleaseManifest& manifest;
};

vrn::Result<std::vector<std::uint8_t>> serialize_for_signing(const manifest::ReleaseManifest& m);

// True when the manifest's signature verifies under `key`, false when it is well-formed but
// does not. Errors: "Manifest has no signature", "Failed to decode base64: {decoder message}",
// "Invalid signature length: expected 64 bytes, got {n}".
vrn::Result<bool> verify_signature(const manifest::ReleaseManifest& m, const PublicKey& key);
// The same operation under the name the signing layer uses.
vrn::Result<bool> verify_manifest(const manifest::ReleaseManifest& m, const PublicKey& key);

// Sets the manifest's signature to the base64 text of the signature of its signed bytes.
void sign_manifest(manifest::ReleaseManifest& m, const SigningKey& key);

}  // namespace vrn_installer::signing
