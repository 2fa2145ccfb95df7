// The loaded filter set: reading the cached filters with integrity checks, and the
// process-wide state cache keyed by the manifest's update stamp.
#include <mutex>
#include <shared_mutex>

#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/https/crlite/crlite_io.h"

namespace vrn_utilities::https::crlite {

namespace fs = std::filesystem;

bool is_crlite_cache_fresh(std::uint64_t last_updated_unix_seconds,
                           std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    // The largest number of whole seconds the system clock can hold, about 9.2 billion with
    // nanosecond ticks. A larger stamp would overflow in the conversion below, so it is treated as
    // not fresh.
    constexpr auto max_seconds =
        duration_cast<seconds>(system_clock::time_point::max().time_since_epoch()).count();
    if (last_updated_unix_seconds > static_cast<std::uint64_t>(max_seconds)) return false;
    const system_clock::time_point stamp{
        duration_cast<system_clock::duration>(seconds(last_updated_unix_seconds))};
    // A stamp in the future counts as fresh, so setting the clock back does not by itself cause a
    // download.
    if (stamp >= now) return true;
    // An age of exactly the maximum is still fresh.
    return now - stamp <= seconds(kMaxCacheAgeSeconds);
}

vrn::Result<LoadedCRLiteFilter> load_crlite_filter_from_bytes(std::vector<std::uint8_t> bytes) {
    // Takes over the bytes and checks nothing but that they decode; comparing them with the
    // manifest is up to the caller.
    VRN_TRY(CRLiteFilter filter, CRLiteFilter::decode(std::move(bytes)));
    return LoadedCRLiteFilter{std::move(filter)};
}

namespace {

// Reads one filter file and checks it against its manifest entry. `kind` is "filter" or
// "delta filter".
vrn::Result<LoadedCRLiteFilter> load_checked_filter(const fs::path& path,
                                                    const CRLiteArtifact& artifact,
                                                    std::string_view kind) {
    VRN_TRY(std::vector<std::uint8_t> bytes,
            read_whole_file(path).context(
                fmt::format("Failed to read CRLite {} {}", kind, path.string())));
    // Size and digest are checked before decoding, so the decoder does not see bytes that differ
    // from the manifest. The cheaper size test comes first.
    if (bytes.size() != artifact.size_bytes || sha256_hex_of(bytes) != artifact.sha256_hex)
        return vrn::failf("CRLite {} integrity check failed for {}", kind, path.string());
    return load_crlite_filter_from_bytes(std::move(bytes));
}

}  // namespace

// All or nothing: one missing, altered or undecodable filter fails the whole load. The full
// filter, if there is one, goes first, followed by the deltas in manifest order.
vrn::Result<CachedCRLiteState> CachedCRLiteState::load_from_disk() {
    VRN_TRY(std::optional<CRLiteCacheManifest> manifest, load_crlite_manifest());
    if (!manifest) return vrn::fail("No CRLite manifest is cached");
    CachedCRLiteState state;
    if (manifest->current_filter) {
        VRN_TRY(const std::optional<fs::path> path, manifest->current_filter_path());
        VRN_TRY(LoadedCRLiteFilter f,
                load_checked_filter(*path, *manifest->current_filter, "filter"));
        state.filters.push_back(std::move(f));
    }
    VRN_TRY(const std::vector<fs::path> delta_paths, manifest->delta_paths());
    for (size_t i = 0; i < delta_paths.size(); ++i) {
        // The path and its manifest entry are paired by index, so the index is checked against the
        // second list before use.
        if (i >= manifest->deltas.size())
            return vrn::failf("delta_paths index {} out of bounds for manifest.deltas", i);
        VRN_TRY(LoadedCRLiteFilter f,
                load_checked_filter(delta_paths[i], manifest->deltas[i], "delta filter"));
        state.filters.push_back(std::move(f));
    }
    // The manifest is moved last because the loop above still reads its deltas.
    state.manifest = std::move(*manifest);
    return state;
}

namespace {

constexpr std::string_view kPoisonText = "poisoned lock: another task failed inside";

// All fields are used under the mutex. The state is const and shared, so callers can go on using
// theirs after the lock is released or a newer one is stored.
struct StateCache {
    std::shared_mutex mutex;
    std::shared_ptr<const CachedCRLiteState> state;
    bool poisoned = false;  // a fault passed while the write lock was held
};

StateCache& state_cache() {
    static StateCache cache;
    return cache;
}

// Reads the manifest from disk again, so a refresh, even by another process, is noticed by its
// changed stamp. A missing or unreadable manifest matches nothing, so a state in memory is not
// served without it.
bool stamp_matches(const CachedCRLiteState& state) {
    auto manifest = load_crlite_manifest();
    return manifest && manifest->has_value() &&
           (*manifest)->last_updated_unix_seconds == state.manifest.last_updated_unix_seconds;
}

}  // namespace

vrn::Result<std::shared_ptr<const CachedCRLiteState>> get_or_load_crlite_state() {
    StateCache& cache = state_cache();
    {
        // The usual path takes a shared lock, so many threads can fetch the state at the same
        // time.
        std::shared_lock lock(cache.mutex);
        if (cache.poisoned)
            return vrn::failf("CRLite state cache read lock poisoned: {}", kPoisonText);
        if (cache.state && stamp_matches(*cache.state)) return cache.state;
    }
    // A shared lock cannot be upgraded, so it is released first. Another thread may load the state
    // or poison the cache in between, which is why both tests are repeated.
    std::unique_lock lock(cache.mutex);
    if (cache.poisoned)
        return vrn::failf("CRLite state cache write lock poisoned: {}", kPoisonText);
    try {
        if (cache.state && stamp_matches(*cache.state)) return cache.state;
        VRN_TRY(CachedCRLiteState loaded, CachedCRLiteState::load_from_disk());
        // The old state is replaced only after a complete load. If loading fails, the error is
        // returned, the old pointer stays and the next call tries again.
        cache.state = std::make_shared<const CachedCRLiteState>(std::move(loaded));
        return cache.state;
    } catch (...) {
        // Only an exception gets here. The write lock is still held, and every later call then
        // fails at its first poison test.
        cache.poisoned = true;
        throw;
    }
}

}  // namespace vrn_utilities::https::crlite
