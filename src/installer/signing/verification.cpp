// The checks the installer makes before it trusts a manifest, with the installer's own error
// texts, so the engine's loading, the release builder's verify command and the tests share
// one implementation; and the writer of the manifest document the builder publishes.
#include <filesystem>

#include "installer/signing/signing.h"
#include "platform/file/file.h"
#include "utilities/json/json.h"

namespace vrn_installer::signing {

// The computed side comes from the key's own bytes, so an id that belongs to another key is caught
// even when the key itself decodes well.
vrn::Status check_key_id(const PublicKey& key, std::string_view stated_key_id) {
    const std::string computed = KeyId::from_public_key(key).to_hex();
    if (computed != stated_key_id) {
        return vrn::failf("Public key key_id mismatch: server returned {}, computed {}",
                          stated_key_id, computed);
    }
    return vrn::ok();
}

vrn::Result<PublicKey> public_key_from_response(const manifest::PublicKeyResponse& answer) {
    VRN_TRY(
        PublicKey key,
        public_key_from_base64(answer.public_key).context("Failed to decode installer public key"));
    // The key is returned only once this passes, so a caller never holds one whose stated id
    // disagrees. The mismatch error goes up without added context.
    VRN_TRY_VOID(check_key_id(key, answer.key_id));
    return key;
}

vrn::Result<PublicKey> public_key_from_response_text(std::string_view text) {
    VRN_TRY(
        const manifest::PublicKeyResponse answer,
        manifest::read_public_key_response(text).context("Failed to parse public key response"));
    return public_key_from_response(answer);
}

vrn::Status check_manifest_signature(const manifest::ReleaseManifest& m, const PublicKey& key) {
    VRN_TRY(const bool verified,
            verify_manifest(m, key).context("Failed to verify release manifest signature"));
    // A well-formed signature that does not match arrives as a successful result holding false,
    // which VRN_TRY lets through, so it needs its own test.
    if (!verified) return vrn::fail("Release manifest signature verification failed");
    return vrn::ok();
}

vrn::Result<manifest::ReleaseManifest> read_offline_manifest(const std::filesystem::path& path) {
    VRN_TRY(const std::string bytes, vrn::platform::read_whole_file(path).context(
                                         "Failed to read offline manifest at {}", path.string()));
    // The span views the file's characters as unsigned bytes without copying them, so `bytes` has
    // to stay alive until the parse is done.
    return manifest::read_manifest_bytes(
               std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
        .context("Failed to parse offline manifest at {}", path.string());
}

vrn::Status verify_manifest_file(const std::filesystem::path& path, const PublicKey& key) {
    VRN_TRY(const manifest::ReleaseManifest m, read_offline_manifest(path));
    return check_manifest_signature(m, key);
}

std::string write_manifest_document(const manifest::ReleaseManifest& m) {
    std::string out = ManifestForSigning(m).to_json();
    // An unsigned manifest gives just the signed bytes and the line break. With a signature,
    // {"files":[]} would become {"files":[],"signature":"..."}: the last byte must be the closing
    // brace, and the comma relies on members before it.
    if (m.signature) {
        out.pop_back();  // the closing brace
        out += ",\"signature\":";
        vrn_utilities::json::write_string(out, *m.signature);
        out += '}';
    }
    out += '\n';
    return out;
}

}  // namespace vrn_installer::signing
