// Revocation checks end to end: real GETs through the HTTPS client against a local HTTPS
// server whose leaves come from the test CA with SCT lists, with a CRLite cache seeded in the
// storage folder. Runs outside test mode (no test variables, no test names), since test mode
// refuses real requests. Only loopback addresses are used.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "crlite/crlite_test_support.h"
#include "support/outside_test_mode.h"
#include "support/servers.h"
#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/https/https_internal.h"
#include "utilities/invocation_settings/invocation_settings.h"
#include "utilities/testing/testing.h"

namespace {

namespace c = vrn_utilities::https::crlite;
namespace t = vrn_test::crlite;
namespace ts = vrn_test_support;
namespace https = vrn_utilities::https;
namespace inv = vrn_utilities::invocation_settings;
using namespace std::chrono_literals;

constexpr std::uint64_t kDayMs = 86'400'000;
const t::LogId kLog = t::log_id_from_byte(0x3c);

std::string hex(std::span<const std::uint8_t> b) {
    std::string s;
    for (std::uint8_t x : b) s += fmt::format("{:02x}", x);
    return s;
}

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr read_pem(const ts::fs::path& p) {
    std::FILE* f = std::fopen(p.c_str(), "r");
    if (f == nullptr) throw std::runtime_error("cannot open " + p.string());
    X509* x = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (x == nullptr) throw std::runtime_error("no certificate in " + p.string());
    return X509Ptr(x);
}

std::uint64_t now_ms() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

struct World {
    ts::TempDir dir{"vrn-crlite-e2e-"};
    ts::TestCa ca;
    ts::TestCa::Leaf revoked, good, revoked_expired;
    std::unique_ptr<ts::ReleaseServer> revoked_server, good_server, revoked_expired_server;
    // Stands in for the revocation mirror under the official web address: its leaf names the
    // mirror's host, and a redirecting proxy brings the refresh's connections to it.
    std::unique_ptr<ts::ReleaseServer> mirror_server;
    std::string mirror_host;
    // Plain http: a GET of an http:// URL has no readiness step, so a redirect from it to the
    // HTTPS servers makes a handshake whose verifier runs on its own.
    std::unique_ptr<ts::ReleaseServer> plain_server;
    std::vector<std::uint8_t> filter;
    std::vector<std::uint8_t> filter_listing_nothing;  // covers the issuer, lists no serial
    std::uint64_t filter_time = now_ms();

