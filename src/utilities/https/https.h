// The program's HTTPS client: one process-wide pool of clients keyed by user agent, time-outs,
// trust source and revocation setting; the TLS trust rule (compiled-in roots or the system
// store); and GET with an overall time budget, retries and jittered back-off, in a form for
// callers that may be cancelled and a blocking form that runs its attempts on the background
// executor. It does not judge response statuses for the caller, and keeps no state per GET.
//
// Transport: libcurl with OpenSSL, HTTP/1.1 only (no ALPN), TLS 1.2 and 1.3, redirects
// followed (at most 10, http and https only), gzip and Brotli bodies decoded. Proxies come from
// the environment as libcurl reads it at each new connection: `http_proxy` (lower case only)
// for http URLs, `https_proxy` or `HTTPS_PROXY` for https URLs, `all_proxy` or `ALL_PROXY` for
// both, and `no_proxy` or `NO_PROXY` (comma-separated host names, domains, addresses or "*")
// for hosts that are reached directly. An https:// proxy is trusted like a server: its
// certificate must chain to the client's roots and name the proxy's host (a proxy named by
// address is checked against the URL's host instead, and so is refused).
//
// Trust: the system store stands in for the Windows certificate store as OpenSSL's default
// verify paths, which honour SSL_CERT_FILE and SSL_CERT_DIR (read when a client is built).
// OpenSSL checks the chain, validity and host name; only then does the revocation hook of
// crlite/ judge the server certificate, for clients that check revocation. A connection that
// resumes a TLS session is not verified again: libcurl offers a session only to the host name
// and port it was made with, within one client, and its certificate passed these checks when
// the session was made.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utilities/error/error.h"
#include "utilities/runtime/runtime.h"

namespace vrn_utilities::https {

using Duration = std::chrono::nanoseconds;
using MonotonicInstant = std::chrono::steady_clock::time_point;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------
// Options, keys and the pool.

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

// One entry of the client pool; equal keys share one client and its connections.
struct ClientPoolKey {
    std::string user_agent;  // the bytes of the User-Agent header
    std::optional<Duration> connect_timeout;
    std::optional<Duration> read_timeout;
    bool use_bundled_roots = false;  // compiled-in roots; false: the system store
    bool skip_crlite = false;        // no revocation check in the TLS configuration

    auto operator<=>(const ClientPoolKey&) const = default;
};

// A lazily filled map from keys to shared values behind one mutex. Entries are never removed.
// Values are built outside the lock, so racing builds of one key may both run; the value
// stored first wins and every caller gets it. Should anything throw while the lock is held,
// the pool is broken from then on: every request builds a fresh value that is not stored.
template <typename K, typename V>
class SharedPool {
  public:
    template <typename Build>
    vrn::Result<std::shared_ptr<V>> get_or_try_init(K key, Build&& build) {
        {
            std::lock_guard lock(mutex_);
            if (!broken_) {
                auto found = locked([&] { return map_.find(key); });
                if (found != map_.end()) return found->second;
            }
        }
        vrn::Result<V> built = std::forward<Build>(build)();
        if (!built) return std::unexpected(std::move(built).error());
        auto value = std::make_shared<V>(std::move(*built));
        std::lock_guard lock(mutex_);
        if (broken_) return value;
        return locked(
            [&] { return map_.try_emplace(std::move(key), std::move(value)).first->second; });
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return map_.size();
    }
    bool is_broken() const {
        std::lock_guard lock(mutex_);
        return broken_;
    }

  private:
    // Runs `f` with the lock held; a throw marks the pool broken on its way out.
    template <typename F>
    auto locked(F&& f) -> decltype(f()) {
        try {
            return f();
        } catch (...) {
            broken_ = true;
            throw;
        }
    }

    mutable std::mutex mutex_;
    std::map<K, std::shared_ptr<V>> map_;
    bool broken_ = false;
};

// ---------------------------------------------------------------------------------------
// TLS configurations and the trust rule.

// What the connections of one client trust and check: a root store (shared by every
// connection of the client) and whether the revocation hook runs after OpenSSL's checks.
// TLS 1.3 and 1.2 only, no client certificate, no application protocols.
class TlsClientConfig {
  public:
    struct Store;
    TlsClientConfig(std::shared_ptr<Store> store, bool checks_revocation, bool bundled_roots)
        : store_(std::move(store)),
          checks_revocation_(checks_revocation),
          bundled_roots_(bundled_roots) {}

    const std::shared_ptr<Store>& store() const { return store_; }
    bool checks_revocation() const { return checks_revocation_; }
    bool uses_bundled_roots() const { return bundled_roots_; }

