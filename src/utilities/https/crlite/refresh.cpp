// The refresh: a lock-free quick check that serves a fresh, intact cache; otherwise, under one
// process-wide lock, the record list is downloaded, the newest full filter and its deltas are
// fetched (files already on disk with the right size and digest are reused) and the manifest
// is rewritten. Failures are remembered for 5 s; refreshes for damaged files are rate-limited.
#include <algorithm>
#include <mutex>

#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/https/crlite/crlite_io.h"
#include "utilities/https/https_internal.h"
#include "utilities/invocation_settings/invocation_settings.h"
#include "utilities/json/json.h"
#include "utilities/logging/log.h"
#include "utilities/strings/strings.h"
#include "utilities/testing/testing.h"
#include "utilities/unasync/unasync.h"

namespace vrn_utilities::https::crlite {

namespace fs = std::filesystem;
namespace json = vrn_utilities::json;
using namespace std::chrono_literals;

namespace {

// Transport limits of the pooled client behind the refresh. The deadline handed to the GET applies
// as well, so a caller with little time left does not get the full 120 s.
constexpr auto kConnectTimeout = 5s;
constexpr auto kReadTimeout = 120s;
constexpr std::string_view kPoisonText = "poisoned lock: another task failed inside";
constexpr std::string_view kTarget = "vrn_utilities::https::crlite";

// The mutex serialises refreshes in this process, and the flag is read and written only while it
// is held. Once set, the flag is not cleared by anything here, so later calls that get as far as
// the lock fail.
struct RefreshLock {
    std::mutex mutex;
    bool poisoned = false;  // a fault passed while it was held
};

RefreshLock& refresh_lock() {
    static RefreshLock lock;
    return lock;
}

// What the quick check and the re-check found.
enum class CacheCheck { Serve, Refresh, RefreshDamaged };

// A default-made outcome means a plain refresh: no manifest to serve and no damage to report. The
// caller may dereference `manifest` only after Serve and `damage` only after RefreshDamaged.
struct CheckOutcome {
    CacheCheck check = CacheCheck::Refresh;
    std::optional<CRLiteCacheManifest> manifest;  // set for Serve
    std::optional<vrn::Error> damage;             // set for RefreshDamaged
};

// Sorts the cache into three cases. No manifest or a stale one gives Refresh, a fresh one whose
// filters all load gives Serve, and a fresh one with an unreadable or mismatching filter gives
// RefreshDamaged. A failure to load the manifest itself is returned as an error and starts no
// refresh.
vrn::Result<CheckOutcome> check_cache() {
    VRN_TRY(std::optional<CRLiteCacheManifest> manifest, load_crlite_manifest());
    if (!manifest ||
        !is_crlite_cache_fresh(manifest->last_updated_unix_seconds, crlite_system_now()))
        return CheckOutcome{};
    // Loading the full state is the integrity test, as it reads, hashes and decodes each listed
    // filter. Just the manifest is kept; the decoded filters are dropped.
    auto state = CachedCRLiteState::load_from_disk();
    if (state) return CheckOutcome{CacheCheck::Serve, std::move(state->manifest), std::nullopt};
    return CheckOutcome{CacheCheck::RefreshDamaged, std::nullopt, std::move(state).error()};
}

std::string bytes_as_text(const std::vector<std::uint8_t>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The pooled client of the refresh's downloads: no revocation check, so a refresh never waits
// for itself. Its GETs run by the refresh's own deadline.
vrn::Result<BlockingClient> refresh_client(const Deadline& deadline) {
    // A start failure of the background executor is returned with its own text.
    if (auto executor = unasync::shared_executor(); !executor)
        return vrn::fail(std::move(executor).error());
    // The last argument turns the revocation step off in the shared client, and the same flag is
    // set on the wrapper below. Without it a GET of the refresh would call back into the refresh,
    // which already holds a lock that is not recursive.
    VRN_TRY(Client client,
            get_or_build_shared_http_client(kConnectTimeout, kReadTimeout, std::nullopt, true));
    return BlockingClient{deadline.budget(), std::move(client), true};
}

enum class Body { Text, Bytes };

// One GET of the refresh, or the test override's bytes, of at most `limit` bytes. Text bodies
// are decoded per the response's charset; override bytes must be UTF-8.
vrn::Result<std::vector<std::uint8_t>> download(std::string_view url, const Deadline& deadline,
                                                Body body, std::uint64_t limit) {
    // The override is asked before the deadline is looked at, so a test's download is answered
    // even when the budget is already spent, and no client is built for it.
    VRN_TRY(std::optional<std::vector<std::uint8_t>> overridden, try_download_from_override(url));
    if (overridden) {
        if (body == Body::Text &&
            !vrn_utilities::strings::is_valid_utf8(bytes_as_text(*overridden)))
            return vrn::fail(vrn::Error("invalid utf-8 sequence")
                                 .context("Failed to decode CRLite test response body as UTF-8"));
        return std::move(*overridden);
    }
    VRN_TRY_VOID(ensure_time_left(deadline, url));
    VRN_TRY(BlockingClient client, refresh_client(deadline));
    // The explicit deadline takes the place of the client's own timeout, so the downloads of one
    // refresh share a single end time and do not each start a new budget.
    VRN_TRY(BlockingResponse response,
            client.send_get(url, std::nullopt, {.body_limit = limit, .deadline = deadline})
                .context(fmt::format("GET {}", url)));
    // A response that is still a server error after the client's retries arrives here as a normal
    // response, so the status has to be checked before the body is used.
    if (response.status < 200 || response.status > 299)
        return vrn::failf("HTTP GET {} failed with status {}", url, response.status);
    if (body == Body::Bytes) return response.bytes();
    // `text()` may convert from another charset, so the returned bytes are the decoded text and
    // need not equal what was sent. That suits the JSON list; filters use Body::Bytes because
    // their digest covers the raw bytes.
    VRN_TRY(std::string text, response.text());
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Stands in for a manifest when checking is switched off and nothing is cached. The remaining
// fields keep their default values.
CRLiteCacheManifest placeholder_manifest() {
    CRLiteCacheManifest m;
    m.source = resolve_crlite_source();
    m.channel = std::string(kCRLiteChannel);
    return m;
}

// Steps 8 to 13: fetch the record list and the filters, then write the list and the manifest.
vrn::Result<CRLiteCacheManifest> refresh(const Deadline& deadline) {
    // The source is resolved once, so the list, the attachments and the manifest written at the
    // end refer to the same one even if the settings change during the refresh.
    const CRLiteSource source = resolve_crlite_source();
    VRN_TRY(const std::vector<std::uint8_t> collection_bytes,
            download(source.collection_url, deadline, Body::Text, kRecordListLimit));
    const std::string collection_text = bytes_as_text(collection_bytes);
    VRN_TRY(const CRLiteCollectionResponse response,
            CRLiteCollectionResponse::from_json(collection_text)
                .context("Failed to parse CRLite collection response"));
    VRN_TRY(const SelectedRecords selected, select_current_records(response, kCRLiteChannel));
    VRN_TRY(CRLiteArtifact full, fetch_and_cache_artifact(source, selected.full, deadline));
    std::vector<CRLiteArtifact> deltas;
    // The deltas come sorted by timestamp and are kept in that order. The first failed download
    // ends the refresh, before the list or the manifest is touched; files already written can be
    // reused by the next refresh.
    for (const auto& record : selected.deltas) {
        VRN_TRY(CRLiteArtifact delta, fetch_and_cache_artifact(source, record, deadline));
        deltas.push_back(std::move(delta));
    }
    VRN_TRY_VOID(save_crlite_collection_json(collection_text));

    const auto since_epoch = crlite_system_now().time_since_epoch();
    // A negative count cast to unsigned would wrap to a huge stamp: -1 s would become
    // 18446744073709551615.
    if (since_epoch.count() < 0)
        return vrn::fail(vrn::Error("the clock reads before 1970-01-01")
                             .context("System clock is before the Unix epoch"));
    CRLiteCacheManifest manifest;
    manifest.source = source;
    manifest.channel = std::string(kCRLiteChannel);
    manifest.last_updated_unix_seconds = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
    manifest.current_filter = std::move(full);
    manifest.deltas = std::move(deltas);
    // The manifest is written last, after the files it names are on disk. If an earlier step
    // fails, the previous manifest stays in place with its old stamp, so the cache is not taken
    // for freshly updated.
    VRN_TRY_VOID(save_crlite_manifest(manifest));
    return manifest;
}

// Steps 5 to 15, with the refresh lock held.
vrn::Result<CRLiteCacheManifest> locked_refresh(const Deadline& deadline, bool damaged) {
    // Another thread may have finished a refresh while this one waited for the lock, so the cache
    // is checked again. Of several callers that saw a stale cache, the first downloads and the
    // others are served its result here.
    VRN_TRY(CheckOutcome recheck, check_cache());
    if (recheck.check == CacheCheck::Serve) return std::move(*recheck.manifest);
    // Damage seen by either check counts, so the flag is raised here but not lowered. A cache that
    // was damaged at the quick check stays subject to the rate limit even if the re-check finds
    // plain staleness.
    if (recheck.check == CacheCheck::RefreshDamaged) damaged = true;

    const bool in_test = testing::is_in_test();
    if (!in_test) {
        // The memo is consulted before the rate limit, so a call answered with a remembered
        // failure does not use up one of the counted refreshes. Tests skip the memo, which keeps
        // one test's failure from answering another's call.
        if (auto remembered = remembered_refresh_failure(steady_now()))
            return vrn::fail(std::move(*remembered));
    }
    if (damaged) {
        if (should_rate_limit_refresh())
            return vrn::fail("CRLite cache is corrupted or missing, and refresh is rate-limited");
        // The refresh is recorded before it runs, so a failed one counts towards the limit too.
        // Refreshes of a merely stale or absent cache are not counted.
        record_refresh_time();
    }

    auto result = refresh(deadline);
    if (!in_test) {
        if (result)
            clear_refresh_failure();
        else
            remember_refresh_failure(steady_now(), result.error().full_text());
    }
    return result;
}

}  // namespace

// Turns the budget into a fixed end time now, so the time spent waiting for the lock is taken from
// it. No budget means no end.
vrn::Result<CRLiteCacheManifest> ensure_crlite_cache_ready_with_timeout(
    std::optional<Duration> budget) {
    return ensure_crlite_cache_ready_by(Deadline::in(budget));
}

vrn::Result<CRLiteCacheManifest> ensure_crlite_cache_ready_by(const Deadline& deadline) {
    // With the check switched off, a cached manifest is returned whatever its age and without
    // looking at its filter files, and nothing is downloaded. A manifest that fails to load is
    // still an error.
    if (invocation_settings::get_settings().insecure_skip_crlite_check) {
        VRN_TRY(std::optional<CRLiteCacheManifest> manifest, load_crlite_manifest());
        if (manifest) return std::move(*manifest);
        return placeholder_manifest();
    }

    VRN_TRY(CheckOutcome quick, check_cache());
    if (quick.check == CacheCheck::Serve) return std::move(*quick.manifest);
    if (quick.check == CacheCheck::RefreshDamaged)
        VRN_WARN(kTarget, "CRLite cache files are missing or corrupted, will attempt refresh: {}",
                 quick.damage->full_text());

    RefreshLock& lock = refresh_lock();
    // The guard is declared outside the `try`, so the mutex is still held when the handler sets
    // the flag.
    std::lock_guard guard(lock.mutex);
    if (lock.poisoned) return vrn::failf("CRLITE_REFRESH_MUTEX poisoned: {}", kPoisonText);
    try {
        return locked_refresh(deadline, quick.check == CacheCheck::RefreshDamaged);
    } catch (...) {
        // Only an exception poisons the lock. An ordinary failure comes back as a Result and
        // leaves it usable for the next caller.
        lock.poisoned = true;
        throw;
    }
}

// Picks the newest full filter and the deltas that build on it. With full@100, delta@110,
// full@200, delta@200 and delta@210, the result is full@200 with the deltas at 200 and 210;
// delta@110 is dropped because the newer full filter replaces its base.
vrn::Result<SelectedRecords> select_current_records(const CRLiteCollectionResponse& response,
                                                    std::string_view channel) {
    std::vector<CRLiteCollectionRecord> records;
    for (const auto& r : response.data) {
        // A record without a channel counts as belonging to the default channel.
        if (r.channel.value_or(std::string(kCRLiteChannel)) == channel) records.push_back(r);
    }
    if (records.empty()) return vrn::failf("No CRLite records found for channel {}", channel);
    const auto key = [](const CRLiteCollectionRecord& r) {
        // A missing timestamp sorts as 0, the oldest. If the chosen full filter has none, deltas
        // with timestamps of 0 or more are kept.
        return r.effective_timestamp.value_or(0);
    };
    // The sort is stable, so records with equal timestamps keep the server's order; searching from
    // the back then picks the last listed of equally new full filters.
    std::stable_sort(records.begin(), records.end(),
                     [&](const auto& a, const auto& b) { return key(a) < key(b); });
    const auto full = std::find_if(records.rbegin(), records.rend(),
                                   [](const auto& r) { return !r.incremental; });
    if (full == records.rend())
        return vrn::failf("No CRLite full filter found for channel {}", channel);
    SelectedRecords out;
    out.full = *full;
    for (const auto& r : records) {
        if (r.incremental && key(r) >= key(out.full)) out.deltas.push_back(r);
    }
    return out;
}

// Absolute locations are used as they are. Others are joined with exactly one slash, so "base//"
// and "/a/b" give "base/a/b".
std::string resolve_attachment_url(const CRLiteSource& source, std::string_view location) {
    if (location.starts_with("http://") || location.starts_with("https://"))
        return std::string(location);
    std::string_view base = source.attachments_base_url;
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    while (!location.empty() && location.front() == '/') location.remove_prefix(1);
    return fmt::format("{}/{}", base, location);
}

vrn::Result<CRLiteArtifact> fetch_and_cache_artifact(const CRLiteSource& source,
                                                     const CRLiteCollectionRecord& record,
                                                     const Deadline& deadline) {
    const CRLiteAttachment& attachment = record.attachment;
    const std::string relative_path = fmt::format("{}/{}", kCRLiteChannel, attachment.filename);
    VRN_TRY(const fs::path dir, get_crlite_cache_dir());
    // The file name comes from the downloaded list, so the path is validated before it is joined
    // to the cache directory.
    VRN_TRY(const fs::path rel, validate_relative_artifact_path(relative_path));
    const CRLiteArtifact artifact{relative_path, attachment.hash, attachment.size,
                                  record.effective_timestamp, record.incremental};

    // A missing or unreadable file is no error here; it simply leads to the download. The size is
    // compared first, so a file of the wrong length is not hashed.
    if (auto existing = read_whole_file(dir / rel); existing &&
                                                    existing->size() == attachment.size &&
                                                    sha256_hex_of(*existing) == attachment.hash)
        return artifact;

    const std::string url = resolve_attachment_url(source, attachment.location);
    // A body longer than the record says is refused while it arrives.
    VRN_TRY(const std::vector<std::uint8_t> bytes,
            download(url, deadline, Body::Bytes, attachment.size));
    const std::string actual = sha256_hex_of(bytes);
    // The digest is compared before the size, so a truncated body is reported as a hash mismatch.
    // The size message is left for a record whose digest fits but whose size does not.
    if (actual != attachment.hash)
        return vrn::failf("CRLite artifact hash mismatch for {}: expected {}, got {}", url,
                          attachment.hash, actual);
    if (bytes.size() != attachment.size)
        return vrn::failf("CRLite artifact size mismatch for {}: expected {}, got {}", url,
                          attachment.size, bytes.size());
    // Writing comes after both checks, so mismatching bytes do not reach the cache.
    VRN_TRY_VOID(write_artifact(relative_path, bytes));
    return artifact;
}

vrn::Status ensure_time_left(const Deadline& deadline, std::string_view url) {
    // A deadline without a budget is never spent, so the budget can be dereferenced in the
    // message.
    if (deadline.is_spent())
        return vrn::failf("GET {}: Request timed out after {}", url,
                          format_duration(*deadline.budget()));
    return vrn::ok();
}

}  // namespace vrn_utilities::https::crlite
