// The client pool and libcurl underneath it. A client is a curl share handle (the DNS cache)
// with the settings of its key, and a list of idle easy handles: each attempt takes one, and
// each handle keeps its own open connections between attempts, so connections and handles are
// reused between GETs. The connection cache itself is not in the share: libcurl does not
// support one shared connection cache used by concurrent threads. TLS sessions are kept
// nowhere, so a new connection never resumes one and skips no verification.
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <mutex>

#include "utilities/branding/branding.h"
#include "utilities/https/https_internal.h"
#include "utilities/https/tls_internal.h"
#include "utilities/invocation_settings/invocation_settings.h"

namespace vrn_utilities::https {

namespace {

constexpr long kMaxRedirects = 10;
// Bodies announce their length; reserve up to this much ahead instead of growing in steps.
constexpr curl_off_t kMaxReserve = 64L * 1024 * 1024;
// The most bytes of header and trailer lines one attempt takes, libcurl's own limit on the
// headers it parses.
constexpr std::uint64_t kMaxResponseHeaderBytes = 300 * 1024;

void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_valid_header_value(std::string_view v) {
    return std::none_of(v.begin(), v.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 32 && b != '\t') || b == 127;
    });
}

long millis_rounded_up(Duration d) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<long>(std::clamp<std::int64_t>(ms, 1, LONG_MAX));
}

std::optional<std::string> host_of_url(const char* url) {
    if (url == nullptr) return std::nullopt;
    CURLU* u = curl_url();
    if (u == nullptr) return std::nullopt;
    std::optional<std::string> out;
    char* host = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host != nullptr) {
        out = host;
        curl_free(host);
    }
    curl_url_cleanup(u);
    return out;
}

}  // namespace

struct Client::State {
    ClientPoolKey key;
    TlsClientConfig tls;
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;
    std::mutex idle_mutex;
    std::vector<CURL*> idle;  // easy handles between attempts, each with its connections
    std::atomic<std::uint64_t> sockets_opened{0};

    State(ClientPoolKey k, TlsClientConfig t) : key(std::move(k)), tls(std::move(t)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        for (CURL* h : idle) curl_easy_cleanup(h);
        if (share != nullptr) curl_share_cleanup(share);
    }

    CURL* take_handle() {
        {
            std::lock_guard lock(idle_mutex);
            if (!idle.empty()) {
                CURL* h = idle.back();
                idle.pop_back();
                curl_easy_reset(h);
                return h;
            }
        }
        return curl_easy_init();
    }
    void return_handle(CURL* h) {
        std::lock_guard lock(idle_mutex);
        idle.push_back(h);
    }
};

const ClientPoolKey& Client::key() const { return state_->key; }
const TlsClientConfig& Client::tls_config() const { return state_->tls; }
std::uint64_t Client::connections_opened() const { return state_->sockets_opened.load(); }

namespace {

// libcurl's lock callbacks cannot report a failure. A mutex of ours fails to lock only when it
// is broken; noexcept makes that end the process here instead of unwinding through libcurl.
void share_lock(CURL*, curl_lock_data data, curl_lock_access, void* userptr) noexcept {
    static_cast<Client::State*>(userptr)->share_locks[static_cast<std::size_t>(data)].lock();
}
void share_unlock(CURL*, curl_lock_data data, void* userptr) noexcept {
    static_cast<Client::State*>(userptr)->share_locks[static_cast<std::size_t>(data)].unlock();
}

}  // namespace

