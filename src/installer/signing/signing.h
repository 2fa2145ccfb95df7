// The release public key (base64 text, curve-point check, key id), Ed25519 signing and
// verification, and the signed bytes of a release manifest with the manifest's signature check.
// Nothing here keeps state; every function may run on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base64/base64.h"
#include "error/error.h"
#include "installer/manifest/manifest.h"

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

// ---- What the installer checks before it trusts a manifest, in its own words ----------------

// Compares the key's computed id text with the id the release server stated, byte for byte
// (an id written in upper case does not match). Error: "Public key key_id mismatch: server
// returned {stated}, computed {computed}".
vrn::Status check_key_id(const PublicKey& key, std::string_view stated_key_id);
// The key of the release server's public-key answer, once its stated id is checked. Errors:
// "Failed to decode installer public key" (cause: the decoding error); the key-id mismatch.
vrn::Result<PublicKey> public_key_from_response(const manifest::PublicKeyResponse& answer);
// The same from the answer's text; one that does not read is "Failed to parse public key
// response" over the JSON reader's error.
vrn::Result<PublicKey> public_key_from_response_text(std::string_view text);

// The signature check as the installer reports it: "Failed to verify release manifest
// signature" over verify_manifest's error (no or malformed signature), and "Release manifest
// signature verification failed" when the signature does not verify.
vrn::Status check_manifest_signature(const manifest::ReleaseManifest& m, const PublicKey& key);

// An offline package's manifest file, read whole and parsed. Errors: "Failed to read offline
// manifest at {path}" (cause: the operating-system error), "Failed to parse offline manifest
// at {path}" (cause: the JSON reader's error), the path in display form.
vrn::Result<manifest::ReleaseManifest> read_offline_manifest(const std::filesystem::path& path);
// read_offline_manifest, then check_manifest_signature.
vrn::Status verify_manifest_file(const std::filesystem::path& path, const PublicKey& key);

// The manifest document as the release server and offline packages carry it: the signed bytes
// with the signature added as a last member, and a final line break. Used by the release
// builder and tests; the installer itself never writes a manifest.
std::string write_manifest_document(const manifest::ReleaseManifest& m);

}  // namespace vrn_installer::signing
