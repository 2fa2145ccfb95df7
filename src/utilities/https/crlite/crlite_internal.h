// Inside the CRLite module, for its own sources, the HTTPS client and tests: the two checks the
// client calls, the filter decoder, the record list of the source, the cache's writers, the
// revocation query and state cache, the steps of the refresh, and the hooks tests use (the
// download override, the wall clock, the refresh records).
#pragma once

#include <openssl/x509.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/https/crlite/crlite.h"

namespace vrn_utilities::https::crlite {

// ---- What the HTTPS client calls ----

// The revocation step before a GET: the cache brought up to date by `deadline`. An error fails
// the GET that asked.
vrn::Status ensure_crlite_cache_ready_for_get(const Deadline& deadline);

enum class CertificateVerdict { Accept, Revoked };

// Called from the TLS verify callback only after OpenSSL accepted the chain and the host name,
// and only for clients whose configuration checks revocation. `verified_chain` is the chain
// OpenSSL built (end entity first, then its issuer). Returns Revoked only when the filters list
// the certificate as revoked; any failure of the check itself gives Accept. Never throws.
CertificateVerdict verify_server_certificate(X509* end_entity, STACK_OF(X509) * verified_chain);

// ---- Filter files (format version 3) ----

using LogId = std::array<std::uint8_t, 32>;

// One decoded filter file. It keeps the file's bytes and refers into them; decoding checks
// every length, so queries never read outside the bytes.
class CRLiteFilter {
  public:
    enum class Answer { Member, NonMember, NoData, NotInUniverse };
    struct Range {
        size_t offset = 0;  // into bytes()
        size_t length = 0;  // words for a word vector, bytes otherwise
    };
    struct LogCoverage {
        LogId log_id{};
        std::uint64_t low = 0;
        std::uint64_t high = 0;
    };

    // Decodes a whole file (version field included). Errors: "Failed to parse CRLite filter:
    // Deserialize" or "...: UnsupportedVersion", with the detail as cause.
    static vrn::Result<CRLiteFilter> decode(std::vector<std::uint8_t> bytes);

    // Membership of (issuer id, serial) for one signed certificate timestamp. `issuer_id` is the
    // SHA-256 of the issuer's SubjectPublicKeyInfo DER.
    Answer query(std::span<const std::uint8_t> issuer_id, std::span<const std::uint8_t> serial,
                 const LogId& log_id, std::uint64_t timestamp) const;

    // Whether the log is covered and the timestamp lies in its range (both ends included).
    bool covers(const LogId& log_id, std::uint64_t timestamp) const;
    const std::vector<LogCoverage>& coverage() const { return coverage_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    struct IndexEntry {
        Range key;
        std::uint64_t approx_m = 0;
        std::uint64_t exact_m = 0;
        std::uint64_t approx_rank = 0;
        std::uint64_t approx_offset = 0;
        std::uint64_t exact_offset = 0;
        bool inverted = false;
        size_t first_exception = 0;
        size_t exception_count = 0;
    };

    CRLiteFilter() = default;
    vrn::Status decode_body(std::span<const std::uint8_t> body);
    void finish_index();
    const LogCoverage* find_log(const LogId& log_id) const;

    std::vector<std::uint8_t> bytes_;
    std::vector<LogCoverage> coverage_;  // sorted by log id
    std::vector<IndexEntry> index_;      // sorted by key
    std::vector<Range> exceptions_;
    std::vector<Range> columns_;
    Range exact_;
};

// The parity of one filter equation with the given coefficients, starting at `start_bit` of the
// word vector; words past the end of the vector count as zero.
bool crlite_equation_parity(std::span<const std::uint64_t> words,
                            const std::array<std::uint64_t, 4>& coefficients,
                            std::uint64_t start_bit);

// ---- The source's record list ----

struct CRLiteRecordDetails {
    std::string name;
    bool operator==(const CRLiteRecordDetails&) const = default;
};

struct CRLiteAttachment {
    std::string hash;  // lower-case hexadecimal SHA-256
    std::uint64_t size = 0;
    std::string filename;
    std::string location;
    std::optional<std::string> mimetype;
    bool operator==(const CRLiteAttachment&) const = default;
};

struct CRLiteCollectionRecord {
    std::string id;
    std::optional<std::string> parent;
    std::optional<std::string> channel;
    CRLiteRecordDetails details;
    CRLiteAttachment attachment;
    bool incremental = false;
    std::optional<std::uint64_t> effective_timestamp;  // JSON key "effectiveTimestamp"
    bool operator==(const CRLiteCollectionRecord&) const = default;
};

struct CRLiteCollectionResponse {
    std::vector<CRLiteCollectionRecord> data;