    World() {
        ca = ts::TestCa::make(dir.path() / "ca");
        const std::string sct = hex(kLog) + ":" + std::to_string(filter_time - 3 * kDayMs);
        // A serial whose top bit is set, so its encoding starts with a zero byte.
        revoked = ca.issue("revoked", {"--serial", "80A1B2C3D4", "--sct", sct});
        good = ca.issue("good", {"--serial", "0102", "--sct", sct});
        // Listed too, but expired.
        revoked_expired =
            ca.issue("revoked-expired", {"--serial", "80A1B2C3D5", "--sct", sct, "--expired"});
        const auto issuer_spki =
            c::issuer_spki_bytes(t::der_of(read_pem(ca.dir / "intermediate.pem").get()));
        const auto serial = c::end_entity_serial_number(t::der_of(read_pem(revoked.cert).get()));
        const auto expired_serial =
            c::end_entity_serial_number(t::der_of(read_pem(revoked_expired.cert).get()));
        if (!issuer_spki || !serial || !expired_serial)
            throw std::runtime_error("cannot read the test certificates");
        filter = t::filter_for_log(
                     kLog, 0, filter_time,
                     {t::revoked_only(t::sha256(*issuer_spki), {*serial, *expired_serial})})
                     .encode();
        filter_listing_nothing =
            t::filter_for_log(kLog, 0, filter_time, {t::nothing_revoked(t::sha256(*issuer_spki))})
                .encode();
        const ts::fs::path root = dir.path() / "root";
        ts::fs::create_directories(root);
        std::ofstream(root / "hello.txt") << "hello\n";
        ts::fs::create_directories(root / "crlite/artifacts");
        std::ofstream(root / "crlite/artifacts/full.filter", std::ios::binary)
            .write(reinterpret_cast<const char*>(filter.data()),
                   static_cast<std::streamsize>(filter.size()));
        revoked_server = std::make_unique<ts::ReleaseServer>(
            ts::ReleaseServerOptions{root, revoked.chain, revoked.key});
        good_server = std::make_unique<ts::ReleaseServer>(
            ts::ReleaseServerOptions{root, good.chain, good.key});
        revoked_expired_server = std::make_unique<ts::ReleaseServer>(
            ts::ReleaseServerOptions{root, revoked_expired.chain, revoked_expired.key});

        // The mirror's record list (the "collection") and its filter file, where the mirror
        // source of the default settings looks for them.
        setenv("VRN_TEST_STORAGE_DIR", (dir.path() / "storage-source").c_str(), 1);
        const c::CRLiteSource source = c::resolve_crlite_source();
        if (source.kind != c::CRLiteSourceKind::VrnMirror)
            throw std::runtime_error("expected the mirror source");
        const std::string after_scheme = source.collection_url.substr(std::string("https://").size());
        mirror_host = after_scheme.substr(0, after_scheme.find_first_of(":/"));
        const std::string collection = fmt::format(
            R"({{"data":[{{"id":"full-1","details":{{"name":"full"}},"incremental":false,)"
            R"("effectiveTimestamp":{},"attachment":{{"hash":"{}","size":{},)"
            R"("filename":"mirror-full.filter","location":"full.filter"}}}}]}})",
            filter_time, t::sha256_hex(filter), filter.size());
        std::ofstream(root / "crlite/manifest.json") << collection;
        const auto mirror_leaf = ca.issue("mirror", {"--hosts", "DNS:" + mirror_host});
        mirror_server = std::make_unique<ts::ReleaseServer>(
            ts::ReleaseServerOptions{root, mirror_leaf.chain, mirror_leaf.key});
        plain_server = std::make_unique<ts::ReleaseServer>(
            ts::ReleaseServerOptions{root, good.chain, good.key, /*plain=*/true});
        setenv("SSL_CERT_FILE", ca.root_pem().c_str(), 1);
    }

    // A storage folder of its own with the filter (`bytes`, else `filter`) cached, stamped
    // `age` ago.
    ts::fs::path seed(const std::string& name, std::chrono::seconds age,
                      const std::vector<std::uint8_t>* bytes = nullptr) {
        const ts::fs::path storage = dir.path() / ("storage-" + name);
        setenv("VRN_TEST_STORAGE_DIR", storage.c_str(), 1);
        const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch() - age)
                               .count();
        t::seed_cache(storage / "crlite",
                      {{"full.filter", bytes != nullptr ? *bytes : filter, filter_time, false}},
                      static_cast<std::uint64_t>(stamp));
        return storage;
    }
};

World* world = nullptr;

class CRLiteEndToEnd : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (world == nullptr) world = new World();
    }
    void SetUp() override { inv::set_settings(settings({})); }
    void TearDown() override { inv::set_settings({}); }

    // The run's settings from a command line, with the system store (where the test CA is).
    static inv::InvocationSettings settings(std::vector<std::string> extra) {
        std::vector<std::string> args = {"varnel-installer", "--use-system-tls-validator"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto s = inv::InvocationSettings::from_command_line_args(args);
        if (!s) throw std::runtime_error(s.error().full_text());
        return *s;
    }
    // The release downloader's client: its options and the run's revocation switch.
    // Another `agent` gives a client of its own (no connection or TLS session shared).
    static https::AsyncClient client(std::optional<https::Duration> timeout = 30s,
                                     const std::string& agent = "varnel-installer/crlite-e2e") {
        https::ClientOptions o;
        o.user_agent = agent;
        o.connect_timeout = 30s;
        o.read_timeout = 120s;
        o.timeout = timeout;
        auto cl = https::async_client(o);
        if (!cl) throw std::runtime_error(cl.error().full_text());
        return *cl;
    }
    static int requests(const ts::ReleaseServer& s) { return s.stats().at("requests").get<int>(); }
};

