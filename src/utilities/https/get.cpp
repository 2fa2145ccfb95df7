// GET with one overall budget: the revocation step, the test-mode guard, attempts with retries
// of transient transport failures and of some statuses, and jittered back-off pauses that
// never reach past the budget.
#include <algorithm>
#include <cctype>
#include <climits>
#include <random>
#include <thread>

#include "utilities/https/crlite/crlite.h"
#include "utilities/https/https.h"
#include "utilities/https/transfer.h"
#include "utilities/invocation_settings/invocation_settings.h"
#include "utilities/testing/testing.h"
#include "utilities/unasync/unasync.h"

namespace vrn_utilities::https {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr Duration kRevocationBudgetWithoutTimeout = 5s;
constexpr std::uint64_t kBlockingTransportRetries = 3;
constexpr std::uint64_t kBlockingStatusRetriesUpTo = 2;

// Time since `start`; a clock that reads earlier counts as no time.
Duration elapsed_since(MonotonicInstant start) {
    const auto e = std::chrono::duration_cast<Duration>(Clock::now() - start);
    return e < Duration::zero() ? Duration::zero() : e;
}

// What is left of `budget`; zero or less when it is spent.
Duration remaining_budget(MonotonicInstant start, Duration budget) {
    return budget - elapsed_since(start);
}

vrn::Error timed_out_error(std::string_view url, const std::string& timeout_text) {
    return vrn::Error(fmt::format("Request to {} timed out after {}", url, timeout_text),
                      vrn::ErrorKind::TimedOut);
}

vrn::Error cancelled_error(std::string_view url) {
    return vrn::Error("request cancelled", vrn::ErrorKind::Cancelled)
        .context("Failed to GET {}", url);
}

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
    if (stop == nullptr) {
        std::this_thread::sleep_for(d);
        return true;
    }
    return stop->sleep_for(d) == runtime::Wake::Elapsed;
}

bool is_server_error(std::uint16_t status) { return status >= 500 && status <= 599; }

// How one attempt ended, as the retry loops see it.
enum class Step { Retry, Return, Fail };

}  // namespace

// ---------------------------------------------------------------------------------------
// Small helpers of the public surface.

