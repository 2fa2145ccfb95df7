// GET with one overall budget: the revocation step, the test-mode guard, attempts with retries
// of transient transport failures and of some statuses, and jittered back-off pauses that
// never reach past the budget.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <type_traits>

#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/https/https_internal.h"
#include "utilities/invocation_settings/invocation_settings.h"
#include "utilities/testing/testing.h"
#include "utilities/unasync/unasync.h"

namespace vrn_utilities::https {

namespace {

using namespace std::chrono_literals;

// Applies when the GET itself has no budget, so that the revocation step stays bounded even then.
constexpr Duration kRevocationBudgetWithoutTimeout = 5s;
// A floor for the blocking form: the retry_on_host_error setting can raise the number of transport
// retries above 3 but not lower it.
constexpr std::uint64_t kBlockingTransportRetries = 3;
// Compared with <= against the retries already made, so counts 0, 1 and 2 each allow another one:
// up to three retries, four attempts in all.
constexpr std::uint64_t kBlockingStatusRetriesUpTo = 2;

// The replaceable monotonic clock. The flag lets steady_now skip the mutex while no replacement is
// set; the mutex guards the function object itself.
struct TestClock {
    std::atomic<bool> replaced{false};
    std::mutex mutex;
    std::function<MonotonicInstant()> now;
};

// A function-local static, so it is built on first use and is ready even for callers that run
// during static initialisation.
TestClock& test_clock() {
    static TestClock clock;
    return clock;
}

// The kind TimedOut lets callers tell a spent budget from other failures without reading the text.
// The duration comes in already formatted because the two forms print it differently: "Some(30s)"
// or "30s".
vrn::Error timed_out_error(std::string_view url, const std::string& timeout_text) {
    return vrn::Error(fmt::format("Request to {} timed out after {}", url, timeout_text),
                      vrn::ErrorKind::TimedOut);
}

// One error for every way a stop can end a GET: seen before an attempt, during a pause, or
// reported by the transport.
vrn::Error cancelled_error(std::string_view url) {
    return vrn::Error("request cancelled", vrn::ErrorKind::Cancelled)
        .context("Failed to GET {}", url);
}

// Each thread has its own generator, seeded once, so concurrent GETs need no lock here and do not
// share one jitter sequence.
std::uint8_t random_byte() {
    thread_local std::mt19937 rng([] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd()};
        return std::mt19937(seq);
    }());
    return static_cast<std::uint8_t>(rng() & 0xFFu);
}

// Pauses for `d`; false when the stop flag ended the pause.
bool pause(Duration d, const runtime::StopFlag* stop) {
    // Without a stop flag nothing can interrupt the pause, so it runs its full length.
    if (stop == nullptr) {
        std::this_thread::sleep_for(d);
        return true;
    }
    return stop->sleep_for(d) == runtime::Wake::Elapsed;
}

bool is_server_error(std::uint16_t status) { return status >= 500 && status <= 599; }

}  // namespace

// ---------------------------------------------------------------------------------------
// The clock and deadlines.

MonotonicInstant steady_now() {
    // The function is copied under the lock but called after it is released, so a test clock may
    // itself call into this module without deadlocking. The flag may be read just before another
    // thread restores the real clock; the copy is then empty and the real clock answers.
    TestClock& c = test_clock();
    if (!c.replaced.load(std::memory_order_acquire)) return std::chrono::steady_clock::now();
    std::function<MonotonicInstant()> now;
    {
        std::lock_guard lock(c.mutex);
        now = c.now;
    }
    return now ? now() : std::chrono::steady_clock::now();
}

void set_steady_clock_for_testing(std::function<MonotonicInstant()> clock) {
    TestClock& c = test_clock();
    std::lock_guard lock(c.mutex);
    // Set from the argument before it is moved from in the next statement. An empty function
    // clears the flag and so brings the real clock back.
    c.replaced.store(static_cast<bool>(clock), std::memory_order_release);
    c.now = std::move(clock);
}

