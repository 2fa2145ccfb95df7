// The strict readers of the manifest records and the public-key answer.
#include "installer/manifest/manifest.h"
#include "installer/manifest/reading.h"

namespace vrn_installer::manifest {

namespace json = vrn_utilities::json;

namespace {

using json::Presence;

constexpr json::Field kChunkFields[] = {
    {"hash"}, {"offset"}, {"length"}, {"compressed_size", Presence::Optional}};
constexpr json::Record kChunkRecord{"ChunkInfo", kChunkFields};

constexpr json::Field kFileFields[] = {
    {"path"},
    {"checksum"},
    {"file_size"},
    {"gzip_after_install"},
    {"feature_id"},
    {"feature_name"},
    {"requires"},
    {"required", Presence::Defaulted},
    {"unavailable", Presence::Defaulted},
    {"chunks"},
};
constexpr json::Record kFileRecord{"FileEntry", kFileFields};

constexpr json::Field kManifestFields[] = {
    {"format_version"},
    {"varnel_version"},
    {"platform"},
    {"date"},
    {"signature", Presence::Optional},
    {"revoked_key_ids"},
    {"files"},
};
constexpr json::Record kManifestRecord{"ReleaseManifest", kManifestFields};

constexpr json::Field kPublicKeyFields[] = {{"public_key"}, {"key_id"}};
constexpr json::Record kPublicKeyRecord{"PublicKeyResponse", kPublicKeyFields};

vrn::Status read_chunk(json::Reader& r, ChunkInfo& c) {
    return r.read_record(kChunkRecord, [&](json::Reader& r, std::size_t field) -> vrn::Status {
        switch (field) {
            case 0:
                return r.read_string(c.hash);
            case 1:
                return r.read_u64(c.offset);
            case 2:
                return r.read_u64(c.length);
            case 3:
                return r.read_optional(c.compressed_size, [](json::Reader& r, std::uint64_t& v) {
                    return r.read_u64(v);
                });
        }
        return vrn::ok();
    });
}

vrn::Status read_file_entry(json::Reader& r, FileEntry& f) {
    return r.read_record(kFileRecord, [&](json::Reader& r, std::size_t field) -> vrn::Status {
        switch (field) {
            case 0:
                return r.read_string(f.path);
            case 1:
                return r.read_string(f.checksum);
            case 2:
                return r.read_u64(f.file_size);
            case 3:
                return r.read_bool(f.gzip_after_install);
            case 4:
                return r.read_string(f.feature_id);
            case 5:
                return reading::read_name_map(r, f.feature_name);
            case 6:
                return reading::read_string_list(r, f.requires_);
            case 7:
                return r.read_bool(f.required);
            case 8:
                return r.read_bool(f.unavailable);
            case 9:
                return r.read_seq([&](json::Reader& r) -> vrn::Status {
                    ChunkInfo c;
                    VRN_TRY_VOID(read_chunk(r, c));
                    f.chunks.push_back(std::move(c));
                    return vrn::ok();
                });
        }
        return vrn::ok();
    });
}

vrn::Status read_manifest(json::Reader& r, ReleaseManifest& m) {
    return r.read_record(kManifestRecord, [&](json::Reader& r, std::size_t field) -> vrn::Status {
        switch (field) {
            case 0:
                return r.read_u8(m.format_version);
            case 1:
                return reading::read_version(r, m.varnel_version);
            case 2: {
                VRN_TRY(const std::size_t index, r.read_variant(kPlatformNames));
                m.platform = static_cast<Platform>(index);
                return vrn::ok();
            }
            case 3:
                return reading::read_timestamp(r, m.date);
            case 4:
                return r.read_optional(
                    m.signature, [](json::Reader& r, std::string& v) { return r.read_string(v); });
            case 5:
                return reading::read_string_list(r, m.revoked_key_ids);
            case 6:
                return r.read_seq([&](json::Reader& r) -> vrn::Status {
                    FileEntry f;
                    VRN_TRY_VOID(read_file_entry(r, f));
                    m.files.push_back(std::move(f));
                    return vrn::ok();
                });
        }
        return vrn::ok();
    });
}

// Hashes name files and paths place them: both are checked before the manifest is handed out.
vrn::Status check_names(const ReleaseManifest& m) {
    for (const auto& f : m.files) {
        if (!is_plain_relative_path(f.path)) {
            std::string quoted;
            json::write_string(quoted, f.path);
            return vrn::fail(vrn::Error(
                fmt::format("invalid value for `path`: {} is not a relative path inside the "
                            "installation folder",
                            quoted),
                vrn::ErrorKind::InvalidData));
        }
        for (const auto& c : f.chunks) {
            if (!is_lower_hex_sha256(c.hash)) {
                std::string quoted;
                json::write_string(quoted, c.hash);
                return vrn::fail(vrn::Error(
                    fmt::format(
                        "invalid value for `hash`: {} is not 64 lower-case hexadecimal digits",
                        quoted),
                    vrn::ErrorKind::InvalidData));
            }
        }
    }
    return vrn::ok();
}

vrn::Result<ReleaseManifest> read_manifest_document(std::string_view input, json::Utf8 utf8) {
    ReleaseManifest m;
    VRN_TRY_VOID(
        json::read_document(input, utf8, [&](json::Reader& r) { return read_manifest(r, m); }));
    VRN_TRY_VOID(check_names(m));
    return m;
}

}  // namespace

vrn::Result<ReleaseManifest> read_manifest_bytes(std::span<const std::uint8_t> bytes) {
    return read_manifest_document(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        json::Utf8::Validate);
}

vrn::Result<ReleaseManifest> read_manifest_text(std::string_view text) {
    return read_manifest_document(text, json::Utf8::Trusted);
}

vrn::Result<PublicKeyResponse> read_public_key_response(std::string_view text) {
    PublicKeyResponse p;
    VRN_TRY_VOID(json::read_document(text, json::Utf8::Trusted, [&](json::Reader& r) {
        return r.read_record(
            kPublicKeyRecord, [&](json::Reader& r, std::size_t field) -> vrn::Status {
                return field == 0 ? r.read_string(p.public_key) : r.read_string(p.key_id);
            });
    }));
    return p;
}

}  // namespace vrn_installer::manifest