  private:
    std::shared_ptr<Store> store_;
    bool checks_revocation_;
    bool bundled_roots_;
};

// The trust rule: the run's --use-bundled-tls-validator / --use-system-tls-validator choice,
// else the settings key use_os_ca_certificates (absent, true or an unreadable settings file:
// the system store; false: the compiled-in roots). True for the compiled-in roots.
bool trust_rule_uses_bundled_roots();

// Compiled-in roots, with the revocation check.
vrn::Result<TlsClientConfig> build_builtin_roots_tls_client_config();
// The system store, with the revocation check. Does not fail.
vrn::Result<TlsClientConfig> build_platform_tls_client_config();
// The trust rule's choice, without the revocation check.
vrn::Result<TlsClientConfig> build_tls_client_config_no_crlite();

// The number of certificates in the compiled-in table that parse.
std::size_t builtin_root_certificate_count();

// ---------------------------------------------------------------------------------------
// Clients.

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

// Builds a client outside the pool: "Failed to build HTTP client" when the user agent is not a
// valid header value or libcurl cannot be set up; a TLS configuration error unchanged.
vrn::Result<Client> build_http_client(const ClientPoolKey& key);

// ---------------------------------------------------------------------------------------
// Transport errors and responses.

// Why one attempt failed.
enum class TransportErrorKind : std::uint8_t {
    Timeout,      // connect, read or request time-out
    Connect,      // resolving, connecting or the TLS handshake failed (not the certificate)
    Body,         // the connection failed while the body was read (cut short, reset)
    Certificate,  // the server certificate was refused: chain, validity, host name, revocation
    InvalidUrl,
    Redirect,   // too many redirects
    Decode,     // the gzip or Brotli body does not decode
    Cancelled,  // the caller's stop flag was set
    Other,
};

struct TransportError {
    TransportErrorKind kind = TransportErrorKind::Other;
    std::string message;
    // True for the request time-out that the GET's own budget set.
    bool budget_spent = false;

    vrn::Error to_error() const;
};

// Whether retrying may help: time-outs, connection failures and failures while a body is read.
bool is_transient_error(const TransportError& e);

// Response headers in the order received; names as sent.
struct HeaderMap {
    std::vector<std::pair<std::string, std::string>> entries;

    // The first value of that header (ASCII case-insensitive name).
    std::optional<std::string> get(std::string_view name) const;
};

// The response of the successful attempt. The body was read with the attempt; a body that
// failed after the status and headers arrived keeps that failure for bytes().
class AsyncResponse {
  public:
    AsyncResponse(std::uint16_t status, HeaderMap headers, Bytes body,
                  std::optional<TransportError> body_error)
        : status_(status),
          headers_(std::move(headers)),
          body_(std::move(body)),
          body_error_(std::move(body_error)) {}

    std::uint16_t status() const { return status_; }
    const HeaderMap& headers() const { return headers_; }

    // The whole body, or "Failed to read HTTP response body" over the transport error.
    vrn::Result<Bytes> bytes() &&;

  private:
    std::uint16_t status_;
    HeaderMap headers_;
    Bytes body_;
    std::optional<TransportError> body_error_;
};

// ---------------------------------------------------------------------------------------
// GET with budget, retries and back-off.

// The asynchronous form: runs on the caller's thread (a runtime job), so other jobs go on;
// the revocation step runs on a blocking task with the caller's test context; pauses wake at
// once when the stop flag is set, and a stop also aborts a running transfer.
struct AsyncClient {
    std::optional<Duration> timeout;  // overall budget of each GET; absent: unbounded
    Client client;
    bool skip_crlite = false;

    // Returns the response of any status that is not retried or whose retries are used up.
    // Retried: 500 to 599 and 429 while fewer than `max_retries` retries were made; transient
    // transport errors up to the larger of `max_retries` and retry_on_host_error. Errors:
    // "Request to {url} timed out after Some({timeout})", "Failed to ensure CRLite cache is
    // ready", "CRLite ready check task panicked", the test-mode refusal, "Failed to GET {url}"
    // over the transport error (ErrorKind::Cancelled when `stop` ended it).
    vrn::Result<AsyncResponse> get_with_backoff(std::string_view url, std::uint64_t max_retries,
                                                const runtime::StopFlag* stop = nullptr) const;

    // The revocation step: the cache refresh within `budget`, on a blocking task.
    vrn::Status ensure_crlite_ready(Duration budget) const;
};

// `ClientOptions` to a client handle; the revocation check follows --insecure-skip-crlite-check.
vrn::Result<AsyncClient> async_client(const ClientOptions& options);

// The body of a blocking response: unread (kept from the attempt) or consumed.
class BlockingResponseBody {
  public:
    BlockingResponseBody() = default;  // consumed
    BlockingResponseBody(Bytes bytes, std::optional<TransportError> error)
        : unread_(true), bytes_(std::move(bytes)), error_(std::move(error)) {}

    bool is_consumed() const { return !unread_; }

  private:
    friend struct BlockingResponse;
    bool unread_ = false;
    Bytes bytes_;
    std::optional<TransportError> error_;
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
                                           const runtime::StopFlag* stop = nullptr) const;
};

// The back-off pause before retry number `attempt`: 500 ms doubled per attempt up to 2^6
// (attempts 0 and 1 both give the base), plus 0 to 99 ms of jitter, at most 10 s, and never
// longer than what is left of `budget` since `start`; none when nothing is left.
std::optional<Duration> sleep_delay_bounded(std::uint64_t attempt, MonotonicInstant start,
                                            std::optional<Duration> budget);

// In test mode: "Real HTTP requests are forbidden in tests; inject a mock HTTP client for {url}".
vrn::Status ensure_network_allowed_in_tests(std::string_view url);

// Whether a GET of `url` waits for the revocation cache first: the client checks revocation and
// the URL starts with "https://" in any letter case.
bool needs_revocation_step(std::string_view url, bool skip_crlite);

// A duration in the largest of s, ms, µs and ns that keeps it at least 1, with only the
// fraction digits needed: "30s", "1.5s", "250ms", "0ns".
std::string format_duration(Duration d);
// The optional form of the same: "Some(30s)" or "None".
std::string format_optional_duration(std::optional<Duration> d);

}  // namespace vrn_utilities::https