    static vrn::Result<CRLiteCollectionResponse> from_json(std::string_view text);
};

// ---- Cache files ----

vrn::Status save_crlite_manifest(const CRLiteCacheManifest& manifest);
vrn::Status save_crlite_collection_json(std::string_view text);

// Refuses absolute paths, drive and root prefixes, ".." and a leading "." in either separator
// form (Windows forms are refused on every platform); returns the path unchanged.
vrn::Result<std::filesystem::path> validate_relative_artifact_path(std::string_view path);
vrn::Status write_artifact(std::string_view relative_path, std::span<const std::uint8_t> bytes);

// ---- Revocation query and state cache ----

struct CRLiteTimestampEntry {
    LogId log_id{};
    std::uint64_t timestamp = 0;  // ms since the Unix epoch
    bool operator==(const CRLiteTimestampEntry&) const = default;
};

enum class CRLiteStatus : std::uint8_t {
    Good = 0,
    Stale = 1,
    NotCovered = 2,
    NoData = 3,
    Revoked = 4
};

inline constexpr std::uint64_t kMaxCacheAgeSeconds = 21'600;
inline constexpr std::uint64_t kTimestampMarginMs = 86'400'000;

struct LoadedCRLiteFilter {
    CRLiteFilter filter;
    const std::vector<std::uint8_t>& bytes() const { return filter.bytes(); }
};

vrn::Result<LoadedCRLiteFilter> load_crlite_filter_from_bytes(std::vector<std::uint8_t> bytes);

struct CachedCRLiteState {
    CRLiteCacheManifest manifest;
    std::vector<LoadedCRLiteFilter> filters;  // current filter first, then the deltas

    // Reads the manifest and every filter file with size and digest checks.
    static vrn::Result<CachedCRLiteState> load_from_disk();

    CRLiteStatus revocation_status_with_coverage_requirement(
        std::span<const std::uint8_t> issuer_spki_der, std::span<const std::uint8_t> serial,
        std::span<const CRLiteTimestampEntry> timestamps, std::uint64_t coverage_requirement) const;
};

// The process-wide loaded filter set, reloaded only when the manifest's update stamp changes.
vrn::Result<std::shared_ptr<const CachedCRLiteState>> get_or_load_crlite_state();

// Certificate inputs of the query (DER in, errors as "Failed to parse ... certificate: ...").
vrn::Result<std::vector<std::uint8_t>> issuer_spki_bytes(std::span<const std::uint8_t> issuer_der);
vrn::Result<std::vector<std::uint8_t>> end_entity_serial_number(
    std::span<const std::uint8_t> end_entity_der);
vrn::Result<std::vector<CRLiteTimestampEntry>> parse_crlite_timestamp_entries(
    std::span<const std::uint8_t> end_entity_der);

// Whether a manifest stamped `last_updated_unix_seconds` is at most 6 hours old at `now`; a
// stamp in the future is fresh, one that a time point cannot hold is stale.
bool is_crlite_cache_fresh(std::uint64_t last_updated_unix_seconds,
                           std::chrono::system_clock::time_point now);

// ---- Refresh ----

// The most bytes a record list may have; a filter file may have no more than its record says.
inline constexpr std::uint64_t kRecordListLimit = 16 * 1024 * 1024;

struct SelectedRecords {
    CRLiteCollectionRecord full;
    std::vector<CRLiteCollectionRecord> deltas;
};

vrn::Result<SelectedRecords> select_current_records(const CRLiteCollectionResponse& response,
                                                    std::string_view channel);
vrn::Result<CRLiteArtifact> fetch_and_cache_artifact(const CRLiteSource& source,
                                                     const CRLiteCollectionRecord& record,
                                                     const Deadline& deadline);
// The URL an attachment is downloaded from.
std::string resolve_attachment_url(const CRLiteSource& source, std::string_view location);
// Before a download: "GET {url}: Request timed out after {budget}" once `deadline` has passed.
vrn::Status ensure_time_left(const Deadline& deadline, std::string_view url);

// The corruption rate limit: at most 10 refreshes for damaged files per 24 hours, 15 minutes
// apart.
bool should_rate_limit_refresh();
void record_refresh_time();

// The memo of the last failed refresh: its full text while it is younger than 5 seconds.
std::optional<std::string> remembered_refresh_failure(std::chrono::steady_clock::time_point now);
void remember_refresh_failure(std::chrono::steady_clock::time_point when, std::string text);
void clear_refresh_failure();

// Test-mode downloads: with a current test name that has a registered callback, downloads go
// to the callback instead of the network.
using DownloadOverride =
    std::function<vrn::Result<std::vector<std::uint8_t>>(std::string_view url)>;
vrn::Result<std::optional<std::vector<std::uint8_t>>> try_download_from_override(
    std::string_view url);
void set_test_download_override(const std::string& test_name, DownloadOverride callback);
void clear_test_download_override(const std::string& test_name);

// The wall clock of the refresh and the query; tests replace it (a null function restores the
// real clock). Deadlines and the failure memo use the HTTPS client's monotonic clock
// (steady_now and set_steady_clock_for_testing in https_internal.h).
struct CRLiteClock {
    std::function<std::chrono::system_clock::time_point()> system_now;
};
void set_crlite_clock_for_testing(CRLiteClock clock);
std::chrono::system_clock::time_point crlite_system_now();
// Forgets the corruption refresh times and the failure memo.
void reset_refresh_records_for_testing();

}  // namespace vrn_utilities::https::crlite