TEST_F(CRLiteEndToEnd, RevokedLeafFailsTheGetAtOnce) {
    world->seed("revoked", 60s);
    world->revoked_server->reset();
    const std::string url = world->revoked_server->url("/hello.txt");
    auto r = client().get_with_backoff(url, 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().own_message(), "Failed to GET " + url);
    EXPECT_NE(r.error().full_text().find("certificate revoked"), std::string::npos)
        << r.error().full_text();
    // Refused in the handshake, without a retry: no request reached the server.
    EXPECT_EQ(requests(*world->revoked_server), 0);
}

TEST_F(CRLiteEndToEnd, OpenSslsOwnRefusalComesFirst) {
    // A listed leaf that has also expired is refused for its expiry: the revocation check only
    // ever sees chains that OpenSSL accepted.
    world->seed("expired", 60s);
    const std::string url = world->revoked_expired_server->url("/hello.txt");
    auto r = client().get_with_backoff(url, 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(),
              "Failed to GET " + url + ": SSL certificate problem: certificate has expired");
    // The filters do list it.
    X509Ptr leaf = read_pem(world->revoked_expired.cert);
    X509Ptr issuer = read_pem(world->ca.dir / "intermediate.pem");
    STACK_OF(X509)* chain = sk_X509_new_null();
    sk_X509_push(chain, leaf.get());
    sk_X509_push(chain, issuer.get());
    EXPECT_EQ(c::verify_server_certificate(leaf.get(), chain), c::CertificateVerdict::Revoked);
    sk_X509_free(chain);
}

TEST_F(CRLiteEndToEnd, LeafNotListedSucceeds) {
    world->seed("good", 60s);
    auto r = client().get_with_backoff(world->good_server->url("/hello.txt"), 10);
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(*std::move(*r).bytes(), (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'}));
}

TEST_F(CRLiteEndToEnd, EveryNewConnectionChecksRevocationAgain) {
    // A session made while the leaf was not listed must not let a later connection skip the
    // check once it is: each handshake is a full one.
    world->seed("before-listing", 120s, &world->filter_listing_nothing);
    world->revoked_server->set_rules(
        nlohmann::json::array({{{"path", "/hello.txt"}, {"then", {{"close", true}}}}}));
    const auto c1 = client(30s, "varnel-installer/crlite-e2e-resume");
    const std::string url = world->revoked_server->url("/hello.txt", "localhost");
    auto first = c1.get_with_backoff(url, 10);
    ASSERT_TRUE(first) << first.error().full_text();
    EXPECT_EQ(first->status(), 200);

    world->seed("after-listing", 60s);
    auto second = c1.get_with_backoff(url, 10);
    ASSERT_FALSE(second) << "a resumed session skipped the revocation check";
    EXPECT_NE(second.error().full_text().find("certificate revoked"), std::string::npos)
        << second.error().full_text();
    const auto stats = world->revoked_server->stats();
    EXPECT_EQ(stats.at("connections").get<int>(), 2);
    EXPECT_EQ(stats.at("resumed").get<int>(), 0);
    EXPECT_EQ(stats.at("requests").get<int>(), 1);
}

TEST_F(CRLiteEndToEnd, SkipFlagAcceptsTheRevokedLeaf) {
    world->seed("skip", 60s);
    inv::set_settings(settings({"--insecure-skip-crlite-check"}));
    auto r = client().get_with_backoff(world->revoked_server->url("/hello.txt"), 10);
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(r->status(), 200);
}

TEST_F(CRLiteEndToEnd, ArtifactsAreDownloadedWithoutTheRevocationCheck) {
    const auto storage = world->seed("download", 60s);
    // The mirror layout under the local server (its leaf is listed as revoked, which does not
    // matter: the refresh's own clients do not check revocation).
    const auto source = c::CRLiteSource::vrn_mirror(world->revoked_server->url(""));
    c::CRLiteCollectionRecord record;
    record.id = "r1";
    record.effective_timestamp = world->filter_time;
    record.attachment = {t::sha256_hex(world->filter), world->filter.size(), "fetched.filter",
                         "full.filter", std::nullopt};
    const auto deadline = https::Deadline::in(20s);
    auto a = c::fetch_and_cache_artifact(source, record, deadline);
    ASSERT_TRUE(a) << a.error().full_text();
    EXPECT_EQ(a->relative_path, "default/fetched.filter");
    EXPECT_TRUE(ts::fs::exists(storage / "crlite/default/fetched.filter"));

    record.attachment.filename = "missing.filter";
    record.attachment.location = "missing.filter";
    auto missing = c::fetch_and_cache_artifact(source, record, deadline);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().full_text(),
              "HTTP GET " + source.attachments_base_url + "missing.filter failed with status 404");

    record.attachment.filename = "other.filter";
    record.attachment.location = world->revoked_server->url("/hello.txt");  // absolute URL
    auto wrong = c::fetch_and_cache_artifact(source, record, deadline);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().full_text().rfind("CRLite artifact hash mismatch for " +
                                                  world->revoked_server->url("/hello.txt") +
                                                  ": expected ",
                                              0),
              0u)
        << wrong.error().full_text();
    EXPECT_FALSE(ts::fs::exists(storage / "crlite/default/other.filter"));

    // A body longer than its record says is refused while it arrives.
    record.attachment = {t::sha256_hex(world->filter), world->filter.size() - 1, "short.filter",
                         "full.filter", std::nullopt};
    auto longer = c::fetch_and_cache_artifact(source, record, deadline);
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error().full_text(),
              fmt::format("Failed to read HTTP response body: Response body exceeds {} bytes",
                          world->filter.size() - 1));
    EXPECT_FALSE(ts::fs::exists(storage / "crlite/default/short.filter"));
}

