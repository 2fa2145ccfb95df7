// The revocation cache's storage: the two sources, the cache folder, manifest.json,
// collection.json and the filter files, each written to a temporary sibling that is then
// renamed over its target, so a reader sees either the old or the new content, whole. The
// sibling's name carries the process id, so two installers sharing the storage folder never
// write one temporary file at once.
#include <system_error>

#include "platform/file/file.h"
#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/json/json.h"
#include "utilities/storage/storage.h"
#include "utilities/strings/strings.h"
#include "utilities/testing/testing.h"

namespace vrn_utilities::https::crlite {

namespace fs = std::filesystem;
namespace json = vrn_utilities::json;

namespace {

// Strips every trailing slash, so "host/a//" becomes "host/a" and "/" becomes an empty string.
// vrn_mirror then appends text that starts with "/", which leaves exactly one slash at the join.
std::string trim_trailing_slashes(std::string_view s) {
    while (!s.empty() && s.back() == '/') s.remove_suffix(1);
    return std::string(s);
}

// Both characters count as separators on every platform, so validate_relative_artifact_path judges
// a path the same way wherever it runs.
bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Writes `bytes` to the temporary sibling, syncs it and renames it over `target`. The two
// messages name the step that failed, and get the target and the sibling's path.
struct ReplaceMessages {
    std::string_view write_failed;   // "{}": the sibling
    std::string_view rename_failed;  // "{} ... {}": the target, then the sibling
};

// Shared by the manifest, collection and artifact writers. The messages are format strings checked
// only at run time, and only once a step has failed: a placeholder without a matching argument
// makes fmt throw there instead of failing the build.
vrn::Status replace_file(const fs::path& target, std::string_view bytes,
                         const ReplaceMessages& messages) {
    // Needed only for the error texts; the call below is given the target alone.
    const fs::path tmp = vrn::platform::temporary_sibling(target);
    auto replaced = vrn::platform::replace_file_atomically_by_step(
        target, [bytes](vrn::platform::File& f) { return vrn::platform::write_all(f, bytes); });
    if (replaced) return vrn::ok();
    vrn::Error& e = replaced.error().error;
    switch (replaced.error().step) {
        case vrn::platform::ReplaceStep::Write:
            return vrn::fail(std::move(e).context(
                fmt::format(fmt::runtime(messages.write_failed), tmp.string())));
        case vrn::platform::ReplaceStep::Rename:
            return vrn::fail(std::move(e).context(
                fmt::format(fmt::runtime(messages.rename_failed), target.string(), tmp.string())));
    }
    // A step that matches neither case passes its error on without added context.
    return vrn::fail(std::move(e));
}

// A view, not a copy: the bytes must outlive it. The length travels with the pointer, so zero
// bytes in a binary filter do not cut it short.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

CRLiteSource CRLiteSource::mozilla() {
    return CRLiteSource{
        CRLiteSourceKind::Mozilla,
        fmt::format("https://{}/v1/buckets/security-state/collections/cert-revocations/records",
                    kMozillaRecordsHost),
        fmt::format("https://{}/", kMozillaAttachmentsHost),
    };
}

CRLiteSource CRLiteSource::vrn_mirror(std::string_view base_url) {
    const std::string base = trim_trailing_slashes(base_url);
    return CRLiteSource{CRLiteSourceKind::VrnMirror, base + "/crlite/manifest.json",
                        base + "/crlite/artifacts/"};
}

// Each path getter goes through here, so merely asking for the manifest or collection path creates
// the folder, and can fail for that reason. The two JSON writers rely on this and create no folder
// themselves.
vrn::Result<fs::path> get_crlite_cache_dir() {
    VRN_TRY(fs::path dir, storage::get_storage_dir());
    dir /= "crlite";
    if (auto name = testing::try_get_current_test_name()) dir /= *name;
    VRN_TRY_VOID(vrn::platform::create_private_dir_all(dir).context(
        fmt::format("Failed to create CRLite cache directory {}", dir.string())));
    return dir;
}

vrn::Result<fs::path> get_crlite_manifest_path() {
    VRN_TRY(fs::path dir, get_crlite_cache_dir());
    return dir / "manifest.json";
}

vrn::Result<fs::path> get_crlite_collection_path() {
    VRN_TRY(fs::path dir, get_crlite_cache_dir());
    return dir / "collection.json";
}

// Separates "nothing cached yet", a success holding an empty optional, from a manifest that exists
// but cannot be read or parsed, which is an error.
vrn::Result<std::optional<CRLiteCacheManifest>> load_crlite_manifest() {
    VRN_TRY(const fs::path path, get_crlite_manifest_path());
    std::error_code ec;
    // The error_code overload reports trouble through ec instead of throwing; a failed lookup is
    // treated like a missing file.
    if (!fs::exists(path, ec) || ec) return std::optional<CRLiteCacheManifest>();
    VRN_TRY(const std::string text, vrn::platform::read_whole_file(path).context(fmt::format(
                                        "Failed to read CRLite manifest {}", path.string())));
    // Checked ahead of the parser, so bad encoding is reported as a read failure and not as a
    // parse failure.
    if (!vrn_utilities::strings::is_valid_utf8(text))
        return vrn::fail(
            vrn::Error("stream did not contain valid UTF-8")
                .context(fmt::format("Failed to read CRLite manifest {}", path.string())));
    VRN_TRY(CRLiteCacheManifest manifest,
            CRLiteCacheManifest::from_json(text).context(
                fmt::format("Failed to parse CRLite manifest {}", path.string())));
    return std::optional<CRLiteCacheManifest>(std::move(manifest));
}

vrn::Status save_crlite_manifest(const CRLiteCacheManifest& manifest) {
    VRN_TRY(const fs::path path, get_crlite_manifest_path());
    return replace_file(path, manifest.to_json(),
                        {"Failed to write temporary CRLite manifest {}",
                         "Failed to replace CRLite manifest {} with {}"});
}

vrn::Status save_crlite_collection_json(std::string_view text) {
    VRN_TRY(const fs::path path, get_crlite_collection_path());
    return replace_file(path, text,
                        {"Failed to write temporary CRLite collection JSON {}",
                         "Failed to replace CRLite collection JSON {} with {}"});
}

// Works on the text alone and never touches the disk. An accepted path is returned as it was
// given, without normalising separators or dropping empty components.
vrn::Result<fs::path> validate_relative_artifact_path(std::string_view path) {
    const size_t n = path.size();
    // Two leading separators, as in "//host/x", or a drive with a root, as in "C:/x", get the
    // "must be relative" message.
    const bool unc_like = n >= 2 && is_separator(path[0]) && is_separator(path[1]);
    const bool drive_absolute =
        n >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && is_separator(path[2]);
    if (unc_like || drive_absolute)
        return vrn::failf("CRLite artifact path must be relative: {}", path);

    const auto invalid = [&] {
        return vrn::failf("Invalid CRLite artifact path component in {}", path);
    };
    // What remains after the check above is the drive-relative form "C:x" and a single leading
    // separator, "/x"; both get the component message.
    const bool drive_prefix = n >= 2 && is_ascii_letter(path[0]) && path[1] == ':';
    if (drive_prefix || (n >= 1 && is_separator(path[0]))) return invalid();

    // Walks the components. For "a//b" the parts are "a", "" and "b": start goes 0, 2, 3, and the
    // last part ends at n = 4, which leaves the loop.
    size_t start = 0;
    bool first = true;
    while (start <= n && n > 0) {
        size_t end = start;
        while (end < n && !is_separator(path[end])) ++end;
        const std::string_view part = path.substr(start, end - start);
        // The operating system ends a path at a NUL, which would cut "..\0x" down to "..".
        if (part == ".." || part.find('\0') != std::string_view::npos) return invalid();
        // Only a leading "." is refused: "./a" fails, while "a/./b" passes.
        if (part == "." && first) return invalid();
        if (!part.empty()) first = false;
        if (end >= n) break;
        // Steps over the separator. With "a/" start becomes 2, equal to n, so the loop condition
        // must allow equality for the final empty part to be visited.
        start = end + 1;
    }
    return fs::path(std::string(path));
}

vrn::Status write_artifact(std::string_view relative_path, std::span<const std::uint8_t> bytes) {
    VRN_TRY(const fs::path dir, get_crlite_cache_dir());
    // Must come before the join below: operator/ discards its left side when the right side is
    // absolute, so an unchecked path could leave the cache folder.
    VRN_TRY(const fs::path rel, validate_relative_artifact_path(relative_path));
    const fs::path path = dir / rel;
    const fs::path parent = path.parent_path();
    if (parent.empty()) return vrn::failf("CRLite artifact path has no parent: {}", path.string());
    // The relative path may name subfolders, as "default/x" does, and get_crlite_cache_dir creates
    // only the cache folder itself.
    VRN_TRY_VOID(vrn::platform::create_private_dir_all(parent).context(
        fmt::format("Failed to create CRLite artifact directory {}", parent.string())));
    return replace_file(path, as_text(bytes),
                        {"Failed to write temporary CRLite artifact {}",
                         "Failed to replace CRLite artifact {} with {}"});
}

// Builds the path from the manifest entry without looking for the file, so a returned path does
// not mean the filter is on disk.
vrn::Result<std::optional<fs::path>> CRLiteCacheManifest::current_filter_path() const {
    if (!current_filter) return std::optional<fs::path>();
    VRN_TRY(const fs::path dir, get_crlite_cache_dir());
    return std::optional<fs::path>(dir / current_filter->relative_path);
}

// Keeps the order of deltas. Unlike current_filter_path, it looks up the cache folder even when
// there is nothing to list, so an empty manifest can still yield an error here.
vrn::Result<std::vector<fs::path>> CRLiteCacheManifest::delta_paths() const {
    VRN_TRY(const fs::path dir, get_crlite_cache_dir());
    std::vector<fs::path> out;
    out.reserve(deltas.size());
    for (const auto& d : deltas) out.push_back(dir / d.relative_path);
    return out;
}

}  // namespace vrn_utilities::https::crlite
