#include "installer/signing/signing.h"

namespace vrn_installer::signing {

std::string ManifestForSigning::to_json() const {
    std::string out;
    out.reserve(128);
    out += "{\"format_version\":";
    fmt::format_to(std::back_inserter(out), "{}", unsigned{manifest.format_version});
    out += ",\"varnel_version\":";
    manifest::write_json_string(out, manifest.varnel_version.to_string());
    out += ",\"platform\":";
    manifest::write_platform(out, manifest.platform);
    out += ",\"date\":";
    manifest::write_json_string(out, vrn_utilities::time::format_rfc3339(manifest.date));
    out += ",\"revoked_key_ids\":[";
    for (std::size_t i = 0; i < manifest.revoked_key_ids.size(); ++i) {
        if (i) out += ',';
        manifest::write_json_string(out, manifest.revoked_key_ids[i]);
    }
    out += "],\"files\":[";
    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
        if (i) out += ',';
        manifest::write_file_entry(out, manifest.files[i]);
    }
    out += "]}";
    return out;
}

vrn::Result<std::vector<std::uint8_t>> serialize_for_signing(const manifest::ReleaseManifest& m) {
    const std::string json = ManifestForSigning(m).to_json();
    return std::vector<std::uint8_t>(json.begin(), json.end());
}

vrn::Result<bool> verify_signature(const manifest::ReleaseManifest& m, const PublicKey& key) {
    if (!m.signature) return vrn::fail("Manifest has no signature");
    auto sig = vrn_base64::decode(*m.signature);
    if (!sig) return vrn::failf("Failed to decode base64: {}", sig.error().own_message());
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

void sign_manifest(manifest::ReleaseManifest& m, const SigningKey& key) {
    const std::string json = ManifestForSigning(m).to_json();
    const auto sig = sign_ed25519(
        key, std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    m.signature = vrn_base64::encode(sig);
}

}  // namespace vrn_installer::signing
