#include "installer/manifest/manifest.h"

#include "utilities/json/json.h"

namespace vrn_installer::manifest {

namespace json = vrn_utilities::json;

std::string_view platform_name(Platform p) { return kPlatformNames[static_cast<std::size_t>(p)]; }

std::optional<Platform> platform_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kPlatformNames.size(); ++i) {
        if (kPlatformNames[i] == name) return static_cast<Platform>(i);
    }
    return std::nullopt;
}

std::optional<std::string> FileEntry::get_feature_name(std::string_view code) const {
    if (auto it = feature_name.find(std::string(code)); it != feature_name.end()) return it->second;
    if (auto it = feature_name.find("en"); it != feature_name.end()) return it->second;
    return std::nullopt;
}

vrn::Result<std::uint64_t> FileEntry::total_chunk_length() const {
    std::uint64_t total = 0;
    for (const auto& c : chunks) {
        if (c.length > UINT64_MAX - total) {
            return vrn::failf("Total chunk length of {} does not fit in 64 bits", path);
        }
        total += c.length;
    }
    return total;
}

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// C0 controls, DEL, and the C1 controls as UTF-8 (C2 80 to C2 9F).
bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return true;
        if (c == 0xc2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) return true;
        }
    }
    return false;
}

}  // namespace

// No branch per character: every byte's test is folded into one flag, which the compiler turns
// into a few vector compares over the 64 bytes. The manifest reader runs this for every chunk.
bool is_lower_hex_sha256(std::string_view hash) {
    if (hash.size() != 64) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(hash.data());
    unsigned char bad = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        const unsigned char not_digit = static_cast<unsigned char>(p[i] - '0') > 9;
        const unsigned char not_letter = static_cast<unsigned char>(p[i] - 'a') > 5;
        bad |= not_digit & not_letter;
    }
    return bad == 0;
}

bool is_plain_relative_path(std::string_view path) {
    if (path.empty() || has_control_character(path)) return false;
    // Both separators count: the manifest describes Windows paths. A leading separator is a
    // root or a share prefix ("\\\\server\\share").
    if (is_separator(path.front())) return false;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'))) {
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end])) ++end;
        const std::string_view component = path.substr(start, end - start);
        // An empty component ("a//b", "a/") or "." names the folder itself, ".." its parent.
        if (component.empty() || component == "." || component == "..") return false;
        start = end + 1;
    }
    return true;
}

void write_chunk_info(json::Writer& w, const ChunkInfo& chunk) {
    w.begin_object();
    w.key("hash").string(chunk.hash);
    w.key("offset").u64(chunk.offset);
    w.key("length").u64(chunk.length);
    if (chunk.compressed_size) w.key("compressed_size").u64(*chunk.compressed_size);
    w.end_object();
}

void write_file_entry(json::Writer& w, const FileEntry& entry) {
    w.begin_object();
    w.key("path").string(entry.path);
    w.key("checksum").string(entry.checksum);
    w.key("file_size").u64(entry.file_size);
    w.key("gzip_after_install").boolean(entry.gzip_after_install);
    w.key("feature_id").string(entry.feature_id);
    w.key("feature_name").begin_object();
    for (const auto& [code, name] : entry.feature_name) w.key(code).string(name);  // byte order
    w.end_object();
    w.key("requires").begin_array();
    for (const auto& id : entry.requires_) w.string(id);
    w.end_array();
    w.key("required").boolean(entry.required);
    w.key("unavailable").boolean(entry.unavailable);
    w.key("chunks").begin_array();
    for (const auto& chunk : entry.chunks) write_chunk_info(w, chunk);
    w.end_array();
    w.end_object();
}

}  // namespace vrn_installer::manifest
