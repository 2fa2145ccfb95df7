// Real transfers through the HTTPS client against local servers (tests/support/): trust,
// certificate failures, status retries, budgets, cut bodies, proxies and connection reuse.
// This program runs outside test mode (its CTest entry sets no test variables, and main
// clears them), since test mode refuses real requests. Only loopback addresses are used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "platform/folders/process.h"
#include "support/outside_test_mode.h"
#include "support/servers.h"
#include "utilities/https/https_internal.h"
#include "utilities/invocation_settings/invocation_settings.h"
#include "utilities/testing/testing.h"

namespace {

namespace https = vrn_utilities::https;
namespace inv = vrn_utilities::invocation_settings;
namespace ts = vrn_test_support;
using namespace std::chrono_literals;
using nlohmann::json;

// The parent directories come first, since an output stream does not create them. The temporary
// stream is destroyed at the end of its statement, which flushes and closes the file, so a server
// started later reads whole contents. Binary mode keeps the random bytes of big.bin as they are.
void write_file(const ts::fs::path& p, const std::string& data) {
    ts::fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

// Bodies arrive as byte vectors while the expected data are strings. Building from the iterator
// pair keeps zero bytes, which big.bin may hold.
std::string as_string(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// ThreadsShareOneClient asks for files 0 to 399, so this must stay at 400 or more.
// OneClientReusesItsConnections fetches the whole set twice.
constexpr int kSmallFiles = 2000;

// Shared by every test: a trusted CA with good, expired and wrong-host leaves, an untrusted
// CA, a release tree, and one server per certificate.
struct World {
    // Declared first and so destroyed last: members go in reverse order, so the servers are gone
    // before the directory that holds their tree and certificates.
    ts::TempDir dir{"vrn-https-transfer-"};
    ts::TestCa ca;
    ts::TestCa other_ca;
    ts::fs::path root;
    std::string big;  // /big.bin
    // The first four differ only in the leaf they present and serve the same tree. The last one
    // speaks HTTP without TLS.
    std::unique_ptr<ts::ReleaseServer> server, expired, wrong_host, untrusted, plain;

    World() {
        // Both authorities are made before a leaf is issued, and both get their own subdirectory
        // so that their files do not mix.
        ca = ts::TestCa::make(dir.path() / "ca");
        other_ca = ts::TestCa::make(dir.path() / "other-ca", "VRN Other");
        auto expired_leaf = ca.issue("expired", {"--expired"});
        auto wrong_leaf = ca.issue("wrong", {"--hosts", "DNS:wrong.example"});
        root = dir.path() / "root";
        // The fixed seed gives the same 307200 bytes on every run, because the standard defines
        // this generator's output. The cast keeps the low eight bits of each number.
        std::mt19937 rng(5);
        big.resize(300 * 1024);
        for (auto& c : big) c = static_cast<char>(rng());
        write_file(root / "big.bin", big);
        write_file(root / "text.txt", "hello\n");
        // Each file's content names its index, so a response handed to the wrong request shows up
        // as a wrong body, not just as a wrong count.
        for (int i = 0; i < kSmallFiles; ++i)
            write_file(root / "small" / (std::to_string(i) + ".bin"),
                       "file " + std::to_string(i) + "\n");
        // Captures by reference because it reads the member root, which has to be set and filled
        // by the time this is called.
        auto start = [&](const ts::TestCa::Leaf& leaf) {
            return std::make_unique<ts::ReleaseServer>(
                ts::ReleaseServerOptions{root, leaf.chain, leaf.key});
        };
        server = start(ca.leaf());
        expired = start(expired_leaf);
        wrong_host = start(wrong_leaf);
        untrusted = start(other_ca.leaf());
        plain = std::make_unique<ts::ReleaseServer>(
            ts::ReleaseServerOptions{.root = root, .chain = {}, .key = {}, .plain = true});
        // The system store stands in for the Windows store: OpenSSL's default paths, which
        // honour SSL_CERT_FILE. Clients read it when they are built.
        setenv("SSL_CERT_FILE", ca.root_pem().c_str(), 1);
    }
};

// Made by the first suite set-up and deleted by the callback that main hands to the runner, so its
// end does not depend on the order in which static objects are destroyed.
World* world = nullptr;

// Gives each test fresh settings and server state over the one shared World. Settings are
// process-wide, so they are saved before a test and put back after it. The helpers build clients
// from the settings in force at the call, so a test that changes settings must do so before
// calling async() or blocking().
class HttpsTransferTest : public ::testing::Test {
  protected:
    // The null check keeps a single World when the suite is set up again, as with repeated runs;
    // building it means issuing certificates and writing thousands of files.
    static void SetUpTestSuite() {
        if (world == nullptr) world = new World();
    }

    // Starts from default settings, not from the saved ones, so what the process had before cannot
    // sway a test. Only the two servers named here are reset; a test that counts on the other
    // three must reset them itself.
    void SetUp() override {
        saved_ = inv::get_settings();
        inv::InvocationSettings s;
        s.tls_validator = inv::TlsValidator::System;
        inv::set_settings(s);
        world->server->reset();
        world->plain->reset();
    }
    // GoogleTest runs this even after a failed ASSERT has left the test body, so changed settings
    // do not reach the next test.
    void TearDown() override { inv::set_settings(saved_); }

    // Each test gets clients of its own (a user agent of its own), so connection counts are
    // its own too.
    static std::string agent() {
        // current_test_info() is null outside a running test, so this may only be called from one.
        // In the test NotFoundIsReturnedAtOnce the result is
        // "vrn-transfer-test/NotFoundIsReturnedAtOnce".
        return std::string("vrn-transfer-test/") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // The first argument is the budget for the whole GET, retries and pauses included; the second
    // limits the wait for data in one try. Tests shorten one and leave the other long, so that it
    // is clear which of them ended the request.
    static https::AsyncClient async(std::optional<https::Duration> timeout = 20s,
                                    std::optional<https::Duration> read_timeout = 30s) {
        auto c = https::get_or_build_shared_http_client(5s, read_timeout, agent(), true);
        // ASSERT macros return without a value and so cannot be used in a function that returns a
        // client. GoogleTest reports the exception as a failure of the running test.
        if (!c) throw std::runtime_error(c.error().full_text());
        return https::AsyncClient{timeout, *c, true};
    }
    // Builds its client with the same arguments as async() has by default, so a test can compare
    // the two forms under equal conditions. The budget is the only thing a caller can change.
    static https::BlockingClient blocking(std::optional<https::Duration> timeout = 20s) {
        auto c = https::get_or_build_shared_http_client(5s, 30s, agent(), true);
        if (!c) throw std::runtime_error(c.error().full_text());
        return https::BlockingClient{timeout, *c, true};
    }
    // at() throws on a missing key, so a renamed statistic fails the test where a silent zero
    // could let a "no requests" check pass.
    static int requests(const ts::ReleaseServer& s) { return s.stats().at("requests").get<int>(); }
    static int connections(const ts::ReleaseServer& s) {
        return s.stats().at("connections").get<int>();
    }

    // The settings found at set-up, held until TearDown restores them.
    inv::InvocationSettings saved_;
};

TEST_F(HttpsTransferTest, SystemStoreWithTheTestCaSucceeds) {
    auto r = async().get_with_backoff(world->server->url("/big.bin"), 10);
    // The streamed text is evaluated only when the assertion fails, so error() is not called on a
    // result that holds a response. The other tests rely on this as well.
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(r->status(), 200);
    // bytes() is called on an rvalue and takes the body out of the response, so status, headers
    // and counts are read before it.
    auto body = std::move(*r).bytes();
    ASSERT_TRUE(body);
    EXPECT_EQ(as_string(*body), world->big);
    // By name as well as by address.
    auto byname = async().get_with_backoff(world->server->url("/text.txt", "localhost"), 10);
    ASSERT_TRUE(byname) << byname.error().full_text();
    EXPECT_EQ(as_string(*std::move(*byname).bytes()), "hello\n");
}

TEST_F(HttpsTransferTest, SpeaksHttp11WithoutAlpnAndSendsItsUserAgent) {
    auto r = async().get_with_backoff(world->server->url("/text.txt"), 10);
    ASSERT_TRUE(r) << r.error().full_text();
    const json stats = world->server->stats();
    EXPECT_EQ(stats.at("request_versions"), json::array({"HTTP/1.1"}));
    // The inner null is a JSON value: the list has one entry, and that entry says no protocol was
    // agreed through ALPN. An empty list would mean that no handshake was recorded.
    EXPECT_EQ(stats.at("alpn"), json::array({nullptr}));
    EXPECT_EQ(stats.at("user_agents"), json::array({agent()}));
}

TEST_F(HttpsTransferTest, SpeaksTls12And13Only) {
    inv::InvocationSettings s = inv::get_settings();
    s.retry_on_host_error = 0;  // a refused handshake is a connection failure: no retry here
    inv::set_settings(s);
    // Each case pins a server to one protocol version, given as lowest-highest, so success proves
    // that very version and not a fallback to another.
    const std::pair<const char*, bool> cases[] = {
        {"1.2-1.2", true},
        {"1.3-1.3", true},
        {"1.1-1.1", false},
    };
    for (const auto& [versions, served] : cases) {
        // A server for this case alone: the options take the shared tree and the good leaf, so the
        // TLS version is all that can make the handshake fail.
        ts::ReleaseServerOptions o{world->root, world->ca.leaf().chain, world->ca.leaf().key};
        o.tls_versions = versions;
        ts::ReleaseServer server(o);
        const std::string url = server.url("/text.txt");
        // The transport limit is the larger of this argument and retry_on_host_error, so both have
        // to be 0 to rule out a retry.
        auto r = async().get_with_backoff(url, 0);
        if (served) {
            ASSERT_TRUE(r) << versions << ": " << r.error().full_text();
            EXPECT_EQ(as_string(*std::move(*r).bytes()), "hello\n");
        } else {
            ASSERT_FALSE(r) << versions;
            EXPECT_EQ(r.error().own_message(), "Failed to GET " + url);
            EXPECT_EQ(r.error().kind(), vrn::ErrorKind::Connect);
            // The handshake fails before an HTTP request can be sent, so the server has counted
            // none.
            EXPECT_EQ(requests(server), 0);
        }
    }
}

TEST_F(HttpsTransferTest, ARefusedConnectionIsRetriedThenFails) {
    inv::InvocationSettings s = inv::get_settings();
    // With 0 passed to the GET below, the larger of the two limits is 1: one retry, two tries in
    // all.
    s.retry_on_host_error = 1;
    inv::set_settings(s);
    // A loopback port nobody listens on: the port of a server that has just stopped.
    int port = 0;
    {
        // The inner scope ends the server before the GET starts. Without it the port would still
        // be answering and nothing would be refused.
        ts::ReleaseServer gone(
            ts::ReleaseServerOptions{world->root, world->ca.leaf().chain, world->ca.leaf().key});
        port = gone.port();
    }
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/text.txt";
    // Built here and not through async() because the test needs the client afterwards. The
    // AsyncClient below gets *c, and its connection attempts are counted where c can see them.
    // Refused attempts count too, as no server is there to count them.
    auto c = https::get_or_build_shared_http_client(5s, 30s, agent(), true);
    ASSERT_TRUE(c);
    auto r = https::AsyncClient{20s, *c, true}.get_with_backoff(url, 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().own_message(), "Failed to GET " + url);
    EXPECT_EQ(r.error().kind(), vrn::ErrorKind::Connect);
    EXPECT_EQ(c->connections_opened(), 2u);  // the first try and one retry
}

TEST_F(HttpsTransferTest, AMalformedUrlIsNotRetried) {
    // The bracket opens an IPv6 literal that is never closed, so the URL has no usable host. This
    // is an input error, unlike the connection failures that earn a retry.
    auto r = async().get_with_backoff("https://[bad/x", 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().own_message(), "Failed to GET https://[bad/x");
    EXPECT_EQ(r.error().kind(), vrn::ErrorKind::InvalidInput);
    auto b = async().get_with_backoff("ftp://127.0.0.1/x", 10);
    ASSERT_FALSE(b);
    // Here the full text is compared, cause included: the scheme is refused by name and the URL is
    // quoted as given.
    EXPECT_EQ(b.error().full_text(),
              "Failed to GET ftp://127.0.0.1/x: builder error: URL scheme is not allowed");
}

TEST_F(HttpsTransferTest, TheBlockingFormFetchesToo) {
    // This form takes no retry limit from the caller, and its result has status and headers as
    // plain fields. The expected length of 6 is "hello" plus the line feed.
    auto r = blocking().send_get(world->server->url("/text.txt"));
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->headers.get("content-length"), "6");
    EXPECT_EQ(*r->text(), "hello\n");
}

TEST_F(HttpsTransferTest, ExtraHeadersReplaceTheirNamesakesAndMustBeValid) {
    const std::string url = world->server->url("/text.txt");
    https::HeaderMap replaced;
    // The entry has the same name as the header the client would send by itself. A single value in
    // the server's list below shows that it was replaced and not sent twice.
    replaced.entries = {{"User-Agent", "replaced/1"}};
    auto r = blocking().send_get(url, replaced);
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(world->server->stats().at("user_agents"), json::array({"replaced/1"}));

    // A header that could end the line and smuggle another one in is refused before sending.
    const std::pair<std::pair<std::string, std::string>, const char*> bad[] = {
        {{"X-Note", "a\r\nX-Injected: 1"}, "Invalid value for HTTP request header X-Note"},
        {{"X-Note", "a\nb"}, "Invalid value for HTTP request header X-Note"},
        {{"X-Note", std::string("a\0b", 3)}, "Invalid value for HTTP request header X-Note"},
        {{"X-Note\r\nX-Injected", "1"}, "Invalid HTTP request header name \"X-Note\\r\\nX-Injected\""},
        {{"X Note", "1"}, "Invalid HTTP request header name \"X Note\""},
        {{"", "1"}, "Invalid HTTP request header name \"\""},
    };
    for (const auto& [header, message] : bad) {
        https::HeaderMap h;
        h.entries = {header};
        auto refused = blocking().send_get(url, h);
        ASSERT_FALSE(refused) << header.first;
        EXPECT_EQ(refused.error().full_text(), message);
    }
    // The one request is the valid GET at the top; the six refused headers added none.
    EXPECT_EQ(requests(*world->server), 1);
}

TEST_F(HttpsTransferTest, CompiledInRootsRefuseTheTestCaAtOnce) {
    inv::InvocationSettings s;
    // Set before the client is built, because the choice of roots becomes part of the client's
    // key.
    s.tls_validator = inv::TlsValidator::Bundled;
    inv::set_settings(s);
    auto c = https::get_or_build_shared_http_client(5s, 30s, agent(), true);
    ASSERT_TRUE(c);
    // Checks that the setting reached the client, so that the failure below is known to come from
    // the compiled-in roots.
    ASSERT_TRUE(c->key().use_bundled_roots);
    const std::string url = world->server->url("/text.txt");
    auto r = https::AsyncClient{20s, *c, true}.get_with_backoff(url, 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().own_message(), "Failed to GET " + url);
    EXPECT_EQ(r.error().kind(), vrn::ErrorKind::Tls);
    EXPECT_EQ(r.error().root_message(),
              "SSL certificate problem: unable to get local issuer certificate");
    EXPECT_EQ(connections(*world->server), 1);  // no retry
    // The handshake was tried once and given up before a request went out, although up to 10
    // retries were allowed.
    EXPECT_EQ(requests(*world->server), 0);
}

TEST_F(HttpsTransferTest, CertificateFailuresFailAtOnce) {
    struct Case {
        ts::ReleaseServer* server;
        const char* cause;
    };
    const Case cases[] = {
        {world->expired.get(), "SSL certificate problem: certificate has expired"},
        {world->wrong_host.get(), "SSL certificate problem: hostname mismatch"},
        {world->wrong_host.get(), "SSL certificate problem: IP address mismatch"},
        {world->untrusted.get(), "SSL certificate problem: unable to get local issuer certificate"},
    };
    for (const auto& c : cases) {
        // SetUp does not reset these servers, and wrong_host serves two cases, so without this the
        // second case would count 4 connections and not 2.
        c.server->reset();
        // The URL's host follows from the expected cause: only "hostname mismatch" contains
        // "hostname", so that case goes by name and the others by address.
        const bool by_name = std::string_view(c.cause).find("hostname") != std::string_view::npos;
        const std::string url = c.server->url("/text.txt", by_name ? "localhost" : "127.0.0.1");
        auto a = async().get_with_backoff(url, 10);
        ASSERT_FALSE(a) << url;
        EXPECT_EQ(a.error().full_text(), "Failed to GET " + url + ": " + c.cause);
        EXPECT_EQ(a.error().kind(), vrn::ErrorKind::Tls);
        auto b = blocking().send_get(url);
        ASSERT_FALSE(b);
        EXPECT_EQ(b.error().full_text(), a.error().full_text());
        EXPECT_EQ(connections(*c.server), 2) << "one handshake per form, no retries: " << url;
    }
}

TEST_F(HttpsTransferTest, RetriesServerErrorsUntilSuccess) {
    // The sequence gives the answers to the first requests for this path, after which the file is
    // served normally: 503, 503, 200, hence three requests. In these initialisers a list made only
    // of pairs that begin with a string becomes an object, other lists become arrays.
    world->server->set_rules(json::array({{{"path", "/text.txt"}, {"sequence", {503, 503}}}}));
    auto r = async().get_with_backoff(world->server->url("/text.txt"), 10);
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(requests(*world->server), 3);
}

TEST_F(HttpsTransferTest, NotFoundIsReturnedAtOnce) {
    auto a = async().get_with_backoff(world->server->url("/missing"), 10);
    // A 404 counts as a response and not as an error: the result holds a value and the caller has
    // to look at the status.
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status(), 404);
    auto b = blocking().send_get(world->server->url("/missing"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->status, 404);
    EXPECT_EQ(requests(*world->server), 2);
}

TEST_F(HttpsTransferTest, TooManyRequestsIsRetriedOnlyByTheAsynchronousForm) {
    world->server->set_rules(json::array({{{"path", "/text.txt"}, {"sequence", {429}}}}));
    auto a = async().get_with_backoff(world->server->url("/text.txt"), 10);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status(), 200);
    EXPECT_EQ(requests(*world->server), 2);
    // Setting rules again restarts both the sequence and the statistics, which is why the count
    // below is 1 and not 3.
    world->server->set_rules(json::array({{{"path", "/text.txt"}, {"sequence", {429}}}}));
    auto b = blocking().send_get(world->server->url("/text.txt"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->status, 429);
    EXPECT_EQ(requests(*world->server), 1);
}

TEST_F(HttpsTransferTest, EndlessServerErrorsStopWithinTheBudget) {
    world->server->set_rules(json::array({{{"path", "/text.txt"}, {"then", 503}}}));
    const std::string url = world->server->url("/text.txt");
    // A limit of 10 retries cannot be reached in 2 s, so the budget is what ends this GET. Its
    // error replaces the last 503, which is not returned.
    auto r = async(2s).get_with_backoff(url, 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "Request to " + url + " timed out after Some(2s)");
    // Pauses of about 0.5 and 1 s, then one cut to what is left of the 2 s.
    const int n = requests(*world->server);
    // Answers come at about 0, 0.5 and 1.5 s, and a last one may come as the budget runs out at 2
    // s. The lower bound leaves room for a slow machine.
    EXPECT_GE(n, 2);
    EXPECT_LE(n, 4);
}

TEST_F(HttpsTransferTest, TheBlockingFormPrintsThePlainBudget) {
    world->server->set_rules(json::array({{{"path", "/text.txt"}, {"then", 503}}}));
    const std::string url = world->server->url("/text.txt");
    // Pauses of about 0.5 and 1 s, then one cut to what is left of the 2.5 s; the next budget
    // check ends the GET (a fourth answer, which the blocking form would return, needs 3.5 s).
    auto r = blocking(2500ms).send_get(url);
    ASSERT_FALSE(r);
    // The two forms word the same event differently: the budget is printed bare here and as
    // "Some(2s)" by the asynchronous form. Callers may see either text, so both are pinned.
    EXPECT_EQ(r.error().full_text(), "Request to " + url + " timed out after 2.5s");
    const int n = requests(*world->server);
    EXPECT_GE(n, 2);
    EXPECT_LE(n, 3);
}

TEST_F(HttpsTransferTest, TheBlockingFormReturnsTheFourthServerError) {
    world->server->set_rules(json::array({{{"path", "/text.txt"}, {"then", 502}}}));
    auto r = blocking().send_get(world->server->url("/text.txt"));
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(r->status, 502);
    // The first try and three status retries. Once those are spent the 502 is handed back as an
    // ordinary response, as the default 20 s budget is far from used up.
    EXPECT_EQ(requests(*world->server), 4);
}

TEST_F(HttpsTransferTest, TransportAndStatusRetriesShareOneCounter) {
    // A cut body takes one retry; the server errors after it get only what is left of the
    // status retries: the asynchronous form with a limit of 2 retries once more, the blocking
    // form twice more (its status retries stop once 3 retries were made).
    world->server->set_rules(
        json::array({{{"path", "/big.bin"}, {"sequence", {"cut"}}, {"then", 503}}}));
    auto a = async().get_with_backoff(world->server->url("/big.bin"), 2);
    ASSERT_TRUE(a) << a.error().full_text();
    EXPECT_EQ(a->status(), 503);
    // The cut body, then 503 and 503: the first retry went to the transport failure, which leaves
    // one of the two for the status.
    EXPECT_EQ(requests(*world->server), 3);

    world->server->set_rules(
        json::array({{{"path", "/big.bin"}, {"sequence", {"cut"}}, {"then", 502}}}));
    auto b = blocking().send_get(world->server->url("/big.bin"));
    ASSERT_TRUE(b) << b.error().full_text();
    EXPECT_EQ(b->status, 502);
    // The cut body, then 502 three times: three retries in all, one for the transport and two for
    // the status.
    EXPECT_EQ(requests(*world->server), 4);
}

TEST_F(HttpsTransferTest, ABodyCutShortIsRetried) {
    world->server->set_rules(json::array({{{"path", "/big.bin"}, {"sequence", {"cut"}}}}));
    auto a = async().get_with_backoff(world->server->url("/big.bin"), 10);
    ASSERT_TRUE(a) << a.error().full_text();
    // Comparing the whole body also shows that bytes kept from the cut try were dropped and not
    // put in front of the second one.
    EXPECT_EQ(as_string(*std::move(*a).bytes()), world->big);
    EXPECT_EQ(requests(*world->server), 2);

    world->server->set_rules(json::array({{{"path", "/big.bin"}, {"sequence", {"cut"}}}}));
    auto b = blocking().send_get(world->server->url("/big.bin"));
    ASSERT_TRUE(b) << b.error().full_text();
    EXPECT_EQ(as_string(*b->bytes()), world->big);
    EXPECT_EQ(requests(*world->server), 2);
}

TEST_F(HttpsTransferTest, ABodyCutShortEveryTimeFailsItsRead) {
    inv::InvocationSettings s = inv::get_settings();
    s.retry_on_host_error = 1;  // the transport limit is the larger of this and the argument
    inv::set_settings(s);
    world->server->set_rules(json::array({{{"path", "/big.bin"}, {"then", "cut"}}}));
    auto a = async().get_with_backoff(world->server->url("/big.bin"), 0);
    // The retry is used up: the response stands and its body read fails.
    ASSERT_TRUE(a) << a.error().full_text();
    // The body was already received inside get_with_backoff, which is how a cut could be retried
    // there. bytes() only hands out the outcome, so the failure surfaces here although the GET
    // itself returned a response.
    auto body = std::move(*a).bytes();
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().own_message(), "Failed to read HTTP response body");
    EXPECT_EQ(requests(*world->server), 2);
}

TEST_F(HttpsTransferTest, ACountingLimitKeepsTheFirstBytesAndCountsTheRest) {
    const std::uint64_t big = world->big.size();
    // Both ends and both sides of the exact size: 0, 1, 4096, 307199, 307200 and 307201 bytes. The
    // last one shows that a limit above the size changes nothing.
    const std::uint64_t limits[] = {0, 1, 4096, big - 1, big, big + 1};
    for (const std::uint64_t limit : limits) {
        auto a = async().get_with_backoff(world->server->url("/big.bin"), 10,
                                          {.body_limit = limit, .count_past_limit = true});
        ASSERT_TRUE(a) << a.error().full_text();
        // The count covers the whole body whatever was kept, so the caller can tell a shortened
        // body by comparing this with the kept size.
        EXPECT_EQ(a->received_bytes(), big) << limit;
        auto body = std::move(*a).bytes();
        ASSERT_TRUE(body) << body.error().full_text();
        // A limit of 4096 keeps 4096 bytes, a limit of 307201 keeps the 307200 there are. For 0
        // both sides of the comparison below are empty.
        const std::size_t kept = static_cast<std::size_t>(std::min(limit, big));
        ASSERT_EQ(body->size(), kept) << limit;
        EXPECT_EQ(as_string(*body), world->big.substr(0, kept)) << limit;
    }
}

TEST_F(HttpsTransferTest, ABodyLimitCountsDecodedBytes) {
    // Only /big.bin has a rule, so /text.txt is sent without an encoding and the table covers both
    // kinds.
    world->server->set_rules(
        json::array({{{"path", "/big.bin"}, {"then", {{"encoding", "gzip"}}}}}));
    const std::uint64_t big = world->big.size();
    struct Case {
        const char* path;
        std::uint64_t limit;
        bool fits;
    };
    // The limit is inclusive: the 6 bytes of text.txt pass with 6 and fail with 5. Even 0 is a
    // real limit here and does not mean "no limit".
    const Case cases[] = {
        {"/text.txt", 6, true},       {"/text.txt", 5, false},
        {"/text.txt", 0, false},      {"/big.bin", big, true},  // gzip: the decoded length counts
        {"/big.bin", big - 1, false},  // the last piece is one byte too many
    };
    for (const auto& c : cases) {
        const std::string url = world->server->url(c.path);
        // count_past_limit is left at its default, so going past the limit makes the body read
        // fail, where the counting mode would shorten the body without an error.
        auto a = async().get_with_backoff(url, 10, {.body_limit = c.limit});
        ASSERT_TRUE(a) << a.error().full_text();
        auto body = std::move(*a).bytes();
        // The empty optional stands for "no extra headers" and is needed to reach the options that
        // follow it.
        auto b = blocking().send_get(url, std::nullopt, {.body_limit = c.limit});
        ASSERT_TRUE(b) << b.error().full_text();
        auto blocking_body = b->bytes();
        if (c.fits) {
            ASSERT_TRUE(body) << c.path << " " << c.limit << ": " << body.error().full_text();
            EXPECT_EQ(body->size(), c.limit);
            ASSERT_TRUE(blocking_body) << blocking_body.error().full_text();
            EXPECT_EQ(blocking_body->size(), c.limit);
        } else {
            const std::string expected =
                "Failed to read HTTP response body: Response body exceeds " +
                std::to_string(c.limit) + " bytes";
            ASSERT_FALSE(body) << c.path << " " << c.limit;
            EXPECT_EQ(body.error().full_text(), expected);
            ASSERT_FALSE(blocking_body) << c.path << " " << c.limit;
            EXPECT_EQ(blocking_body.error().full_text(), expected);
        }
    }
    // Five cases with one request per form. A body over its limit would be too long again the next
    // time, so it must not use up retries.
    EXPECT_EQ(requests(*world->server), 10);  // never retried
}

TEST_F(HttpsTransferTest, ATinyBodyThatDecodesHugeStopsAtTheLimit) {
    // About 800 bytes of Brotli that decode to 1 GiB of zeros.
    constexpr std::uint64_t kDecoded = std::uint64_t{1} << 30;
    // 1048576 bytes, a 1024th of what the body decodes to. The number appears in the expected
    // message, so the two change together.
    constexpr std::uint64_t kLimit = 1 << 20;
    world->server->set_rules(
        json::array({{{"path", "/bomb"}, {"then", {{"brotli_zeros", kDecoded}}}}}));
    const std::string url = world->server->url("/bomb");
    const std::string expected = "Failed to read HTTP response body: Response body exceeds " +
                                 std::to_string(kLimit) + " bytes";
    // Taken right before the transfers, so that what earlier tests used is not charged to this
    // one.
    const std::uint64_t peak_before = vrn::platform::peak_resident_bytes();
    auto a = async().get_with_backoff(url, 10, {.body_limit = kLimit});
    ASSERT_TRUE(a) << a.error().full_text();
    // The response with its status is still delivered; only reading the body reports that the
    // limit was passed.
    EXPECT_EQ(a->status(), 200);
    auto body = std::move(*a).bytes();
    ASSERT_FALSE(body) << "the whole body was kept";
    EXPECT_EQ(body.error().full_text(), expected);
    auto b = blocking().send_get(url, std::nullopt, {.body_limit = kLimit});
    ASSERT_TRUE(b) << b.error().full_text();
    auto blocking_body = b->bytes();
    ASSERT_FALSE(blocking_body);
    EXPECT_EQ(blocking_body.error().full_text(), expected);
    EXPECT_EQ(requests(*world->server), 2);  // no retry
    // The allowance of 64 MiB for both transfers is well above the limit and far below the 1 GiB
    // of decoded data, so holding the whole body even once would fail the check.
    EXPECT_LT(vrn::platform::peak_resident_bytes() - peak_before, std::uint64_t{64} << 20);
}

TEST_F(HttpsTransferTest, AKeptBodyNeverTakesMoreRoomThanItsLimit) {
    // A body of unannounced length (about 800 bytes of Brotli for 64 MiB) kept up to 10 MiB.
    constexpr std::uint64_t kLimit = 10 << 20;
    world->server->set_rules(
        json::array({{{"path", "/bomb"}, {"then", {{"brotli_zeros", 64 << 20}}}}}));
    auto a = async().get_with_backoff(world->server->url("/bomb"), 10,
                                      {.body_limit = kLimit, .count_past_limit = true});
    ASSERT_TRUE(a) << a.error().full_text();
    // All 64 MiB were decoded and counted although only 10 MiB are kept.
    EXPECT_EQ(a->received_bytes(), std::uint64_t{64} << 20);
    auto body = std::move(*a).bytes();
    ASSERT_TRUE(body) << body.error().full_text();
    EXPECT_EQ(body->size(), kLimit);
    // A vector that grows by doubling would overshoot, for instance from 8 MiB to 16 MiB. Capacity
    // equal to the limit shows that growth was held to it, so the limit bounds memory and not just
    // the size.
    EXPECT_EQ(body->capacity(), kLimit);
}

TEST_F(HttpsTransferTest, TrailersAreCountedWithTheHeadersAndNeverKept) {
    struct Case {
        // A JSON value, since the server's rule takes either a number of bytes or the word
        // "endless".
        json trailers;
        bool fits;
    };
    // 64 lines of about 1 KB are sent at a time: 64 KiB of trailers fit, endless ones do not.
    const Case cases[] = {{64 * 1024, true}, {"endless", false}};
    const std::string url = world->server->url("/text.txt");
    for (const auto& c : cases) {
        world->server->set_rules(
            json::array({{{"path", "/text.txt"}, {"then", {{"trailers", c.trailers}}}}}));
        const std::uint64_t peak_before = vrn::platform::peak_resident_bytes();
        auto a = async().get_with_backoff(url, 10);
        ASSERT_TRUE(a) << a.error().full_text();
        auto b = blocking().send_get(url);
        ASSERT_TRUE(b) << b.error().full_text();
        EXPECT_EQ(requests(*world->server), 2) << c.trailers;  // never retried
        // The endless case is the one that matters: were trailers stored as they came, memory
        // would grow until something else stopped the transfer.
        EXPECT_LT(vrn::platform::peak_resident_bytes() - peak_before, std::uint64_t{32} << 20)
            << c.trailers;
        // The response's own headers, not the trailers that came after the body.
        for (const https::HeaderMap* h :
             {&a->headers(), static_cast<const https::HeaderMap*>(&b->headers)}) {
            EXPECT_EQ(h->get("content-type"), "application/octet-stream");
            EXPECT_FALSE(h->get("x-trailer-0").has_value());
        }
        // Taken after the header checks, because bytes() is called on an rvalue of the response.
        auto body = std::move(*a).bytes();
        auto blocking_body = b->bytes();
        if (c.fits) {
            ASSERT_TRUE(body) << body.error().full_text();
            EXPECT_EQ(as_string(*body), "hello\n");
            ASSERT_TRUE(blocking_body) << blocking_body.error().full_text();
            EXPECT_EQ(as_string(*blocking_body), "hello\n");
        } else {
            // The limit of 300 KiB covers the header lines and the trailers together. That big.bin
            // has the same size plays no part, as the body here is 6 bytes.
            const std::string expected =
                "Failed to read HTTP response body: Response headers exceed 307200 bytes";
            ASSERT_FALSE(body);
            EXPECT_EQ(body.error().full_text(), expected);
            ASSERT_FALSE(blocking_body);
            EXPECT_EQ(blocking_body.error().full_text(), expected);
        }
    }
}

TEST_F(HttpsTransferTest, ASlowServerIsRetriedAfterTheReadTimeOut) {
    // The extra braces keep the sequence an array that holds one object. Only the first answer is
    // delayed; the second comes at once.
    world->server->set_rules(
        json::array({{{"path", "/text.txt"}, {"sequence", {{{"delay_ms", 3500}}}}}}));
    // The read time-out of 1 s is shorter than the 3.5 s delay and ends the first try. The 20 s
    // budget leaves ample time for the pause and the second try.
    auto r = async(20s, 1s).get_with_backoff(world->server->url("/text.txt"), 10);
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(requests(*world->server), 2);
}

TEST_F(HttpsTransferTest, TheBudgetEndsAResponseThatIsLate) {
    world->server->set_rules(
        json::array({{{"path", "/text.txt"}, {"sequence", {{{"delay_ms", 3000}}}}}}));
    const std::string url = world->server->url("/text.txt");
    // The budget of 1 s runs out during the 3 s delay while the read time-out stays at 30 s, so
    // the error must be the one about the budget. No time is left for a second request.
    auto r = async(1s).get_with_backoff(url, 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "Request to " + url + " timed out after Some(1s)");
    EXPECT_EQ(requests(*world->server), 1);
}

TEST_F(HttpsTransferTest, ABlockingBudgetEndsWithTheTransportTimeOut) {
    world->server->set_rules(
        json::array({{{"path", "/text.txt"}, {"sequence", {{{"delay_ms", 3000}}}}}}));
    const std::string url = world->server->url("/text.txt");
    auto r = blocking(1s).send_get(url);
    ASSERT_FALSE(r);
    // Unlike the asynchronous form, this one reports the failed GET, with the time-out as its
    // kind, and not "Request to ... timed out". Code that looks for time-outs should therefore go
    // by the kind, not the text.
    EXPECT_EQ(r.error().own_message(), "Failed to GET " + url);
    EXPECT_EQ(r.error().kind(), vrn::ErrorKind::TimedOut);
}

TEST_F(HttpsTransferTest, RedirectsAreFollowedAndBodiesDecoded) {
    world->server->set_rules(json::array({
        {{"path", "/old"}, {"then", {{"redirect", "/big.bin"}}}},
        {{"path", "/big.bin"}, {"sequence", {{{"encoding", "gzip"}}, {{"encoding", "br"}}}}},
    }));
    // Two rounds use up the two entries of the sequence: gzip in the first, Brotli in the second.
    for (int i = 0; i < 2; ++i) {
        auto r = async().get_with_backoff(world->server->url("/old"), 10);
        ASSERT_TRUE(r) << r.error().full_text();
        EXPECT_EQ(r->status(), 200);
        // The header is still there although the body has been decoded, so its presence must not
        // lead a caller to decode again.
        EXPECT_TRUE(r->headers().get("content-encoding").has_value());
        EXPECT_EQ(as_string(*std::move(*r).bytes()), world->big) << i;
    }
}

TEST_F(HttpsTransferTest, ARedirectIsCheckedAgainstItsOwnHost) {
    // Both targets are asked for as localhost, while the first hop goes to an address. The good
    // leaf covers both; the other names only wrong.example.
    const std::string good = world->server->url("/text.txt", "localhost");
    const std::string wrong = world->wrong_host->url("/text.txt", "localhost");
    world->server->set_rules(json::array({
        {{"path", "/to-good"}, {"then", {{"redirect", good}}}},
        {{"path", "/to-wrong"}, {"then", {{"redirect", wrong}}}},
    }));
    auto ok = async().get_with_backoff(world->server->url("/to-good"), 10);
    ASSERT_TRUE(ok) << ok.error().full_text();
    EXPECT_EQ(as_string(*std::move(*ok).bytes()), "hello\n");
    auto refused = async().get_with_backoff(world->server->url("/to-wrong"), 10);
    ASSERT_FALSE(refused);
    // The first hop passed its own check, so this cause can only come from the server the redirect
    // led to.
    EXPECT_EQ(refused.error().root_message(), "SSL certificate problem: hostname mismatch");
}

TEST_F(HttpsTransferTest, ARequestOverTlsIsNeverRedirectedToPlainHttp) {
    world->server->set_rules(json::array(
        {{{"path", "/to-plain"}, {"then", {{"redirect", world->plain->url("/text.txt")}}}}}));
    const std::string url = world->server->url("/to-plain");
    auto a = async().get_with_backoff(url, 10);
    auto b = blocking().send_get(url);
    ASSERT_FALSE(a);
    ASSERT_FALSE(b);
    for (const vrn::Error* e : {&a.error(), &b.error()}) {
        EXPECT_EQ(e->own_message(), "Failed to GET " + url);
        // libcurl refuses the protocol before it connects, which is why the plain server counts no
        // request below.
        EXPECT_EQ(e->root_message(), "Protocol \"http\" not supported or disabled in libcurl");
    }
    EXPECT_EQ(requests(*world->server), 2);  // never retried
    EXPECT_EQ(requests(*world->plain), 0);
    // A plain request may move up to TLS, and plain stays plain where a caller asks for it.
    world->plain->set_rules(json::array(
        {{{"path", "/to-tls"}, {"then", {{"redirect", world->server->url("/text.txt")}}}}}));
    // The first path is redirected from plain HTTP to TLS, the second is served over plain HTTP
    // with no redirect.
    for (const char* path : {"/to-tls", "/text.txt"}) {
        auto up = async().get_with_backoff(world->plain->url(path), 10);
        ASSERT_TRUE(up) << up.error().full_text();
        EXPECT_EQ(as_string(*std::move(*up).bytes()), "hello\n") << path;
    }
}

TEST_F(HttpsTransferTest, ProxyVariablesAreHonouredAndNoProxyBypassesThem) {
    ts::ConnectProxy proxy;
    const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
    // Set before async() builds the client for this test, so that the client finds the proxy.
    setenv("https_proxy", proxy_url.c_str(), 1);
    auto through = async().get_with_backoff(world->server->url("/text.txt", "localhost"), 10);
    ASSERT_TRUE(through) << through.error().full_text();
    EXPECT_EQ(through->status(), 200);
    EXPECT_EQ(proxy.tunnels(), 1);

    setenv("NO_PROXY", "localhost,127.0.0.1", 1);
    // The changed user agent gives a separate client, so the request cannot travel over the tunnel
    // the first client may still hold open.
    auto c = https::get_or_build_shared_http_client(5s, 30s, agent() + "/direct", true);
    ASSERT_TRUE(c);
    auto direct =
        https::AsyncClient{20s, *c, true}.get_with_backoff(world->server->url("/text.txt"), 10);
    // The variables belong to the whole process. They are cleared before the assertions on this
    // request, since a failed ASSERT leaves the function at once and would pass them on to later
    // tests.
    unsetenv("NO_PROXY");
    unsetenv("https_proxy");
    ASSERT_TRUE(direct) << direct.error().full_text();
    // Still the one tunnel of the first request, while the server has seen two requests: the
    // second went straight to it.
    EXPECT_EQ(proxy.tunnels(), 1);
    EXPECT_EQ(requests(*world->server), 2);
}

TEST_F(HttpsTransferTest, AProxyThatRefusesTheTunnelFailsTheGetAtOnce) {
    // The proxy's answer is not the server's response, and asking again cannot change it.
    const std::string url = world->server->url("/text.txt", "localhost");
    for (const int status : {407, 403}) {
        ts::ConnectProxy proxy = ts::ConnectProxy::refusing(status);
        setenv("https_proxy", proxy.url().c_str(), 1);
        auto a = async().get_with_backoff(url, 10);
        auto b = blocking().send_get(url);
        // Cleared before the assertions, so that a failure here does not send the requests of
        // later tests to a proxy that has gone.
        unsetenv("https_proxy");
        const std::string expected =
            "Failed to GET " + url + ": CONNECT tunnel failed, response " + std::to_string(status);
        ASSERT_FALSE(a) << status << ": the proxy's answer was taken as the response";
        EXPECT_EQ(a.error().full_text(), expected);
        ASSERT_FALSE(b) << status;
        EXPECT_EQ(b.error().full_text(), expected);
        EXPECT_EQ(proxy.refusals(), 2) << "one CONNECT per form, no retries";
    }
    // Neither status let a request through to the server, so 407 and 403 can only have come from
    // the proxy.
    EXPECT_EQ(requests(*world->server), 0);
}

TEST_F(HttpsTransferTest, AnUnreachableProxyIsAConnectionFailureThatIsRetried) {
    inv::InvocationSettings s = inv::get_settings();
    s.retry_on_host_error = 1;
    inv::set_settings(s);
    int port = 0;
    {
        // Ended by the inner scope, so its port refuses connections by the time the variable
        // points to it.
        ts::ConnectProxy gone;
        port = gone.port();
    }
    setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
    auto c = https::get_or_build_shared_http_client(5s, 30s, agent(), true);
    ASSERT_TRUE(c);
    const std::string url = world->server->url("/text.txt", "localhost");
    // The server itself is up; only the way to it is broken. The limit is the larger of 0 and the
    // setting 1, so the proxy is tried twice.
    auto r = https::AsyncClient{20s, *c, true}.get_with_backoff(url, 0);
    unsetenv("https_proxy");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().own_message(), "Failed to GET " + url);
    EXPECT_EQ(r.error().kind(), vrn::ErrorKind::Connect);
    EXPECT_EQ(c->connections_opened(), 2u);  // the first try and one retry
}

TEST_F(HttpsTransferTest, AnHttpsProxyIsCheckedAgainstItsOwnName) {
    // The proxy is reached by name and the server by address: each handshake proves its own
    // host. A proxy whose certificate names another host is refused.
    struct Case {
        const char* leaf_name;
        const char* hosts;
        const char* cause;  // empty: the GET succeeds
    };
    const Case cases[] = {
        {"proxy", "DNS:localhost", ""},
        {"wrong-proxy", "DNS:wrong.example", "SSL certificate problem: hostname mismatch"},
    };
    const std::string url = world->server->url("/text.txt");
    for (const auto& c : cases) {
        // Issued by the trusted CA in both cases, so the names in the certificate are all that
        // decides whether the proxy is accepted.
        ts::ConnectProxy proxy(world->ca.issue(c.leaf_name, {"--hosts", c.hosts}));
        setenv("https_proxy", proxy.url("localhost").c_str(), 1);
        // The leaf name in the user agent gives each case a client of its own, so the second
        // cannot reuse the first one's connection to a proxy.
        auto c1 =
            https::get_or_build_shared_http_client(5s, 30s, agent() + "/" + c.leaf_name, true);
        ASSERT_TRUE(c1);
        auto r = https::AsyncClient{20s, *c1, true}.get_with_backoff(url, 10);
        unsetenv("https_proxy");
        if (*c.cause == '\0') {
            ASSERT_TRUE(r) << r.error().full_text();
            EXPECT_EQ(as_string(*std::move(*r).bytes()), "hello\n");
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().root_message(), c.cause);
            EXPECT_EQ(r.error().kind(), vrn::ErrorKind::Tls);
        }
    }
}