TEST_F(CRLiteEndToEnd, ARecordListPastSixteenMebibytesFailsTheRefresh) {
    const ts::fs::path storage = world->dir.path() / "storage-huge-list";
    setenv("VRN_TEST_STORAGE_DIR", storage.c_str(), 1);  // an empty cache
    ts::ConnectProxy proxy = ts::ConnectProxy::redirecting_to(world->mirror_server->port());
    setenv("https_proxy", proxy.url().c_str(), 1);
    world->mirror_server->set_rules(nlohmann::json::array(
        {{{"path", "/crlite/manifest.json"}, {"then", {{"brotli_zeros", 32 << 20}}}}}));
    auto refreshed = c::ensure_crlite_cache_ready_with_timeout(20s);
    unsetenv("https_proxy");
    world->mirror_server->reset();
    c::clear_refresh_failure();  // outside test mode the failure is remembered for 5 s
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error().full_text(),
              "Failed to read HTTP response body as text: Response body exceeds 16777216 bytes");
    EXPECT_FALSE(ts::fs::exists(storage / "crlite/manifest.json"));
}

// A readiness step that succeeds but outlasts the GET's budget: it waits for another thread's
// refresh (a wait the budget does not limit), finds the cache fresh, and the GET then ends with
// the time-out message before any request. The refresh is real: record list and filter come
// from the mirror over HTTPS, and the filter it fetched then refuses the listed leaf.
TEST_F(CRLiteEndToEnd, ASlowReadinessStepSpendsTheBudgetBeforeAnyRequest) {
    const ts::fs::path storage = world->dir.path() / "storage-slow";
    setenv("VRN_TEST_STORAGE_DIR", storage.c_str(), 1);  // an empty cache
    ts::ConnectProxy proxy = ts::ConnectProxy::redirecting_to(world->mirror_server->port());
    setenv("https_proxy", proxy.url().c_str(), 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);  // the local servers are reached directly
    world->mirror_server->reset();
    world->mirror_server->set_rules(nlohmann::json::array(
        {{{"path", "/crlite/manifest.json"}, {"sequence", {{{"delay_ms", 3000}}}}}}));
    world->revoked_server->reset();

    vrn::Result<c::CRLiteCacheManifest> refreshed = vrn::fail("not run");
    std::thread refresher([&] { refreshed = c::ensure_crlite_cache_ready_with_timeout(20s); });
    // Once the mirror has the record list request, the refresher holds the refresh lock.
    while (world->mirror_server->stats().at("requests").get<int>() == 0)
        std::this_thread::sleep_for(10ms);
    const std::string url = world->revoked_server->url("/hello.txt");
    auto r = client(1s).get_with_backoff(url, 10);
    refresher.join();
    unsetenv("NO_PROXY");
    unsetenv("https_proxy");

    ASSERT_TRUE(refreshed) << refreshed.error().full_text();
    ASSERT_TRUE(refreshed->current_filter.has_value());
    EXPECT_EQ(refreshed->current_filter->relative_path, "default/mirror-full.filter");
    // The record list and the filter, both through the proxy.
    EXPECT_EQ(world->mirror_server->stats().at("requests").get<int>(), 2);
    EXPECT_GE(proxy.tunnels(), 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "Request to " + url + " timed out after Some(1s)");
    EXPECT_EQ(world->revoked_server->stats().at("connections").get<int>(), 0);

    // The fetched filter lists the leaf.
    auto again = client().get_with_backoff(url, 10);
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().full_text().find("certificate revoked"), std::string::npos)
        << again.error().full_text();
    EXPECT_EQ(requests(*world->revoked_server), 0);
}

