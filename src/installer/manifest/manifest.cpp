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

bool is_lower_hex_sha256(std::string_view hash) {
    if (hash.size() != 64) return false;
    for (char c : hash) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool is_plain_relative_path(std::string_view path) {
    // Both separators count: the manifest describes Windows paths.
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return false;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'))) {
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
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