TEST_F(HttpsTransferTest, OneClientReusesItsConnections) {
    // One client for all requests. The bodies are not read below, which does not hold up a
    // connection because they were received inside get_with_backoff.
    auto client = async();
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kSmallFiles; ++i) {
            auto r = client.get_with_backoff(
                world->server->url("/small/" + std::to_string(i) + ".bin"), 10);
            ASSERT_TRUE(r) << r.error().full_text();
            ASSERT_EQ(r->status(), 200);
        }
    }
    const json stats = world->server->stats();
    EXPECT_EQ(stats.at("requests").get<int>(), 2 * kSmallFiles);
    // 4000 requests over at most 2 connections. The server's count and the client's own count are
    // both checked, so a reconnect that only one side noticed would still show.
    EXPECT_LE(stats.at("connections").get<int>(), 2);
    EXPECT_LE(client.client.connections_opened(), 2u);
}

TEST_F(HttpsTransferTest, ThreadsShareOneClient) {
    auto client = async();
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. Thread 1 takes
        // files 1, 5, 9 and so on: four separate sets of 100.
        threads.emplace_back([&, t] {
            for (int i = t; i < 400; i += 4) {
                auto r = client.get_with_backoff(
                    world->server->url("/small/" + std::to_string(i) + ".bin"), 10);
                // Successes are only counted here and judged after the join, as a failed ASSERT
                // inside the lambda would end that thread's work but not the test.
                if (r && r->status() == 200 &&
                    as_string(*std::move(*r).bytes()) == "file " + std::to_string(i) + "\n")
                    ok++;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 400);
    // At most one connection per thread: the threads share the client's connections and do not
    // open one for each request.
    EXPECT_LE(connections(*world->server), 4);
}

TEST_F(HttpsTransferTest, AStopEndsTheBackOffPause) {
    world->server->set_rules(json::array({{{"path", "/text.txt"}, {"then", 503}}}));
    vrn_utilities::runtime::StopFlag stop;
    std::thread stopper([&] {
        // Stop once the first answer has come, during the first pause.
        for (int i = 0; i < 500 && requests(*world->server) == 0; ++i)
            std::this_thread::sleep_for(10ms);
        stop.request_stop();
    });
    auto r = async(30s).get_with_backoff(world->server->url("/text.txt"), 10, {.stop = &stop});
    // Joined before the first ASSERT: leaving the function with a joinable thread would end the
    // program, and the thread still refers to the local stop flag.
    stopper.join();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), vrn::ErrorKind::Cancelled);
    // The stop normally lands in the first pause of about 0.5 s. A second request is allowed in
    // case the stopping thread was slow to notice the first answer.
    EXPECT_LE(requests(*world->server), 2);
}