// Last: it leaves a remembered refresh failure behind for 5 s.
TEST_F(CRLiteEndToEnd, StaleCacheWithoutSourceFailsTheGetButNotTheHandshake) {
    world->seed("stale", 7h);
    // Every connection of the refresh goes to a closed loopback port.
    setenv("https_proxy", "http://127.0.0.1:9", 1);
    const std::string url = world->revoked_server->url("/hello.txt");
    auto r = client(3s).get_with_backoff(url, 10);
    unsetenv("https_proxy");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().own_message(), "Failed to ensure CRLite cache is ready")
        << r.error().full_text();
    // The failure is remembered (outside test mode): a call right after it fails at once with
    // the identical text, without another attempt (the source is not even reachable now that
    // the proxy is gone).
    auto memo = c::ensure_crlite_cache_ready_with_timeout(5s);
    ASSERT_FALSE(memo);
    EXPECT_EQ("Failed to ensure CRLite cache is ready: " + memo.error().full_text(),
              r.error().full_text());
    EXPECT_EQ(memo.error().own_message(), memo.error().full_text());  // one message, no causes

    // In a handshake, the verifier gives way when its readiness step fails, even for the
    // listed leaf: reached by a redirect from http://, the server is asked and answers.
    world->plain_server->set_rules(nlohmann::json::array(
        {{{"path", "/to-revoked"}, {"then", {{"redirect", url}}}}}));
    world->revoked_server->reset();
    auto through = client().get_with_backoff(world->plain_server->url("/to-revoked"), 10);
    ASSERT_TRUE(through) << through.error().full_text();
    EXPECT_EQ(through->status(), 200);
    EXPECT_EQ(requests(*world->revoked_server), 1);

    // The verifier itself gives way when the readiness step fails, even for a listed leaf.
    X509Ptr leaf = read_pem(world->revoked.cert);
    X509Ptr issuer = read_pem(world->ca.dir / "intermediate.pem");
    STACK_OF(X509)* chain = sk_X509_new_null();
    sk_X509_push(chain, leaf.get());
    sk_X509_push(chain, issuer.get());
    EXPECT_EQ(c::verify_server_certificate(leaf.get(), chain), c::CertificateVerdict::Accept);
    // With a fresh cache the same call refuses the leaf.
    world->seed("fresh-again", 0s);
    EXPECT_EQ(c::verify_server_certificate(leaf.get(), chain), c::CertificateVerdict::Revoked);
    sk_X509_free(chain);
    // And so does a new handshake after the same redirect: the verifier ran on that hop.
    auto refused = client(30s, "varnel-installer/crlite-e2e-2").get_with_backoff(world->plain_server->url("/to-revoked"), 10);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().full_text().find("certificate revoked"), std::string::npos)
        << refused.error().full_text();
}

}  // namespace

int main(int argc, char** argv) {
    // Real transfers: never in test mode, whoever starts this program.
    return vrn_test_support::run_all_tests_outside_test_mode(argc, argv, "crlite_e2e_test",
                                                            [] { delete world; });
}