std::string format_duration(Duration d) {
    using std::chrono::nanoseconds;
    const std::int64_t ns = std::max<std::int64_t>(d.count(), 0);
    auto with_fraction = [](std::int64_t whole, std::int64_t frac, int digits, const char* unit) {
        std::string out = std::to_string(whole);
        if (frac != 0) {
            std::string f = fmt::format("{:0{}}", frac, digits);
            while (!f.empty() && f.back() == '0') f.pop_back();
            out += "." + f;
        }
        return out + unit;
    };
    if (ns >= 1'000'000'000) return with_fraction(ns / 1'000'000'000, ns % 1'000'000'000, 9, "s");
    if (ns >= 1'000'000) return with_fraction(ns / 1'000'000, ns % 1'000'000, 6, "ms");
    if (ns >= 1'000) return with_fraction(ns / 1'000, ns % 1'000, 3, "\u00b5s");
    return std::to_string(ns) + "ns";
}

std::string format_optional_duration(std::optional<Duration> d) {
    return d ? "Some(" + format_duration(*d) + ")" : std::string("None");
}

bool needs_revocation_step(std::string_view url, bool skip_crlite) {
    if (skip_crlite || url.size() < 8) return false;
    constexpr std::string_view prefix = "https://";
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
}

vrn::Status ensure_network_allowed_in_tests(std::string_view url) {
    if (testing::is_in_test())
        return vrn::failf(
            "Real HTTP requests are forbidden in tests; inject a mock HTTP client for {}", url);
    return vrn::ok();
}

std::optional<Duration> sleep_delay_bounded(std::uint64_t attempt, MonotonicInstant start,
                                            std::optional<Duration> budget) {
    const std::uint64_t a = std::min<std::uint64_t>(attempt, UINT32_MAX);
    const std::uint64_t k = a <= 1 ? 0 : std::min<std::uint64_t>(a - 1, 6);
    std::uint64_t ms = (500u << k) + random_byte() % 100u;
    ms = std::min<std::uint64_t>(ms, 10'000);
    const Duration delay = std::chrono::milliseconds(ms);
    if (!budget) return delay;
    const Duration left = remaining_budget(start, *budget);
    if (left <= Duration::zero()) return std::nullopt;
    return std::min(delay, left);
}

bool is_transient_error(const TransportError& e) {
    switch (e.kind) {
        case TransportErrorKind::Timeout:
        case TransportErrorKind::Connect:
        case TransportErrorKind::Body:
            return true;
        case TransportErrorKind::Certificate:
        case TransportErrorKind::InvalidUrl:
        case TransportErrorKind::Redirect:
        case TransportErrorKind::Decode:
        case TransportErrorKind::Cancelled:
        case TransportErrorKind::Other:
            return false;
    }
    return false;
}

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
            k = vrn::ErrorKind::InvalidData;
            break;
        case TransportErrorKind::Cancelled:
            k = vrn::ErrorKind::Cancelled;
            break;
        case TransportErrorKind::Redirect:
        case TransportErrorKind::Other:
            break;
    }
    return vrn::Error(message, k);
}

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

vrn::Result<Bytes> AsyncResponse::bytes() && {
    if (body_error_)
        return vrn::fail(body_error_->to_error().context("Failed to read HTTP response body"));
    return std::move(body_);
}

// ---------------------------------------------------------------------------------------
// The asynchronous form.

vrn::Status AsyncClient::ensure_crlite_ready(Duration budget) const {
    auto task = runtime::spawn_blocking_with_current_test_name(
        [budget] { return crlite::ensure_crlite_cache_ready_for_get(budget); });
    auto joined = task.get();
    if (!joined)
        return vrn::fail(std::move(joined).error().context("CRLite ready check task panicked"));
    if (!*joined)
        return vrn::fail(
            std::move(*joined).error().context("Failed to ensure CRLite cache is ready"));
    return vrn::ok();
}

vrn::Result<AsyncResponse> AsyncClient::get_with_backoff(std::string_view url,
                                                         std::uint64_t max_retries,
                                                         const runtime::StopFlag* stop) const {
    const MonotonicInstant start = Clock::now();
    std::uint64_t attempt = 0;
    // The downloader's texts print the optional budget: "Some(30s)".
    auto timed_out = [&] { return timed_out_error(url, format_optional_duration(timeout)); };

    if (needs_revocation_step(url, skip_crlite)) {
        Duration budget = kRevocationBudgetWithoutTimeout;
        if (timeout) {
            budget = remaining_budget(start, *timeout);
            if (budget <= Duration::zero()) return vrn::fail(timed_out());
        }
        VRN_TRY_VOID(ensure_crlite_ready(budget));
    }
    VRN_TRY_VOID(ensure_network_allowed_in_tests(url));
    const std::uint64_t transport_limit =
        std::max(max_retries, invocation_settings::get_settings().retry_on_host_error);

    // Counts a retry and takes its pause; false when no pause is left (or a stop came).
    bool cancelled = false;
    auto back_off = [&]() -> bool {
        ++attempt;
        auto delay = sleep_delay_bounded(attempt, start, timeout);
        if (!delay) return false;
        if (!pause(*delay, stop)) {
            cancelled = true;
            return false;
        }
        return true;
    };

    detail::AttemptRequest request;
    request.url = std::string(url);
    request.stop = stop;
    for (;;) {
        if (stop != nullptr && stop->stop_requested()) return vrn::fail(cancelled_error(url));
        if (timeout) {
            const Duration left = remaining_budget(start, *timeout);
            if (left <= Duration::zero()) return vrn::fail(timed_out());
            request.request_timeout = left;
            request.budget_deadline = start + *timeout;
        }
        detail::AttemptOutcome out = detail::perform_attempt(client, request);

        if (out.error && !out.response_started) {
            // The budget ran out before the status and headers came: no retry.
            if (out.error->budget_spent) return vrn::fail(timed_out());
            if (is_transient_error(*out.error) && attempt < transport_limit && back_off()) continue;
            if (cancelled) return vrn::fail(cancelled_error(url));
            return vrn::fail(out.error->to_error().context("Failed to GET {}", url));
        }
        if (out.error) {
            // The body failed after the response began; a retry may still get it whole.
            if (is_transient_error(*out.error) && attempt < transport_limit && back_off()) continue;
            if (cancelled || out.error->kind == TransportErrorKind::Cancelled)
                return vrn::fail(cancelled_error(url));
            return AsyncResponse(out.status, std::move(out.headers), std::move(out.body),
                                 std::move(out.error));
        }
        if ((is_server_error(out.status) || out.status == 429) && attempt < max_retries) {
            if (back_off()) continue;
            if (cancelled) return vrn::fail(cancelled_error(url));
        }
        return AsyncResponse(out.status, std::move(out.headers), std::move(out.body), std::nullopt);
    }
}

// ---------------------------------------------------------------------------------------
// The blocking form.

vrn::Result<BlockingResponse> BlockingClient::send_get(std::string_view url,
                                                       const std::optional<HeaderMap>& headers,
                                                       const runtime::StopFlag* stop) const {
    const MonotonicInstant start = Clock::now();
    auto timed_out = [&] {
        return timed_out_error(url, timeout ? format_duration(*timeout) : "None");
    };

    if (needs_revocation_step(url, skip_crlite)) {
        Duration budget = kRevocationBudgetWithoutTimeout;
        if (timeout) {
            budget = remaining_budget(start, *timeout);
            if (budget <= Duration::zero()) return vrn::fail(timed_out());
        }
        auto ready = crlite::ensure_crlite_cache_ready_for_get(budget);
        if (!ready)
            return vrn::fail(
                std::move(ready).error().context("Failed to ensure CRLite cache is ready"));
    }
    VRN_TRY_VOID(ensure_network_allowed_in_tests(url));
    VRN_TRY(const unasync::UnasyncExecutor* executor, unasync::shared_executor());
    if (headers) VRN_TRY_VOID(detail::validate_request_headers(*headers));

    const std::uint64_t transport_limit = std::max(
        kBlockingTransportRetries, invocation_settings::get_settings().retry_on_host_error);
    std::uint64_t attempt = 0;
    bool cancelled = false;
    auto back_off = [&]() -> bool {
        ++attempt;
        auto delay = sleep_delay_bounded(attempt, start, timeout);
        if (!delay) return false;
        if (!pause(*delay, stop)) {
            cancelled = true;
            return false;
        }
        return true;
    };

    detail::AttemptRequest request;
    request.url = std::string(url);
    request.headers = headers ? &*headers : nullptr;
    request.stop = stop;
    for (;;) {
        if (stop != nullptr && stop->stop_requested()) return vrn::fail(cancelled_error(url));
        if (timeout) {
            const Duration left = remaining_budget(start, *timeout);
            if (left <= Duration::zero()) return vrn::fail(timed_out());
            request.request_timeout = left;
            request.budget_deadline = start + *timeout;
        }
        VRN_TRY(detail::AttemptOutcome out,
                executor->block_on([&] { return detail::perform_attempt(client, request); }));

        if (out.error && !out.response_started) {
            if (is_transient_error(*out.error) && attempt < transport_limit && back_off()) continue;
            if (cancelled) return vrn::fail(cancelled_error(url));
            return vrn::fail(out.error->to_error().context("Failed to GET {}", url));
        }
        if (out.error) {
            if (is_transient_error(*out.error) && attempt < transport_limit && back_off()) continue;
            if (cancelled || out.error->kind == TransportErrorKind::Cancelled)
                return vrn::fail(cancelled_error(url));
            return BlockingResponse{
                out.status, std::move(out.headers),
                BlockingResponseBody(std::move(out.body), std::move(out.error))};
        }
        if (attempt <= kBlockingStatusRetriesUpTo && is_server_error(out.status)) {
            if (back_off()) continue;
            if (cancelled) return vrn::fail(cancelled_error(url));
        }
        return BlockingResponse{out.status, std::move(out.headers),
                                BlockingResponseBody(std::move(out.body), std::nullopt)};
    }
}

}  // namespace vrn_utilities::https
