// Inside the HTTPS client, for its own sources, the CRLite refresh beside it and tests: the pool
// and its key, TLS configurations and the trust rule, transport errors, the budget and back-off
// arithmetic, one attempt on libcurl, and the clock that tests replace.
#pragma once

#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "utilities/https/https.h"

namespace vrn_utilities::https {

// ---------------------------------------------------------------------------------------
// The pool.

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

// Builds a client outside the pool: "Failed to build HTTP client" when the user agent is not a
// valid header value or libcurl cannot be set up; a TLS configuration error unchanged.
vrn::Result<Client> build_http_client(const ClientPoolKey& key);

// ---------------------------------------------------------------------------------------
// TLS configurations and the trust rule.

// What the connections of one client trust and check: a root store (shared by every
// connection of the client) and whether the revocation check runs after OpenSSL's checks.
// TLS 1.3 and 1.2 only, no client certificate, no application protocols, no resumed sessions.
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
// Transport errors.

// Why one attempt failed.
enum class TransportErrorKind : std::uint8_t {
    Timeout,       // connect, read or request time-out
    Connect,       // resolving, connecting or the TLS handshake failed (not the certificate)
    Body,          // the connection failed while the body was read (cut short, reset)
    Certificate,   // the server certificate was refused: chain, validity, host name, revocation
    ProxyRefused,  // the proxy answered CONNECT with a status of its own
    BodyLimit,     // the body is longer than the caller's limit
    HeaderLimit,   // header and trailer lines together pass the limit of one response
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

// ---------------------------------------------------------------------------------------
// Budget, back-off, guards and texts.

// The back-off pause before retry number `attempt`: 500 ms doubled per attempt up to 2^6
// (attempts 0 and 1 both give the base), plus 0 to 99 ms of jitter, at most 10 s, and never
// longer than what is left before `deadline`; none when nothing is left.
std::optional<Duration> sleep_delay_bounded(std::uint64_t attempt, const Deadline& deadline);

// In test mode: "Real HTTP requests are forbidden in tests; inject a mock HTTP client for {url}".
vrn::Status ensure_network_allowed_in_tests(std::string_view url);

// Whether `url` starts with "https://" in any letter case.
bool is_https_url(std::string_view url);

// Whether a GET of `url` waits for the revocation cache first: the client checks revocation and
// the URL starts with "https://" in any letter case.
bool needs_revocation_step(std::string_view url, bool skip_crlite);

// A duration in the largest of s, ms, µs and ns that keeps it at least 1, with only the
// fraction digits needed: "30s", "1.5s", "250ms", "0ns".
std::string format_duration(Duration d);
// The optional form of the same: "Some(30s)" or "None".
std::string format_optional_duration(std::optional<Duration> d);

// The monotonic clock of every deadline, also those of the CRLite refresh. Tests replace it;
// an empty function restores the real clock.
MonotonicInstant steady_now();
void set_steady_clock_for_testing(std::function<MonotonicInstant()> clock);

// ---------------------------------------------------------------------------------------
// One attempt.

namespace detail {

struct AttemptRequest {
    std::string url;
    // The GET's deadline: what is left of it when the transfer starts is its time-out, and a
    // time-out once it has passed is the budget's.
    const Deadline* deadline = nullptr;
    std::optional<std::uint64_t> body_limit;
    bool count_past_limit = false;
    const HeaderMap* headers = nullptr;
    const runtime::StopFlag* stop = nullptr;
};

// What one attempt produced. `error` without `response_started`: the attempt failed before a
// final status and headers arrived. `error` with it: the body failed afterwards.
struct AttemptOutcome {
    bool response_started = false;
    std::uint16_t status = 0;
    HeaderMap headers;
    Bytes body;
    std::uint64_t received = 0;  // body bytes that arrived, kept or only counted
    std::optional<TransportError> error;
};

// Sends one GET on the client's shared connections and reads the whole response. Nothing
// thrown inside libcurl's callbacks leaves them: it becomes the attempt's error.
AttemptOutcome perform_attempt(const Client& client, const AttemptRequest& request);

// Refuses header names and values that would change the request's framing.
vrn::Status validate_request_headers(const HeaderMap& headers);

}  // namespace detail
}  // namespace vrn_utilities::https
