// The strict readers of the manifest records and the public-key answer.
#include "installer/manifest/manifest.h"
#include "installer/manifest/reading.h"

namespace vrn_installer::manifest {

namespace json = vrn_utilities::json;

namespace {

using json::Presence;

// read_record reports a field by its place in the table, and read_chunk casts that index straight
// back to this enum. An enumerator's value, its table slot and its case in the reading switch
// therefore have to agree; the enums below follow the same scheme.
enum class ChunkField : std::uint8_t { Hash, Offset, Length, CompressedSize };
constexpr json::Field describe(ChunkField f) {
    switch (f) {
        case ChunkField::Hash:
            return {"hash"};
        case ChunkField::Offset:
            return {"offset"};
        case ChunkField::Length:
            return {"length"};
        case ChunkField::CompressedSize:
            // write_chunk_info leaves this key out when the value is empty, so a chunk without it
            // has to read as well.
            return {"compressed_size", Presence::Optional};
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return {};
}
constexpr auto kChunkFields = json::field_table<ChunkField, 4>(describe);
constexpr json::Record kChunkRecord{"ChunkInfo", kChunkFields};

enum class FileField : std::uint8_t {
    Path,
    Checksum,
    FileSize,
    GzipAfterInstall,
    FeatureId,
    FeatureName,
    Requires,
    Required,
    Unavailable,
    Chunks,
};
constexpr json::Field describe(FileField f) {
    switch (f) {
        case FileField::Path:
            return {"path"};
        case FileField::Checksum:
            return {"checksum"};
        case FileField::FileSize:
            return {"file_size"};
        case FileField::GzipAfterInstall:
            return {"gzip_after_install"};
        case FileField::FeatureId:
            return {"feature_id"};
        case FileField::FeatureName:
            return {"feature_name"};
        case FileField::Requires:
            return {"requires"};
        case FileField::Required:
            // This and `unavailable` are plain bools that start as false in FileEntry, so after
            // reading, a missing key and an explicit false look the same. write_file_entry writes
            // both keys in either case.
            return {"required", Presence::Defaulted};
        case FileField::Unavailable:
            return {"unavailable", Presence::Defaulted};
        case FileField::Chunks:
            return {"chunks"};
    }
    return {};
}
// The 10 counts the enumerators, Path at 0 to Chunks at 9. A new field needs an enumerator, a case
// in describe, a higher count here and a case in read_file_entry, and usually a line in
// write_file_entry too.
constexpr auto kFileFields = json::field_table<FileField, 10>(describe);
constexpr json::Record kFileRecord{"FileEntry", kFileFields};

enum class ManifestField : std::uint8_t {
    FormatVersion,
    VarnelVersion,
    Platform,
    Date,
    Signature,
    RevokedKeyIds,
    Files,
};
constexpr json::Field describe(ManifestField f) {
    switch (f) {
        case ManifestField::FormatVersion:
            return {"format_version"};
        case ManifestField::VarnelVersion:
            return {"varnel_version"};
        case ManifestField::Platform:
            return {"platform"};
        case ManifestField::Date:
            return {"date"};
        case ManifestField::Signature:
            // A manifest without this key still reads, and `signature` then stays empty for the
            // caller to see.
            return {"signature", Presence::Optional};
        case ManifestField::RevokedKeyIds:
            return {"revoked_key_ids"};
        case ManifestField::Files:
            return {"files"};
    }
    return {};
}
constexpr auto kManifestFields = json::field_table<ManifestField, 7>(describe);
constexpr json::Record kManifestRecord{"ReleaseManifest", kManifestFields};

enum class PublicKeyField : std::uint8_t { PublicKey, KeyId };
constexpr json::Field describe(PublicKeyField f) {
    switch (f) {
        case PublicKeyField::PublicKey:
            return {"public_key"};
        case PublicKeyField::KeyId:
            return {"key_id"};
    }
    return {};
}
constexpr auto kPublicKeyFields = json::field_table<PublicKeyField, 2>(describe);
constexpr json::Record kPublicKeyRecord{"PublicKeyResponse", kPublicKeyFields};

// Stores the values just as they are read: index 2, for example, is ChunkField::Length and fills
// c.length. The form of the hash is not looked at here but in has_plain_names, once the whole file
// entry has been read.
vrn::Status read_chunk(json::Reader& r, ChunkInfo& c) {
    return r.read_record(kChunkRecord, [&](json::Reader& r, std::size_t index) -> vrn::Status {
        switch (static_cast<ChunkField>(index)) {
            case ChunkField::Hash:
                return r.read_string(c.hash);
            case ChunkField::Offset:
                return r.read_u64(c.offset);
            case ChunkField::Length:
                return r.read_u64(c.length);
            case ChunkField::CompressedSize:
                return r.read_optional(c.compressed_size, [](json::Reader& r, std::uint64_t& v) {
                    return r.read_u64(v);
                });
        }
        // Declared [[noreturn]], which is why the lambda may end here without returning a Status.
        reading::no_such_field(kChunkRecord, index);
    });
}

// What reading one document keeps between its records.
struct DocumentReading {
    // A file's chunks while they are read, moved into the entry at the end of the list: the
    // entry's vector is then allocated once at its final size.
    std::vector<ChunkInfo> chunks;
    // The first file whose path or a chunk hash fails its check. Checking each file as soon as
    // it is read finds the strings still in the cache; the error itself waits until the whole
    // document has read, so a reading error further on still comes first.
    std::optional<std::size_t> first_misnamed;
};

// `doc` is shared by all files of one document and lends its chunk buffer to each in turn. One
// buffer is enough because file entries do not nest.
vrn::Status read_file_entry(json::Reader& r, FileEntry& f, DocumentReading& doc) {
    return r.read_record(kFileRecord, [&](json::Reader& r, std::size_t index) -> vrn::Status {
        switch (static_cast<FileField>(index)) {
            case FileField::Path:
                return r.read_string(f.path);
            case FileField::Checksum:
                return r.read_string(f.checksum);
            case FileField::FileSize:
                return r.read_u64(f.file_size);
            case FileField::GzipAfterInstall:
                return r.read_bool(f.gzip_after_install);
            case FileField::FeatureId:
                return r.read_string(f.feature_id);
            case FileField::FeatureName:
                return reading::read_name_map(r, f.feature_name);
            case FileField::Requires:
                return reading::read_string_list(r, f.requires_);
            case FileField::Required:
                return r.read_bool(f.required);
            case FileField::Unavailable:
                return r.read_bool(f.unavailable);
            case FileField::Chunks: {
                // Drops the moved-from chunks the previous file left behind. The capacity stays,
                // so the buffer grows only when a file has more chunks than those before it.
                doc.chunks.clear();
                // The reference from emplace_back is used only within this one read_chunk call,
                // before the next emplace_back can reallocate the buffer and leave it dangling.
                VRN_TRY_VOID(r.read_seq(
                    [&](json::Reader& r) { return read_chunk(r, doc.chunks.emplace_back()); }));
                // Move iterators hand over the strings inside each chunk instead of copying them,
                // and the distance between the two is known up front, which is what lets assign
                // allocate once.
                f.chunks.assign(std::make_move_iterator(doc.chunks.begin()),
                                std::make_move_iterator(doc.chunks.end()));
                return vrn::ok();
            }
        }
        reading::no_such_field(kFileRecord, index);
    });
}

// Hashes name files and paths place them: both are checked before the manifest is handed out.
// The path first, then the chunks in order.
vrn::Status check_names(const FileEntry& f) {
    // Builds the error for a file that has_plain_names turned down. The path is put through the
    // JSON string writer because a rejected one may hold quotes or control characters.
    if (!is_plain_relative_path(f.path)) {
        std::string quoted;
        json::write_string(quoted, f.path);
        return vrn::fail(
            vrn::Error(fmt::format("invalid value for `path`: {} is not a relative path inside "
                                   "the installation folder",
                                   quoted),
                       vrn::ErrorKind::InvalidData));
    }
    for (const auto& c : f.chunks) {
        if (!is_lower_hex_sha256(c.hash)) {
            std::string quoted;
            json::write_string(quoted, c.hash);
            return vrn::fail(vrn::Error(
                fmt::format("invalid value for `hash`: {} is not 64 lower-case hexadecimal digits",
                            quoted),
                vrn::ErrorKind::InvalidData));
        }
    }
    return vrn::ok();
}

// Makes the same tests as check_names but builds no message, so it is cheap to run on each file.
// The two must stay in step: if this one refused a file that check_names accepts,
// read_manifest_document would return the manifest without an error.
bool has_plain_names(const FileEntry& f) {
    if (!is_plain_relative_path(f.path)) return false;
    for (const auto& c : f.chunks) {
        if (!is_lower_hex_sha256(c.hash)) return false;
    }
    return true;
}

// Fills `m` in place as fields arrive, so after an error it may be half filled.
// read_manifest_document returns it only on success.
vrn::Status read_manifest(json::Reader& r, ReleaseManifest& m, DocumentReading& doc) {
    return r.read_record(kManifestRecord, [&](json::Reader& r, std::size_t index) -> vrn::Status {
        switch (static_cast<ManifestField>(index)) {
            case ManifestField::FormatVersion:
                return r.read_u8(m.format_version);
            case ManifestField::VarnelVersion:
                return reading::read_version(r, m.varnel_version);
            case ManifestField::Platform: {
                // The variant's position in kPlatformNames becomes the enum value: "windows-x64"
                // is at position 2, which is Platform::WindowsX64. Reordering only one of the two
                // lists would silently read one platform as another.
                VRN_TRY(const std::size_t platform, r.read_variant(kPlatformNames));
                m.platform = static_cast<Platform>(platform);
                return vrn::ok();
            }
            case ManifestField::Date:
                return reading::read_timestamp(r, m.date);
            case ManifestField::Signature:
                return r.read_optional(
                    m.signature, [](json::Reader& r, std::string& v) { return r.read_string(v); });
            case ManifestField::RevokedKeyIds:
                return reading::read_string_list(r, m.revoked_key_ids);
            case ManifestField::Files:
                return r.read_seq([&](json::Reader& r) -> vrn::Status {
                    // The entry is read in place at the end of the list. The reference holds until
                    // the next emplace_back, which comes only after this entry is finished.
                    FileEntry& f = m.files.emplace_back();
                    VRN_TRY_VOID(read_file_entry(r, f, doc));
                    // Only the first bad file is kept, and once it is set later files are not
                    // tested. With files 1 and 2 both bad, the value becomes 1 and file 2 is never
                    // looked at. An index is stored because a pointer would dangle when m.files
                    // grows.
                    if (!doc.first_misnamed && !has_plain_names(f))
                        doc.first_misnamed = m.files.size() - 1;
                    return vrn::ok();
                });
        }
        reading::no_such_field(kManifestRecord, index);
    });
}

// Common path of both manifest readers, which differ only in how `utf8` tells the JSON reader to
// treat the input.
vrn::Result<ReleaseManifest> read_manifest_document(std::string_view input, json::Utf8 utf8) {
    ReleaseManifest m;
    DocumentReading doc;
    VRN_TRY_VOID(json::read_document(input, utf8,
                                     [&](json::Reader& r) { return read_manifest(r, m, doc); }));
    // Runs only after the document has read to its end. If file 0 has the path "../x" and file 5
    // has a malformed number, the caller gets the number's error; with the number corrected, it
    // gets the one about the path.
    if (doc.first_misnamed) VRN_TRY_VOID(check_names(m.files[*doc.first_misnamed]));
    return m;
}

}  // namespace

// The bytes are viewed as characters in place, without a copy, so they must stay alive and
// unchanged during the call.
vrn::Result<ReleaseManifest> read_manifest_bytes(std::span<const std::uint8_t> bytes) {
    return read_manifest_document(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        json::Utf8::Validate);
}

// The caller must pass valid UTF-8. The path and hash checks are the same as for
// read_manifest_bytes.
vrn::Result<ReleaseManifest> read_manifest_text(std::string_view text) {
    return read_manifest_document(text, json::Utf8::Trusted);
}

// Both keys are required, as neither is marked otherwise in the table. The values are kept as
// text: decoding the base64 and checking the form of the key id are left to the caller.
vrn::Result<PublicKeyResponse> read_public_key_response(std::string_view text) {
    PublicKeyResponse p;
    VRN_TRY_VOID(json::read_document(text, json::Utf8::Trusted, [&](json::Reader& r) {
        return r.read_record(kPublicKeyRecord,
                             [&](json::Reader& r, std::size_t index) -> vrn::Status {
                                 switch (static_cast<PublicKeyField>(index)) {
                                     case PublicKeyField::PublicKey:
                                         return r.read_string(p.public_key);
                                     case PublicKeyField::KeyId:
                                         return r.read_string(p.key_id);
                                 }
                                 reading::no_such_field(kPublicKeyRecord, index);
                             });
    }));
    return p;
}

}  // namespace vrn_installer::manifest
