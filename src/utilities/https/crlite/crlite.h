// Certificate revocation with CRLite: the filter cache in the storage folder (its source, the
// cache manifest, the filter files) and its refresh. The HTTPS client runs the refresh before
// each GET that checks revocation and asks the filters about each server certificate OpenSSL
// has accepted; only a certificate they list as revoked is refused, and a failure of the check
// itself lets the connection proceed. The record list, the filter decoder, the query and the
// test hooks are in crlite_internal.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "utilities/https/https.h"

namespace vrn_utilities::https::crlite {

enum class CRLiteSourceKind : std::uint8_t { Mozilla, VrnMirror };

// Host names of Mozilla's settings service.
inline constexpr std::string_view kMozillaRecordsHost = "firefox.settings.services.mozilla.com";
inline constexpr std::string_view kMozillaAttachmentsHost =
    "firefox-settings-attachments.cdn.mozilla.net";

struct CRLiteSource {
    CRLiteSourceKind kind = CRLiteSourceKind::VrnMirror;
    std::string collection_url;
    std::string attachments_base_url;  // ends in "/"

    static CRLiteSource mozilla();
    static CRLiteSource vrn_mirror(std::string_view base_url);
    bool operator==(const CRLiteSource&) const = default;
};

struct CRLiteArtifact {
    std::string relative_path;  // "default/<filename>"
    std::string sha256_hex;
    std::uint64_t size_bytes = 0;
    std::optional<std::uint64_t> effective_timestamp;
    bool is_incremental = false;
    bool operator==(const CRLiteArtifact&) const = default;
};

struct CRLiteCacheManifest {
    CRLiteSource source;
    std::string channel;
    std::uint64_t last_updated_unix_seconds = 0;
    std::optional<CRLiteArtifact> current_filter;
    std::vector<CRLiteArtifact> deltas;

    static vrn::Result<CRLiteCacheManifest> from_json(std::string_view text);
    // The written form of manifest.json (pretty, two-space indentation, no final line break).
    std::string to_json() const;

    // None without a current filter (the cache folder is not looked up then).
    vrn::Result<std::optional<std::filesystem::path>> current_filter_path() const;
    vrn::Result<std::vector<std::filesystem::path>> delta_paths() const;
    bool operator==(const CRLiteCacheManifest&) const = default;
};

inline constexpr std::string_view kCRLiteChannel = "default";

// Mozilla when the PC settings name the official domain, else the mirror under the official
// web address. Never fails: unreadable settings count as the defaults.
CRLiteSource resolve_crlite_source();

// The storage folder's "crlite" folder (joined with the current test name in tests); created
// on every call.
vrn::Result<std::filesystem::path> get_crlite_cache_dir();
vrn::Result<std::filesystem::path> get_crlite_manifest_path();
vrn::Result<std::filesystem::path> get_crlite_collection_path();

// None when there is no manifest.json.
vrn::Result<std::optional<CRLiteCacheManifest>> load_crlite_manifest();

// Brings the cache up to date by `deadline` and returns its manifest. A fresh and intact cache
// is served at once, without a lock or a request; otherwise one caller at a time refreshes it.
// Waiting for another caller's refresh is not limited by the deadline.
vrn::Result<CRLiteCacheManifest> ensure_crlite_cache_ready_by(const Deadline& deadline);
// The same within `budget` from now (none: unlimited).
vrn::Result<CRLiteCacheManifest> ensure_crlite_cache_ready_with_timeout(
    std::optional<Duration> budget);

}  // namespace vrn_utilities::https::crlite
