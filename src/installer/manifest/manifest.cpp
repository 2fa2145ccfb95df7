#include "installer/manifest/manifest.h"

#include "utilities/json/json.h"

namespace vrn_installer::manifest {

namespace {

void write_u64(std::string& out, std::uint64_t v) {
    fmt::format_to(std::back_inserter(out), "{}", v);
}
void write_bool(std::string& out, bool v) { out += v ? "true" : "false"; }
void write_key(std::string& out, std::string_view key) {
    out += '"';
    out += key;
    out += "\":";
}

}  // namespace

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

void write_json_string(std::string& out, std::string_view text) {
    vrn_utilities::json::write_string(out, text);
}

void write_platform(std::string& out, Platform p) { write_json_string(out, platform_name(p)); }

void write_chunk_info(std::string& out, const ChunkInfo& chunk) {
    out += '{';
    write_key(out, "hash");
    write_json_string(out, chunk.hash);
    out += ',';
    write_key(out, "offset");
    write_u64(out, chunk.offset);
    out += ',';
    write_key(out, "length");
    write_u64(out, chunk.length);
    if (chunk.compressed_size) {
        out += ',';
        write_key(out, "compressed_size");
        write_u64(out, *chunk.compressed_size);
    }
    out += '}';
}

void write_file_entry(std::string& out, const FileEntry& entry) {
    out += '{';
    write_key(out, "path");
    write_json_string(out, entry.path);
    out += ',';
    write_key(out, "checksum");
    write_json_string(out, entry.checksum);
    out += ',';
    write_key(out, "file_size");
    write_u64(out, entry.file_size);
    out += ',';
    write_key(out, "gzip_after_install");
    write_bool(out, entry.gzip_after_install);
    out += ',';
    write_key(out, "feature_id");
    write_json_string(out, entry.feature_id);
    out += ',';
    write_key(out, "feature_name");
    out += '{';
    bool first = true;
    for (const auto& [code, name] : entry.feature_name) {  // byte order of the codes
        if (!first) out += ',';
        first = false;
        write_json_string(out, code);
        out += ':';
        write_json_string(out, name);
    }
    out += "},";
    write_key(out, "requires");
    out += '[';
    for (std::size_t i = 0; i < entry.requires_.size(); ++i) {
        if (i) out += ',';
        write_json_string(out, entry.requires_[i]);
    }
    out += "],";
    write_key(out, "required");
    write_bool(out, entry.required);
    out += ',';
    write_key(out, "unavailable");
    write_bool(out, entry.unavailable);
    out += ',';
    write_key(out, "chunks");
    out += '[';
    for (std::size_t i = 0; i < entry.chunks.size(); ++i) {
        if (i) out += ',';
        write_chunk_info(out, entry.chunks[i]);
    }
    out += "]}";
}

}  // namespace vrn_installer::manifest