// Fixes the end point once, so that the revocation step, the attempts and the pauses all count
// down to the same instant. A sum that overflows saturates: a huge positive budget ends at the
// latest instant the clock can express, a hugely negative one at the earliest, which counts as
// spent.
Deadline::Deadline(MonotonicInstant start, Duration budget) : budget_(budget) {
    // The addition below works on raw tick counts, which is only meaningful if both types use the
    // same unit.
    static_assert(std::is_same_v<MonotonicInstant::duration, Duration>);
    Duration::rep end = 0;
    if (__builtin_add_overflow(start.time_since_epoch().count(), budget.count(), &end))
        end_ = budget > Duration::zero() ? MonotonicInstant::max() : MonotonicInstant::min();
    else
        end_ = MonotonicInstant(Duration(end));
}

// No budget gives an unbounded deadline, whose remaining() is nullopt and which is never spent.
Deadline Deadline::in(std::optional<Duration> budget) {
    return budget ? Deadline(steady_now(), *budget) : Deadline();
}

// Gives nullopt for an unbounded deadline, and zero or a negative duration once the end has
// passed. Callers must keep the two apart: nullopt means no limit, not no time.
std::optional<Duration> Deadline::remaining() const {
    if (!budget_) return std::nullopt;
    const MonotonicInstant now = steady_now();
    Duration::rep left = 0;
    // If the difference does not fit, its sign still decides: an end in the future gives the whole
    // budget, one in the past the smallest duration, which reads as spent.
    if (__builtin_sub_overflow(end_.time_since_epoch().count(), now.time_since_epoch().count(),
                               &left))
        return end_ > now ? *budget_ : Duration::min();
    // Capped at the budget because a replaced clock may stand before the start. With a 30 s budget
    // and a clock set back by 10 s the difference is 40 s, but 30 s is returned.
    return std::min(Duration(left), *budget_);
}

// Exactly zero left counts as spent.
bool Deadline::is_spent() const {
    const auto left = remaining();
    return left && *left <= Duration::zero();
}

// ---------------------------------------------------------------------------------------
// Small helpers.