vrn::Result<Client> build_http_client(const ClientPoolKey& key) {
    VRN_TRY(auto tls, key.skip_crlite         ? build_tls_client_config_no_crlite()
                      : key.use_bundled_roots ? build_builtin_roots_tls_client_config()
                                              : build_platform_tls_client_config());
    if (!is_valid_header_value(key.user_agent))
        return vrn::fail(vrn::Error("builder error: invalid User-Agent header value")
                             .context("Failed to build HTTP client"));
    global_init_once();
    auto state = std::make_shared<Client::State>(key, std::move(tls));
    state->share = curl_share_init();
    if (state->share == nullptr)
        return vrn::fail(vrn::Error("builder error: cannot create a share handle")
                             .context("Failed to build HTTP client"));
    bool ok = curl_share_setopt(state->share, CURLSHOPT_USERDATA, state.get()) == CURLSHE_OK &&
              curl_share_setopt(state->share, CURLSHOPT_LOCKFUNC, share_lock) == CURLSHE_OK &&
              curl_share_setopt(state->share, CURLSHOPT_UNLOCKFUNC, share_unlock) == CURLSHE_OK;
    ok = ok && curl_share_setopt(state->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
    if (!ok)
        return vrn::fail(vrn::Error("builder error: cannot set up the share handle")
                             .context("Failed to build HTTP client"));
    return Client(std::move(state));
}

vrn::Result<Client> get_or_build_shared_http_client(std::optional<Duration> connect_timeout,
                                                    std::optional<Duration> read_timeout,
                                                    std::optional<std::string> user_agent,
                                                    bool skip_crlite) {
    // CLIENT_POOL. Never destroyed: clients live for the whole process, and closing their
    // connections during exit could run after OpenSSL has cleaned up.
    static auto* pool = new SharedPool<ClientPoolKey, Client>();
    ClientPoolKey key;
    key.use_bundled_roots = trust_rule_uses_bundled_roots();
    key.user_agent = user_agent ? std::move(*user_agent) : branding::user_agent();
    key.connect_timeout = connect_timeout;
    key.read_timeout = read_timeout;
    key.skip_crlite = skip_crlite;
    const ClientPoolKey build_key = key;
    VRN_TRY(auto shared,
            pool->get_or_try_init(std::move(key), [&] { return build_http_client(build_key); }));
    return *shared;
}

vrn::Result<AsyncClient> async_client(const ClientOptions& options) {
    const bool skip = invocation_settings::get_settings().insecure_skip_crlite_check;
    VRN_TRY(auto client,
            get_or_build_shared_http_client(options.connect_timeout, options.read_timeout,
                                            options.user_agent, skip));
    return AsyncClient{options.timeout, std::move(client), skip};
}

// ---------------------------------------------------------------------------------------
// One attempt.

namespace detail {

namespace {

struct TransferState {
    const AttemptRequest* request = nullptr;
    Client::State* client = nullptr;
    CURL* easy = nullptr;
    AttemptOutcome outcome;
    // The header block being received: a redirect's or the final response's.
    HeaderMap block_headers;
    bool block_has_location = false;
    // Bytes of every header and trailer line of this attempt, all blocks together.
    std::uint64_t header_bytes = 0;
    bool cancelled = false;
    // Set by a callback that ended the transfer: what the attempt failed with.
    std::optional<TransportError> failure;
};

bool ieq(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool is_followed_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What a callback caught, as the attempt's failure.
void fail_from_callback(TransferState& st, std::string_view step) noexcept {
    try {
        st.failure =
            TransportError{TransportErrorKind::Other,
                           fmt::format("{}: {}", step, vrn::describe_current_exception()), false};
    } catch (...) {
        // Not even the message fits in memory; the transfer still ends as failed.
        st.failure.emplace();
    }
}

// The end of a header block. 1xx blocks and followed redirects are not the response. The
// status is libcurl's (the proxy's answer to CONNECT never reaches this callback).
void end_header_block(TransferState& st) {
    long status = 0;
    curl_easy_getinfo(st.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || (is_followed_redirect(status) && st.block_has_location)) return;
    st.outcome.response_started = true;
    st.outcome.status = static_cast<std::uint16_t>(status);
    st.outcome.headers = std::move(st.block_headers);
    st.block_headers = {};
    // Bodies announce their length; reserve up to it (within the limit) instead of growing.
    if (auto cl = st.outcome.headers.get("content-length")) {
        char* end = nullptr;
        const long long v = std::strtoll(cl->c_str(), &end, 10);
        if (end != cl->c_str() && v > 0) {
            std::uint64_t reserve = std::min<std::uint64_t>(
                static_cast<std::uint64_t>(v), static_cast<std::uint64_t>(kMaxReserve));
            if (st.request->body_limit) reserve = std::min(reserve, *st.request->body_limit);
            st.outcome.body.reserve(static_cast<size_t>(reserve));
        }
    }
}

size_t on_header(char* data, size_t size, size_t n, void* userp) noexcept {
    auto* st = static_cast<TransferState*>(userp);
    const size_t len = size * n;
    try {
        // libcurl bounds the header blocks it parses but hands on trailers after a chunked
        // body without counting them, as many as the server sends: every line counts here.
        st->header_bytes += len;
        if (st->header_bytes > kMaxResponseHeaderBytes) {
            st->failure = TransportError{
                TransportErrorKind::HeaderLimit,
                fmt::format("Response headers exceed {} bytes", kMaxResponseHeaderBytes), false};
            return 0;
        }
        // What follows the final response's headers are trailers: counted, not kept.
        if (st->outcome.response_started) return len;
        std::string_view line(data, len);
        if (line.starts_with("HTTP/")) {
            st->block_headers.entries.clear();
            st->block_has_location = false;
            return len;
        }
        if (trim(line).empty()) {
            end_header_block(*st);
            return len;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return len;
        std::string name(trim(line.substr(0, colon)));
        std::string value(trim(line.substr(colon + 1)));
        if (ieq(name, "location")) st->block_has_location = true;
        st->block_headers.entries.emplace_back(std::move(name), std::move(value));
        return len;
    } catch (...) {
        fail_from_callback(*st, "Cannot keep the response headers");
        return 0;
    }
}

// Makes room for `needed` bytes of a body that may not pass `limit`. Capacity doubles as
// usual, but never past the limit, and jumps to the limit once doubling would pass half of it:
// a move then copies at most half the limit, so a body at its limit needs about the limit in
// memory, not the limit plus the doubled buffer a plain vector would reach for.
void grow_within_limit(Bytes& body, std::size_t needed, std::uint64_t limit) {
    if (needed <= body.capacity()) return;
    std::uint64_t next = std::max<std::uint64_t>(needed, std::uint64_t{body.capacity()} * 2);
    if (next > limit / 2) next = std::max<std::uint64_t>(limit, needed);
    body.reserve(static_cast<std::size_t>(next));
}

size_t on_body(char* data, size_t size, size_t n, void* userp) noexcept {
    auto* st = static_cast<TransferState*>(userp);
    const size_t len = size * n;
    try {
        Bytes& body = st->outcome.body;
        const auto* p = reinterpret_cast<const std::uint8_t*>(data);
        std::size_t keep = len;
        if (const auto& limit = st->request->body_limit;
            limit && (body.size() > *limit || len > *limit - body.size())) {
            if (!st->request->count_past_limit) {
                st->failure =
                    TransportError{TransportErrorKind::BodyLimit,
                                   fmt::format("Response body exceeds {} bytes", *limit), false};
                return 0;
            }
            keep = static_cast<std::size_t>(*limit - std::min<std::uint64_t>(*limit, body.size()));
        }
        if (const auto& limit = st->request->body_limit)
            grow_within_limit(body, body.size() + keep, *limit);
        body.insert(body.end(), p, p + keep);
        st->outcome.received += len;
        return len;
    } catch (...) {
        fail_from_callback(*st, "Cannot keep the response body");
        return 0;
    }
}

int on_progress(void* userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    auto* st = static_cast<TransferState*>(userp);
    if (st->request->stop != nullptr && st->request->stop->stop_requested()) {
        st->cancelled = true;
        return 1;
    }
    return 0;
}

int on_sockopt(void* userp, curl_socket_t, curlsocktype purpose) noexcept {
    if (purpose == CURLSOCKTYPE_IPCXN) static_cast<TransferState*>(userp)->client->sockets_opened++;
    return CURL_SOCKOPT_OK;
}

CURLcode on_ssl_ctx(CURL* easy, void* ssl_ctx, void* userp) noexcept {
    auto* st = static_cast<TransferState*>(userp);
    try {
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        auto host = host_of_url(effective);
        if (!host || !apply_tls_config(ssl_ctx, st->client->tls, *host))
            return CURLE_SSL_CERTPROBLEM;
        return CURLE_OK;
    } catch (...) {
        fail_from_callback(*st, "Cannot set up TLS for the connection");
        return CURLE_SSL_CERTPROBLEM;
    }
}

TransportErrorKind classify(CURLcode code, bool response_started) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return TransportErrorKind::Timeout;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
            return TransportErrorKind::Connect;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return response_started ? TransportErrorKind::Body : TransportErrorKind::Other;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return TransportErrorKind::Certificate;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return TransportErrorKind::InvalidUrl;
        case CURLE_TOO_MANY_REDIRECTS:
            return TransportErrorKind::Redirect;
        case CURLE_BAD_CONTENT_ENCODING:
            return TransportErrorKind::Decode;
        case CURLE_ABORTED_BY_CALLBACK:
            return TransportErrorKind::Cancelled;
        default:
            return TransportErrorKind::Other;
    }
}

// Whether the proxy answered the tunnel request with a status other than success. libcurl
// keeps that answer apart from the origin's response.
bool proxy_refused_tunnel(CURL* h) {
    long connect_code = 0;
    curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connect_code);
    return connect_code != 0 && (connect_code < 200 || connect_code > 299);
}

// Parses the URL the way the transfer will; only http and https are sent.
std::optional<TransportError> check_url(const std::string& url) {
    CURLU* u = curl_url();
    if (u == nullptr) return TransportError{TransportErrorKind::Other, "out of memory", false};
    std::optional<TransportError> err;
    const CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
    if (rc != CURLUE_OK) {
        err = TransportError{TransportErrorKind::InvalidUrl,
                             std::string("builder error: invalid URL: ") + curl_url_strerror(rc),
                             false};
    } else {
        char* scheme = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme != nullptr) {
            const std::string_view s(scheme);
            if (s != "http" && s != "https")
                err = TransportError{TransportErrorKind::InvalidUrl,
                                     "builder error: URL scheme is not allowed", false};
            curl_free(scheme);
        }
    }
    curl_url_cleanup(u);
    return err;
}

struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

vrn::Status validate_request_headers(const HeaderMap& headers) {
    for (const auto& [name, value] : headers.entries) {
        const bool bad_name = name.empty() || std::any_of(name.begin(), name.end(), [](char c) {
                                  const auto b = static_cast<unsigned char>(c);
                                  return b <= 32 || b == 127 || c == ':';
                              });
        if (bad_name) return vrn::failf("Invalid HTTP request header name {:?}", name);
        if (!is_valid_header_value(value))
            return vrn::failf("Invalid value for HTTP request header {}", name);
    }
    return vrn::ok();
}

AttemptOutcome perform_attempt(const Client& client, const AttemptRequest& request) {
    if (auto bad = check_url(request.url)) {
        AttemptOutcome out;
        out.error = std::move(*bad);
        return out;
    }
    Client::State& cs = *client.state();
    CURL* h = cs.take_handle();
    if (h == nullptr) {
        AttemptOutcome out;
        out.error =
            TransportError{TransportErrorKind::Other, "cannot create a transfer handle", false};
        return out;
    }
    TransferState st;
    st.request = &request;
    st.client = &cs;
    st.easy = h;
    std::array<char, CURL_ERROR_SIZE> errbuf{};

    std::unique_ptr<curl_slist, SlistFree> header_list;
    if (request.headers != nullptr) {
        for (const auto& [name, value] : request.headers->entries) {
            // "Name;" sends a header with an empty value; "Name: " would remove it.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            curl_slist* next = curl_slist_append(header_list.get(), line.c_str());
            if (next == nullptr) break;
            (void)header_list.release();
            header_list.reset(next);
        }
    }

    curl_easy_setopt(h, CURLOPT_SHARE, cs.share);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A request made over TLS stays on TLS: a redirect to plain HTTP would let anyone on the
    // path answer in the server's name. Plain requests may move up to https.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR,
                     is_https_url(request.url) ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_SSL_ENABLE_ALPN, 0L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                         static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // A resumed session would skip the certificate verification, the revocation check with it.
    curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    // The root store comes from our TLS configuration, not from libcurl's default bundle.
    curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, on_ssl_ctx);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &st);
    curl_easy_setopt(h, CURLOPT_USERAGENT, cs.key.user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, br");
    // The proxy's answer to CONNECT is not the response: its headers stay out of ours.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (cs.key.connect_timeout)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, millis_rounded_up(*cs.key.connect_timeout));
    if (cs.key.read_timeout) {
        // No byte for this long, while waiting for the response or reading it, ends the attempt.
        const auto secs = std::chrono::ceil<std::chrono::seconds>(*cs.key.read_timeout).count();
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(std::clamp<std::int64_t>(secs, 1, LONG_MAX)));
    }
    if (header_list) curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &st);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &st);
    curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, on_sockopt);
    curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, &st);
    if (request.stop != nullptr) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &st);
    }
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf.data());
    // What is left of the GET's budget, read as late as possible.
    if (request.deadline != nullptr) {
        if (const auto left = request.deadline->remaining())
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, millis_rounded_up(*left));
    }

    const CURLcode rc = curl_easy_perform(h);
    long last_code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &last_code);
    const bool proxy_refused = rc != CURLE_OK && proxy_refused_tunnel(h);
    // Nothing of this attempt may point into our stack once the handle is idle.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    cs.return_handle(h);

    AttemptOutcome out = std::move(st.outcome);
    if (rc == CURLE_OK) {
        if (!out.response_started) {
            out.response_started = true;
            out.status = static_cast<std::uint16_t>(last_code);
        }
        return out;
    }
    if (st.failure) {
        out.error = std::move(st.failure);
        return out;
    }
    TransportError err;
    err.kind = st.cancelled    ? TransportErrorKind::Cancelled
               : proxy_refused ? TransportErrorKind::ProxyRefused
                               : classify(rc, out.response_started);
    err.message =
        errbuf[0] != '\0' ? std::string(errbuf.data()) : std::string(curl_easy_strerror(rc));
    if (err.kind == TransportErrorKind::Cancelled) err.message = "request cancelled";
    if (err.kind == TransportErrorKind::Timeout && request.deadline != nullptr &&
        request.deadline->is_spent())
        err.budget_spent = true;
    out.error = std::move(err);
    return out;
}

}  // namespace detail
}  // namespace vrn_utilities::https
