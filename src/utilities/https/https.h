// The program's HTTPS client: pooled clients keyed by user agent, time-outs, trust source and
// revocation setting, and GET with an overall time budget, retries and jittered back-off, in a
// form for callers that may be cancelled and a blocking form that runs its attempts on the
// background executor. It does not judge response statuses for the caller, and keeps no state
// per GET. The pool, the trust rule, transport errors and test hooks are in https_internal.h.
//
// Transport: libcurl with OpenSSL, HTTP/1.1 only (no ALPN), TLS 1.2 and 1.3, redirects
// followed (at most 10; from an https URL to https only, from an http URL to http or https;
// a redirect elsewhere fails the GET without a retry), gzip and Brotli bodies decoded. The
// header and trailer lines of one attempt may take 300 KiB together: more ends the attempt,
// without a retry, with "Response headers exceed 307200 bytes" (under "Failed to GET {url}",
// or under "Failed to read HTTP response body" when trailers pass it). Proxies come from
// the environment as libcurl reads it at each new connection: `http_proxy` (lower case only)
// for http URLs, `https_proxy` or `HTTPS_PROXY` for https URLs, `all_proxy` or `ALL_PROXY` for
// both, and `no_proxy` or `NO_PROXY` (comma-separated host names, domains, addresses or "*")
// for hosts that are reached directly. An https:// proxy is trusted like a server: its
// certificate must chain to the client's roots and name the proxy's host (a proxy named by
// address is checked against the URL's host instead, and so is refused). A proxy that answers
// CONNECT with a status of its own fails the GET at once; the status a caller sees is always
// the origin server's.
//
// Trust: the system store is the Windows ROOT store (the roots a user added included), and
// on Linux OpenSSL's default verify paths, which honour SSL_CERT_FILE and SSL_CERT_DIR; it is
// read when a client is built.
// OpenSSL checks the chain, validity and host name; only then does the revocation check of
// crlite/ judge the server certificate, for clients that check revocation. TLS sessions are
// never resumed, so every handshake runs the whole verification.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "utilities/runtime/runtime.h"

namespace vrn_utilities::https {

using Duration = std::chrono::nanoseconds;
using MonotonicInstant = std::chrono::steady_clock::time_point;
using Bytes = std::vector<std::uint8_t>;

// When a time budget ends, on the monotonic clock, with the whole budget it was made from
// (which the time-out messages print). One deadline is made when a GET starts and is handed on
// to every step that spends the budget: the revocation step, each attempt's transfer and the
// back-off pauses. A default-made deadline has no end.
class Deadline {
  public:
    Deadline() = default;
    // `budget` after `start`; an end past the clock's range is its last point.
    Deadline(MonotonicInstant start, Duration budget);
    // `budget` from now (the module's clock); none gives a deadline without end.
    static Deadline in(std::optional<Duration> budget);

    bool is_bounded() const { return budget_.has_value(); }
    const std::optional<Duration>& budget() const { return budget_; }
    // What is left now, never more than the whole budget (a clock that reads before the start
    // counts as no time spent); zero or less once spent; none without end.
    std::optional<Duration> remaining() const;
    bool is_spent() const;

  private:
    MonotonicInstant end_{};
    std::optional<Duration> budget_;
};

// What a caller asks for.
struct ClientOptions {
    std::optional<std::string> user_agent;    // absent: branding::user_agent()
    std::optional<Duration> connect_timeout;  // establishing a connection (TCP and TLS)
    // Each single read, not the whole transfer: an attempt ends when nothing arrives for
    // about this long (libcurl's low-speed check: whole seconds, rounded up, measured over
    // its few-second speed window) while waiting for the response or reading its body.
    std::optional<Duration> read_timeout;
    std::optional<Duration> timeout;  // overall budget of one GET; not part of the client
};

struct ClientPoolKey;   // https_internal.h
class TlsClientConfig;  // https_internal.h

// A handle to one pooled client. Copies share its connections, TLS configuration and
// settings; any thread may use it, also several at once.
class Client {
  public:
    struct State;
    explicit Client(std::shared_ptr<State> state) : state_(std::move(state)) {}

    const ClientPoolKey& key() const;
    const TlsClientConfig& tls_config() const;
    // True when both handles refer to the same client (and so to one connection pool).
    bool shares_connections_with(const Client& other) const { return state_ == other.state_; }
    // Connections this client opened so far (for tests and diagnostics).
    std::uint64_t connections_opened() const;

    const std::shared_ptr<State>& state() const { return state_; }

  private:
    std::shared_ptr<State> state_;
};

// The pooled client for these settings and the trust rule's current choice, built on the first
// request for that combination. Errors of the build are returned unchanged.
vrn::Result<Client> get_or_build_shared_http_client(std::optional<Duration> connect_timeout,
                                                    std::optional<Duration> read_timeout,
                                                    std::optional<std::string> user_agent,
                                                    bool skip_crlite);

// Response headers in the order received; names as sent.
struct HeaderMap {
    std::vector<std::pair<std::string, std::string>> entries;

