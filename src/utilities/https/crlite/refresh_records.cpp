// What the refresh remembers between calls: the times of refreshes for damaged files (the
// rate limit), the last failure (the 5-second memo), and the download callbacks of tests.
#include <map>
#include <mutex>

#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/testing/testing.h"

namespace vrn_utilities::https::crlite {

using namespace std::chrono_literals;

namespace {

// How long a failed refresh is repeated to later callers instead of being tried again.
constexpr auto kFailureMemoLife = 5s;
// Refreshes for damaged files are limited in two ways: at most 10 within 24 hours, and at least 15
// minutes after the latest one.
constexpr auto kCorruptionWindow = std::chrono::hours(24);
constexpr size_t kCorruptionLimit = 10;
constexpr auto kCorruptionInterval = std::chrono::minutes(15);

struct FailureMemo {
    std::mutex mutex;
    // The time of the failure and its full text. It uses the monotonic clock, so setting the
    // system time neither prolongs nor shortens the memo.
    std::optional<std::pair<std::chrono::steady_clock::time_point, std::string>> last;
};

FailureMemo& failure_memo() {
    static FailureMemo memo;
    return memo;
}

struct CorruptionAttempts {
    std::mutex mutex;
    // Times in the order they were recorded, so the back is the latest attempt. They live in
    // memory and start empty with the process.
    std::vector<std::chrono::system_clock::time_point> times;
};

CorruptionAttempts& corruption_attempts() {
    static CorruptionAttempts attempts;
    return attempts;
}

struct Overrides {
    std::mutex mutex;
    // Held by shared pointer so that a callback being run survives its removal from the map.
    std::map<std::string, std::shared_ptr<DownloadOverride>> by_test;
};

Overrides& overrides() {
    static Overrides o;
    return o;
}

}  // namespace

// The clock is read before the list's lock is taken, so that lock is never held with another.
bool should_rate_limit_refresh() {
    const auto now = crlite_system_now();
    CorruptionAttempts& a = corruption_attempts();
    std::lock_guard lock(a.mutex);
    // Subtracting 24 hours from a time near the clock's minimum would overflow, so nothing is
    // pruned then.
    if (now.time_since_epoch() >= std::chrono::system_clock::duration::min() + kCorruptionWindow) {
        const auto cutoff = now - kCorruptionWindow;
        // An attempt exactly 24 hours old is dropped and frees its place.
        std::erase_if(a.times, [&](const auto& t) { return t <= cutoff; });
    }
    if (a.times.size() >= kCorruptionLimit) return true;
    if (a.times.empty()) return false;
    const auto last = a.times.back();
    // After an attempt at 12:00, a refresh at 12:14 is refused and one at 12:15 may run. If the
    // clock was set back and the last attempt lies in the future, the interval is not applied, but
    // that attempt still counts towards the 10.
    return last <= now && now - last < kCorruptionInterval;
}

void record_refresh_time() {
    const auto now = crlite_system_now();
    CorruptionAttempts& a = corruption_attempts();
    std::lock_guard lock(a.mutex);
    a.times.push_back(now);
}

std::optional<std::string> remembered_refresh_failure(std::chrono::steady_clock::time_point now) {
    FailureMemo& memo = failure_memo();
    std::lock_guard lock(memo.mutex);
    if (!memo.last) return std::nullopt;
    // A failure stamped later than `now` is treated as just made, which avoids a negative age.
    const auto age = memo.last->first > now ? std::chrono::steady_clock::duration::zero()
                                            : now - memo.last->first;
    // At exactly 5 s the memo no longer applies. An expired entry is left in place, to be
    // overwritten by the next failure or reset by a success.
    if (age < kFailureMemoLife) return memo.last->second;
    return std::nullopt;
}

void remember_refresh_failure(std::chrono::steady_clock::time_point when, std::string text) {
    FailureMemo& memo = failure_memo();
    std::lock_guard lock(memo.mutex);
    memo.last.emplace(when, std::move(text));
}

void clear_refresh_failure() {
    FailureMemo& memo = failure_memo();
    std::lock_guard lock(memo.mutex);
    memo.last.reset();
}

// The two locks are taken one after the other, not nested: the memo's is released inside the call
// before the list's is taken.
void reset_refresh_records_for_testing() {
    clear_refresh_failure();
    CorruptionAttempts& a = corruption_attempts();
    std::lock_guard lock(a.mutex);
    a.times.clear();
}

// An empty optional means that no override applies and the real download should go on; an error
// means that the override itself failed, and no real download follows.
vrn::Result<std::optional<std::vector<std::uint8_t>>> try_download_from_override(
    std::string_view url) {
    const auto name = testing::try_get_current_test_name();
    if (!name) return std::optional<std::vector<std::uint8_t>>();
    std::shared_ptr<DownloadOverride> callback;
    {
        Overrides& o = overrides();
        std::lock_guard lock(o.mutex);
        const auto it = o.by_test.find(*name);
        if (it == o.by_test.end()) return std::optional<std::vector<std::uint8_t>>();
        // The pointer is copied and the lock released before the call, so a callback may set or
        // clear overrides without deadlocking.
        callback = it->second;
    }
    VRN_TRY(std::vector<std::uint8_t> bytes, (*callback)(url));
    return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

void set_test_download_override(const std::string& test_name, DownloadOverride callback) {
    Overrides& o = overrides();
    std::lock_guard lock(o.mutex);
    // A second callback for the same test name replaces the first.
    o.by_test[test_name] = std::make_shared<DownloadOverride>(std::move(callback));
}

void clear_test_download_override(const std::string& test_name) {
    Overrides& o = overrides();
    std::lock_guard lock(o.mutex);
    o.by_test.erase(test_name);
}

}  // namespace vrn_utilities::https::crlite
