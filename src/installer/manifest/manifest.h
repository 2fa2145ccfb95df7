// The release manifest records (ReleaseManifest, FileEntry, ChunkInfo, Platform), the public-key
// answer of the release server, their strict JSON readers, and the compact writers the signed
// bytes are made of. The installer never writes a manifest document itself.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "installer/manifest/semver/semver.h"
#include "utilities/time/time.h"

namespace vrn_utilities::json {
class Writer;
}  // namespace vrn_utilities::json

namespace vrn_installer::manifest {

using Version = semver::Version;
using vrn_utilities::time::Instant;

// In declared order.
enum class Platform : std::uint8_t { LinuxX64, LinuxX86, WindowsX64, FreebsdX64, MacX64, MacArm64 };

// The platforms' texts, in declared order.
inline constexpr std::array<std::string_view, 6> kPlatformNames = {
    "linux-x64", "linux-x86", "windows-x64", "freebsd-x64", "mac-x64", "mac-arm64",
};
std::string_view platform_name(Platform p);
std::optional<Platform> platform_from_name(std::string_view name);

struct ChunkInfo {
    std::string hash;  // SHA-256 of the uncompressed bytes, 64 lower-case hex digits
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::optional<std::uint64_t> compressed_size;  // informational

    bool operator==(const ChunkInfo&) const = default;
};

struct FileEntry {
    std::string path;  // relative to the installation folder
    std::string checksum;
    std::uint64_t file_size = 0;
    bool gzip_after_install = false;
    std::string feature_id;
    // Display names by lower-case language code. Kept in byte order of the codes, which is
    // also the order of the members in the signed bytes.
    std::map<std::string, std::string> feature_name;
    std::vector<std::string> requires_;  // the `requires` key
    bool required = false;
    bool unavailable = false;
    std::vector<ChunkInfo> chunks;

    // The name under exactly `code`, else under "en", else none.
    std::optional<std::string> get_feature_name(std::string_view code) const;
    // The sum of the chunk lengths; an error when it does not fit in 64 bits.
    vrn::Result<std::uint64_t> total_chunk_length() const;

    bool operator==(const FileEntry&) const = default;
};

struct ReleaseManifest {
    std::uint8_t format_version = 0;
    Version varnel_version;
    Platform platform = Platform::WindowsX64;
    Instant date{};
    std::optional<std::string> signature;  // base64 of the 64-byte Ed25519 signature
    std::vector<std::string> revoked_key_ids;
    std::vector<FileEntry> files;

    bool operator==(const ReleaseManifest&) const = default;
};

struct PublicKeyResponse {
    std::string public_key;  // base64 of the 32-byte key
    std::string key_id;      // 16 lower-case hex digits

    bool operator==(const PublicKeyResponse&) const = default;
};

// Readers. A reading error carries the reader's message with " at line L column C"; the
// checks made after reading (hash form, plain relative paths) carry no position.
// From bytes (an offline manifest.json): invalid UTF-8 in a key or a read string value is
// "invalid unicode code point" at its position.
vrn::Result<ReleaseManifest> read_manifest_bytes(std::span<const std::uint8_t> bytes);
// From text already decoded as UTF-8 (a server answer).
vrn::Result<ReleaseManifest> read_manifest_text(std::string_view text);
vrn::Result<PublicKeyResponse> read_public_key_response(std::string_view text);

// True when `hash` is exactly 64 characters of 0-9 and a-f.
bool is_lower_hex_sha256(std::string_view hash);
// True when `path` is relative and made only of plain names: not empty, no root, drive or
// share prefix, no control character (a NUL included), and no empty, "." or ".." component
// between its separators ("/" and "\\" both count).
bool is_plain_relative_path(std::string_view path);

// Writers of the records inside the signed bytes (a compact writer gives them their exact
// form): every member in declared order, `compressed_size` only when present. They cannot fail.
void write_chunk_info(vrn_utilities::json::Writer& w, const ChunkInfo& chunk);
void write_file_entry(vrn_utilities::json::Writer& w, const FileEntry& entry);

}  // namespace vrn_installer::manifest
