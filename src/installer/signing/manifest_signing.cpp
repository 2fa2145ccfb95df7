/*
 * Defines the bytes a manifest signature covers, and signs and verifies them. Both directions
 * rebuild those bytes from the parsed manifest through ManifestForSigning::to_json rather than
 * keeping the received text, so any change to its output makes existing signatures fail.
 */
#include "installer/signing/signing.h"

#include "utilities/json/json.h"

namespace vrn_installer::signing {

namespace json = vrn_utilities::json;

std::string ManifestForSigning::to_json() const {
    json::Writer w(json::Writer::Style::Compact);
    w.begin_object();
    // Key order and formatting are part of what is signed. The signature itself is left out, so
    // setting it does not alter these bytes.
    w.key("format_version").u64(manifest.format_version);
    w.key("varnel_version").string(manifest.varnel_version.to_string());
    w.key("platform").string(manifest::platform_name(manifest.platform));
    w.key("date").string(vrn_utilities::time::format_rfc3339(manifest.date));
    w.key("revoked_key_ids").begin_array();
    for (const auto& id : manifest.revoked_key_ids) w.string(id);
    w.end_array();
    w.key("files").begin_array();
    for (const auto& file : manifest.files) manifest::write_file_entry(w, file);
    w.end_array();
    w.end_object();
    return w.take();
}

vrn::Result<std::vector<std::uint8_t>> serialize_for_signing(const manifest::ReleaseManifest& m) {
    const std::string json = ManifestForSigning(m).to_json();
    return std::vector<std::uint8_t>(json.begin(), json.end());
}

vrn::Result<bool> verify_signature(const manifest::ReleaseManifest& m, const PublicKey& key) {
    if (!m.signature) return vrn::fail("Manifest has no signature");
    auto sig = vrn_base64::decode(*m.signature);
    if (!sig) return vrn::failf("Failed to decode base64: {}", sig.error().own_message());
    // The fixed-size span below needs exactly this many bytes, so the size must be checked first.
    if (sig->size() != kSignatureLength) {
        return vrn::failf("Invalid signature length: expected {} bytes, got {}", kSignatureLength,
                          sig->size());
    }
    VRN_TRY(const auto bytes, serialize_for_signing(m));
    return verify_ed25519(
        key, bytes, std::span<const std::uint8_t, kSignatureLength>(sig->data(), kSignatureLength));
}

vrn::Result<bool> verify_manifest(const manifest::ReleaseManifest& m, const PublicKey& key) {
    return verify_signature(m, key);
}

// Call it after the last change to the signed fields; a later edit leaves a signature that no
// longer verifies. An earlier signature is replaced.
void sign_manifest(manifest::ReleaseManifest& m, const SigningKey& key) {
    const std::string json = ManifestForSigning(m).to_json();
    const auto sig = sign_ed25519(
        key, std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    m.signature = vrn_base64::encode(sig);
}

}  // namespace vrn_installer::signing