    // The first value of that header (ASCII case-insensitive name).
    std::optional<std::string> get(std::string_view name) const;
};

// How one GET runs, beyond what its client says. Every field may be left out:
//     client.get_with_backoff(url, 10, {.body_limit = chunk_length, .stop = &stop});
struct RequestOptions {
    // The most body bytes (after gzip or Brotli decoding) an attempt takes. A longer body
    // ends the attempt at once, without a retry, and reading the body then fails with
    // "Failed to read HTTP response body" over "Response body exceeds {limit} bytes".
    std::optional<std::uint64_t> body_limit = std::nullopt;
    // With a limit: keep its first bytes and only count the rest, instead of failing; the
    // response's received_bytes() then tells the body's true length.
    bool count_past_limit = false;
    // The GET's deadline when the caller already holds one; it replaces the client's
    // `timeout`. The time-out messages print its whole budget.
    std::optional<Deadline> deadline = std::nullopt;
    // A stop ends back-off pauses at once and aborts a running transfer.
    const runtime::StopFlag* stop = nullptr;
};

// The response of the successful attempt. The body was read with the attempt; a body that
// failed after the status and headers arrived keeps that failure for bytes().
class AsyncResponse {
  public:
    AsyncResponse(std::uint16_t status, HeaderMap headers, Bytes body,
                  std::optional<vrn::Error> body_error, std::uint64_t received_bytes = 0)
        : status_(status),
          headers_(std::move(headers)),
          body_(std::move(body)),
          body_error_(std::move(body_error)),
          received_bytes_(std::max<std::uint64_t>(received_bytes, body_.size())) {}

    std::uint16_t status() const { return status_; }
    const HeaderMap& headers() const { return headers_; }
    // How many body bytes arrived, also those counted past a limit and not kept.
    std::uint64_t received_bytes() const { return received_bytes_; }

    // The whole body, or "Failed to read HTTP response body" over why it could not be read.
    vrn::Result<Bytes> bytes() &&;

  private:
    std::uint16_t status_;
    HeaderMap headers_;
    Bytes body_;
    std::optional<vrn::Error> body_error_;
    std::uint64_t received_bytes_;
};

// The asynchronous form: runs on the caller's thread (a runtime job), so other jobs go on;
// the revocation step runs on a blocking task with the caller's test context.
struct AsyncClient {
    std::optional<Duration> timeout;  // overall budget of each GET; absent: unbounded
    Client client;
    bool skip_crlite = false;

    // Returns the response of any status that is not retried or whose retries are used up.
    // Retried: 500 to 599 and 429 while fewer than `max_retries` retries were made; transient
    // transport errors up to the larger of `max_retries` and retry_on_host_error. Errors:
    // "Request to {url} timed out after Some({timeout})", "Failed to ensure CRLite cache is
    // ready", "CRLite ready check task panicked", the test-mode refusal, "Failed to GET {url}"
    // over the transport error (ErrorKind::Cancelled when the stop flag ended it).
    vrn::Result<AsyncResponse> get_with_backoff(std::string_view url, std::uint64_t max_retries,
                                                const RequestOptions& options = {}) const;

    // The revocation step: the cache refresh by `deadline`, on a blocking task.
    vrn::Status ensure_crlite_ready(const Deadline& deadline) const;
};

// `ClientOptions` to a client handle; the revocation check follows --insecure-skip-crlite-check.
vrn::Result<AsyncClient> async_client(const ClientOptions& options);

// The body of a blocking response: unread (kept from the attempt) or consumed.
class BlockingResponseBody {
  public:
    BlockingResponseBody() = default;  // consumed
    BlockingResponseBody(Bytes bytes, std::optional<vrn::Error> error)
        : unread_(true), bytes_(std::move(bytes)), error_(std::move(error)) {}

    bool is_consumed() const { return !unread_; }

  private:
    friend struct BlockingResponse;
    bool unread_ = false;
    Bytes bytes_;
    std::optional<vrn::Error> error_;
};

struct BlockingResponse {
    std::uint16_t status = 0;
    HeaderMap headers;
    BlockingResponseBody body;

    // Consumes the body and decodes it: a byte-order mark (UTF-8, UTF-16) first, else the
    // Content-Type charset, else UTF-8; malformed sequences become U+FFFD. A consumed body
    // gives "". Read failure: "Failed to read HTTP response body as text".
    vrn::Result<std::string> text();
    // Consumes the body. Read failure: "Failed to read HTTP response body". Consumed: empty.
    vrn::Result<Bytes> bytes();
};

// The blocking form: blocks the calling thread for the whole GET; each attempt runs on the
// background executor. Retries 500 to 599 while at most 2 retries were made, transient
// transport errors up to the larger of 3 and retry_on_host_error. Time-outs print the budget
// as "{timeout}" ("30s").
struct BlockingClient {
    std::optional<Duration> timeout;
    Client client;
    bool skip_crlite = false;

    // `headers` are set on every attempt's request, replacing headers of the same name; a name
    // or value with a line break or NUL is refused before anything is sent.
    vrn::Result<BlockingResponse> send_get(std::string_view url,
                                           const std::optional<HeaderMap>& headers = std::nullopt,
                                           const RequestOptions& options = {}) const;
};

}  // namespace vrn_utilities::https