std::string format_duration(Duration d) {
    using std::chrono::nanoseconds;
    // A negative duration prints as "0ns".
    const std::int64_t ns = std::max<std::int64_t>(d.count(), 0);
    auto with_fraction = [](std::int64_t whole, std::int64_t frac, int digits, const char* unit) {
        std::string out = std::to_string(whole);
        if (frac != 0) {
            // The fraction is padded to the full width of its unit before trailing zeros are cut,
            // otherwise leading zeros would be lost. For 1,050,000,000 ns the whole part is 1 and
            // the rest 50,000,000, padded to "050000000" and cut to "05", which gives "1.05s".
            std::string f = fmt::format("{:0{}}", frac, digits);
            while (!f.empty() && f.back() == '0') f.pop_back();
            out += "." + f;
        }
        return out + unit;
    };
    // The largest unit that gives a whole part of at least 1 is chosen: 1,500,000 ns prints as
    // "1.5ms", and 999 ns stays "999ns".
    if (ns >= 1'000'000'000) return with_fraction(ns / 1'000'000'000, ns % 1'000'000'000, 9, "s");
    if (ns >= 1'000'000) return with_fraction(ns / 1'000'000, ns % 1'000'000, 6, "ms");
    if (ns >= 1'000) return with_fraction(ns / 1'000, ns % 1'000, 3, "\u00b5s");
    return std::to_string(ns) + "ns";
}

std::string format_optional_duration(std::optional<Duration> d) {
    return d ? "Some(" + format_duration(*d) + ")" : std::string("None");
}

bool is_https_url(std::string_view url) {
    constexpr std::string_view prefix = "https://";
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
}

bool needs_revocation_step(std::string_view url, bool skip_crlite) {
    return !skip_crlite && is_https_url(url);
}

// Both forms call this after the revocation step, so in a test that step still runs, and an error
// from it is returned before this one.
vrn::Status ensure_network_allowed_in_tests(std::string_view url) {
    if (testing::is_in_test())
        return vrn::failf(
            "Real HTTP requests are forbidden in tests; inject a mock HTTP client for {}", url);
    return vrn::ok();
}

// The pause before retry number `attempt`, counted from 1; nullopt when the budget is already
// spent, which tells the caller not to retry.
std::optional<Duration> sleep_delay_bounded(std::uint64_t attempt, const Deadline& deadline) {
    const std::uint64_t a = std::min<std::uint64_t>(attempt, UINT32_MAX);
    // The early case keeps attempt 0 from wrapping around in a - 1, and the cap at 6 keeps the
    // shift small.
    const std::uint64_t k = a <= 1 ? 0 : std::min<std::uint64_t>(a - 1, 6);
    // The base doubles with each retry and 0 to 99 ms of jitter is added: retry 1 waits 500 to 599
    // ms, retry 2 waits 1000 to 1099 ms, retry 5 waits 8000 to 8099 ms. From retry 6 the base is
    // 16,000 ms or more, so the limit below makes it exactly 10 s.
    std::uint64_t ms = (500u << k) + random_byte() % 100u;
    ms = std::min<std::uint64_t>(ms, 10'000);
    const Duration delay = std::chrono::milliseconds(ms);
    const auto left = deadline.remaining();
    if (!left) return delay;
    if (*left <= Duration::zero()) return std::nullopt;
    // With 200 ms left, a delay of 550 ms becomes 200 ms. The pause then uses up the budget, and
    // the check before the next attempt ends the GET with the time-out error.
    return std::min(delay, *left);
}

// Decides which transport failures may be repeated: time-outs, failed connects and bodies that
// broke off. The switch has no default, so compiler warnings can point out a kind that is added
// later and not sorted here.
bool is_transient_error(const TransportError& e) {
    switch (e.kind) {
        case TransportErrorKind::Timeout:
        case TransportErrorKind::Connect:
        case TransportErrorKind::Body:
            return true;
        case TransportErrorKind::Certificate:
        case TransportErrorKind::ProxyRefused:
        case TransportErrorKind::BodyLimit:
        case TransportErrorKind::HeaderLimit:
        case TransportErrorKind::InvalidUrl:
        case TransportErrorKind::Redirect:
        case TransportErrorKind::Decode:
        case TransportErrorKind::Cancelled:
        case TransportErrorKind::Other:
            return false;
    }
    return false;
}

// Keeps the message and maps the kind to the general error kinds. Callers add the URL or the
// body-read context themselves.
vrn::Error TransportError::to_error() const {
    vrn::ErrorKind k = vrn::ErrorKind::Other;
    switch (kind) {
        case TransportErrorKind::Timeout:
            k = vrn::ErrorKind::TimedOut;
            break;
        case TransportErrorKind::Connect:
            k = vrn::ErrorKind::Connect;
            break;
        case TransportErrorKind::Body:
            k = vrn::ErrorKind::UnexpectedEof;
            break;
        case TransportErrorKind::Certificate:
            k = vrn::ErrorKind::Tls;
            break;
        case TransportErrorKind::InvalidUrl:
            k = vrn::ErrorKind::InvalidInput;
            break;
        case TransportErrorKind::Decode:
        case TransportErrorKind::BodyLimit:
        case TransportErrorKind::HeaderLimit:
            k = vrn::ErrorKind::InvalidData;
            break;
        case TransportErrorKind::Cancelled:
            k = vrn::ErrorKind::Cancelled;
            break;
        // These have no closer general kind and stay Other.
        case TransportErrorKind::ProxyRefused:
        case TransportErrorKind::Redirect:
        case TransportErrorKind::Other:
            break;
    }
    return vrn::Error(message, k);
}

// Names match without regard to case, and the first of several equal names wins. The sizes must be
// compared first, since std::equal reads as many characters from `name` as `n` has.
std::optional<std::string> HeaderMap::get(std::string_view name) const {
    for (const auto& [n, v] : entries) {
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return v;
    }
    return std::nullopt;
}

// Consumes the response. A body that failed after the response began surfaces only here, so status
// and headers remain usable before this call.
vrn::Result<Bytes> AsyncResponse::bytes() && {
    if (body_error_)
        return vrn::fail(std::move(*body_error_).context("Failed to read HTTP response body"));
    return std::move(body_);
}

// ---------------------------------------------------------------------------------------
// The attempt loop that both forms share.

namespace {

// One GET's way through its attempts: its deadline, the retry counter that transport and status
// retries share, and the caller's stop flag.
class Attempts {
  public:
    // The request points at this object's own deadline_, which is why copying is deleted: a copy's
    // request would still refer to the first object. The URL is also kept as a view for the error
    // texts, so the caller's string must outlive this object.
    Attempts(std::string_view url, const Deadline& deadline, std::string timeout_text,
             const RequestOptions& options)
        : url_(url), deadline_(deadline), timeout_text_(std::move(timeout_text)) {
        request_.url = std::string(url);
        request_.deadline = &deadline_;
        request_.body_limit = options.body_limit;
        request_.count_past_limit = options.count_past_limit;
        request_.stop = options.stop;
    }
    Attempts(const Attempts&) = delete;
    Attempts& operator=(const Attempts&) = delete;

    std::uint64_t count() const { return count_; }
    const Deadline& deadline() const { return deadline_; }
    detail::AttemptRequest& request() { return request_; }

    vrn::Error timed_out() const { return timed_out_error(url_, timeout_text_); }

    // Before an attempt: an error when a stop came or the budget is spent.
    vrn::Status start_attempt() const {
        // The stop is tested before the budget, so a GET that is both stopped and out of time
        // reports the cancellation.
        if (request_.stop != nullptr && request_.stop->stop_requested())
            return vrn::fail(cancelled_error(url_));
        if (deadline_.is_spent()) return vrn::fail(timed_out());
        return vrn::ok();
    }

    // Counts a retry and takes its pause; false when no time is left for it or a stop ended it.
    bool back_off() {
        // Counted before the delay is computed, so the first retry asks for the delay of attempt
        // 1. The counter goes up even if no time is left for the pause.
        ++count_;
        auto delay = sleep_delay_bounded(count_, deadline_);
        if (!delay) return false;
        if (!pause(*delay, request_.stop)) {
            // Remembered because the false result alone does not tell a stop from a spent budget;
            // stopped() gives the answer afterwards.
            cancelled_ = true;
            return false;
        }
        return true;
    }

    // A transient transport error is retried while fewer than `limit` retries were made.
    bool retry_transport(const TransportError& e, std::uint64_t limit) {
        // back_off must come last: it counts and sleeps, and the short-circuit keeps that from
        // happening for a failure that will not be retried.
        return is_transient_error(e) && count_ < limit && back_off();
    }

    // Whether a stop ended a pause of this GET, or `e`, the attempt's own failure.
    bool stopped(const TransportError* e = nullptr) const {
        return cancelled_ || (e != nullptr && e->kind == TransportErrorKind::Cancelled);
    }
    vrn::Error stopped_error() const { return cancelled_error(url_); }
    // The end of a GET whose attempt failed before its response began (and was not retried).
    vrn::Error failed(const TransportError& e) const {
        // A cancellation replaces the transport error, even if the attempt failed for another
        // reason and the stop came only during the pause after it.
        if (stopped(&e)) return stopped_error();
        return e.to_error().context("Failed to GET {}", url_);
    }

  private:
    std::string_view url_;
    Deadline deadline_;
    std::string timeout_text_;
    detail::AttemptRequest request_;
    std::uint64_t count_ = 0;
    bool cancelled_ = false;
};

// The deadline of the revocation step: 5 s from now without a budget, else the GET's own.
Deadline revocation_deadline(const Deadline& get_deadline) {
    // With a budget the revocation step draws on the same time as the attempts, so a slow refresh
    // leaves less for the GET. Without one it gets its own limit and the attempts stay unbounded.
    return get_deadline.is_bounded() ? get_deadline : Deadline::in(kRevocationBudgetWithoutTimeout);
}

// The body of a response that carries its read failure on to the caller.
std::optional<vrn::Error> body_error_of(const detail::AttemptOutcome& out) {
    if (!out.error) return std::nullopt;
    return out.error->to_error();
}

// The attempt loop of both forms. `send` performs one attempt; `retry_status` says whether a
// response of that status is retried with the given retry count; `respond` makes the result
// from an attempt's outcome. With `budget_ends_send`, a request time-out that the budget set
// before the response began ends the GET with the time-out message instead of a retry.
template <typename Response, typename Send, typename RetryStatus, typename Respond>
vrn::Result<Response> run_attempts(Attempts& at, std::uint64_t transport_limit,
                                   bool budget_ends_send, Send&& send, RetryStatus&& retry_status,
                                   Respond&& respond) {
    // Each further round goes through back_off, which raises the shared count, so the retry limits
    // end the loop even without a deadline.
    for (;;) {
        VRN_TRY_VOID(at.start_attempt());
        // An error returned by `send` itself ends the GET at once; only failures recorded in the
        // outcome are considered for a retry.
        VRN_TRY(detail::AttemptOutcome out, send(at.request()));
        if (out.error && !out.response_started) {
            // Checked before the retry, since a spent budget would otherwise be reported as a
            // plain transport failure with the text "Failed to GET".
            if (budget_ends_send && out.error->budget_spent) return vrn::fail(at.timed_out());
            if (at.retry_transport(*out.error, transport_limit)) continue;
            return vrn::fail(at.failed(*out.error));
        }
        if (out.error) {
            // The body failed after the response began; a retry may still get it whole.
            if (at.retry_transport(*out.error, transport_limit)) continue;
            // Without a retry, a stop still fails the GET, but any other body failure is handed on
            // as a response that carries the error.
            if (at.stopped(&*out.error)) return vrn::fail(at.stopped_error());
            return respond(std::move(out));
        }
        if (retry_status(out.status, at.count())) {
            // If no time is left for a pause, the response just received is returned with its
            // status, so the caller sees, say, the 503 and not a time-out.
            if (at.back_off()) continue;
            if (at.stopped()) return vrn::fail(at.stopped_error());
        }
        return respond(std::move(out));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The asynchronous form.

vrn::Status AsyncClient::ensure_crlite_ready(const Deadline& deadline) const {
    // The refresh blocks, so it runs on a separate task. The deadline is captured by value, and
    // the test name goes along because download overrides are looked up by it.
    auto task = runtime::spawn_blocking_with_current_test_name(
        [deadline] { return crlite::ensure_crlite_cache_ready_for_get(deadline); });
    auto joined = task.get();
    // Two layers of failure: the outer result says whether the task itself completed, the inner
    // one is the status of the cache refresh.
    if (!joined)
        return vrn::fail(std::move(joined).error().context("CRLite ready check task panicked"));
    if (!*joined)
        return vrn::fail(
            std::move(*joined).error().context("Failed to ensure CRLite cache is ready"));
    return vrn::ok();
}

vrn::Result<AsyncResponse> AsyncClient::get_with_backoff(std::string_view url,
                                                         std::uint64_t max_retries,
                                                         const RequestOptions& options) const {
    // A deadline given in the options takes the place of the client's own timeout and may already
    // be partly used up.
    const Deadline deadline = options.deadline ? *options.deadline : Deadline::in(timeout);
    // The downloader's texts print the optional budget: "Some(30s)".
    Attempts at(url, deadline, format_optional_duration(deadline.budget()), options);

    if (needs_revocation_step(url, skip_crlite)) {
        // Reports a spent budget as this GET's time-out before any refresh is started.
        if (deadline.is_spent()) return vrn::fail(at.timed_out());
        VRN_TRY_VOID(ensure_crlite_ready(revocation_deadline(deadline)));
    }
    VRN_TRY_VOID(ensure_network_allowed_in_tests(url));
    // The setting can only raise the limit for transport failures; statuses stay bound to
    // max_retries. With max_retries 1 and the setting at 4, a failed connect may be retried four
    // times, but a 503 that follows even one such retry is returned, since both share the counter.
    const std::uint64_t transport_limit =
        std::max(max_retries, invocation_settings::get_settings().retry_on_host_error);

    return run_attempts<AsyncResponse>(
        at, transport_limit, /*budget_ends_send=*/true,
        [&](const detail::AttemptRequest& r) -> vrn::Result<detail::AttemptOutcome> {
            return detail::perform_attempt(client, r);
        },
        [&](std::uint16_t status, std::uint64_t retries) {
            // 429 is retried here along with the 5xx statuses; the blocking form retries 5xx only.
            return (is_server_error(status) || status == 429) && retries < max_retries;
        },
        [](detail::AttemptOutcome&& out) {
            auto body_error = body_error_of(out);
            return AsyncResponse(out.status, std::move(out.headers), std::move(out.body),
                                 std::move(body_error), out.received);
        });
}

// ---------------------------------------------------------------------------------------
// The blocking form.

vrn::Result<BlockingResponse> BlockingClient::send_get(std::string_view url,
                                                       const std::optional<HeaderMap>& headers,
                                                       const RequestOptions& options) const {
    // The same precedence as in the asynchronous form: the options' deadline first, then the
    // client's timeout.
    const Deadline deadline = options.deadline ? *options.deadline : Deadline::in(timeout);
    // The refresh's texts print the plain budget: "30s". Only a GET with a budget times out.
    Attempts at(url, deadline, deadline.budget() ? format_duration(*deadline.budget()) : "",
                options);

    if (needs_revocation_step(url, skip_crlite)) {
        if (deadline.is_spent()) return vrn::fail(at.timed_out());
        // Called directly on this thread, as the blocking form may wait here.
        auto ready = crlite::ensure_crlite_cache_ready_for_get(revocation_deadline(deadline));
        if (!ready)
            return vrn::fail(
                std::move(ready).error().context("Failed to ensure CRLite cache is ready"));
    }
    VRN_TRY_VOID(ensure_network_allowed_in_tests(url));
    VRN_TRY(const unasync::UnasyncExecutor* executor, unasync::shared_executor());
    // Checked once before the first attempt, so invalid headers fail the GET without a request or
    // a retry.
    if (headers) VRN_TRY_VOID(detail::validate_request_headers(*headers));
    // Only a pointer is stored. It stays valid because the caller's headers outlive every attempt
    // made within this call.
    at.request().headers = headers ? &*headers : nullptr;

    const std::uint64_t transport_limit = std::max(
        kBlockingTransportRetries, invocation_settings::get_settings().retry_on_host_error);
    // Here a time-out set by the budget goes through the ordinary transport path: with no time
    // left there is no retry, and the error reads "Failed to GET" with the transport's message.
    // The time-out text appears only when the check before an attempt finds the budget spent.
    return run_attempts<BlockingResponse>(
        at, transport_limit, /*budget_ends_send=*/false,
        [&](const detail::AttemptRequest& r) {
            // Runs the attempt to its end on the shared executor, so the loop and its pauses stay
            // on the calling thread.
            return executor->block_on([&] { return detail::perform_attempt(client, r); });
        },
        [](std::uint16_t status, std::uint64_t retries) {
            // `retries` also includes transport retries: after three failed connects a 500 is
            // returned as it is.
            return retries <= kBlockingStatusRetriesUpTo && is_server_error(status);
        },
        [](detail::AttemptOutcome&& out) {
            // As in the asynchronous form, a failed body read does not fail the GET; the error
            // travels inside the body object.
            auto body_error = body_error_of(out);
            return BlockingResponse{
                out.status, std::move(out.headers),
                BlockingResponseBody(std::move(out.body), std::move(body_error))};
        });
}

}  // namespace vrn_utilities::https