TEST_F(HttpsTransferTest, AStopAbortsARunningTransfer) {
    // A body that would take about 30 s to arrive.
    world->server->set_rules(json::array(
        {{{"path", "/big.bin"}, {"then", {{"slow_chunk", 1024}, {"slow_delay_ms", 100}}}}}));
    // The body goes out as 300 pieces of 1024 bytes, 100 ms apart. Declared before the thread, the
    // flag exists for as long as the thread uses it.
    vrn_utilities::runtime::StopFlag stop;
    std::thread stopper([&] {
        for (int i = 0; i < 500 && requests(*world->server) == 0; ++i)
            std::this_thread::sleep_for(10ms);
        // The request is counted before its body is through, so this wait puts the stop a few
        // pieces into the transfer and not at its start.
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    // The 60 s budget is twice what the whole body needs, so only the stop can end this GET early.
    auto r = async(60s).get_with_backoff(world->server->url("/big.bin"), 10, {.stop = &stop});
    stopper.join();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), vrn::ErrorKind::Cancelled);
    // A cancelled transfer is not taken for a cut body, which would have been retried.
    EXPECT_EQ(requests(*world->server), 1);
}

}  // namespace

// The callback deletes the shared World, and with it the servers. If a filter ran none of the
// tests the pointer is still null, and deleting null does nothing.
int main(int argc, char** argv) {
    // Real transfers: never in test mode, whoever starts this program.
    return vrn_test_support::run_all_tests_outside_test_mode(argc, argv, "https_transfer_test",
                                                             [] { delete world; });
}
