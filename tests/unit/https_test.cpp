// The HTTPS client in test mode: no request reaches the network, so these cover the pool, the
// trust rule, the budget and back-off arithmetic, the messages and the body decoding. Real
// transfers are in tests/https/.
#include "utilities/https/https.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/https/https_internal.h"
#include "utilities/invocation_settings/invocation_settings.h"
#include "utilities/pc_settings/pc_settings.h"
#include "utilities/testing/testing.h"

namespace {

namespace https = vrn_utilities::https;
namespace inv = vrn_utilities::invocation_settings;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Restores the invocation settings a test changed.
class SettingsGuard {
  public:
    // The copy is taken here, so a guard has to be declared before the test's first set_settings;
    // a later one would save the changed settings. Because the destructor puts them back, a test
    // that an ASSERT ends early restores them too.
    SettingsGuard() : saved_(inv::get_settings()) {}
    ~SettingsGuard() { inv::set_settings(saved_); }

  private:
    inv::InvocationSettings saved_;
};

// Decides the trust source on the command line, so that building a client reads no settings
// file (the trust rule's own tests give theirs a folder of their own).
void pin_trust_to_bundled_roots() {
    // Starts from the current settings, so the other fields keep their values. The change outlasts
    // the call, until a SettingsGuard in the caller or a later set_settings replaces it.
    inv::InvocationSettings s = inv::get_settings();
    s.tls_validator = inv::TlsValidator::Bundled;
    inv::set_settings(s);
}

TEST(HttpsTest, RunsInTestMode) { ASSERT_TRUE(vrn_utilities::testing::is_in_test()); }

TEST(HttpsDurationTest, PrintsTheLargestUnitWithNeededFractionDigits) {
    // The unit is the largest in which the value reaches 1: 1500us is 1.5ms, while 999ns stays in
    // nanoseconds. Seconds are the top unit, so 120s does not become minutes. Trailing zeros are
    // dropped, yet 1s + 1ns keeps nine digits, so no precision is lost.
    const std::pair<https::Duration, const char*> cases[] = {
        {30s, "30s"},      {1500ms, "1.5s"},       {250ms, "250ms"},
        {5s, "5s"},        {0ns, "0ns"},           {999ns, "999ns"},
        {1us, "1\u00b5s"}, {1500us, "1.5ms"},      {1s + 1ns, "1.000000001s"},
        {120s, "120s"},    {2500ns, "2.5\u00b5s"},
    };
    for (const auto& [d, text] : cases) EXPECT_EQ(https::format_duration(d), text) << d.count();
    // The Some(...) form is part of the async client's timeout message; the blocking client prints
    // the bare duration.
    EXPECT_EQ(https::format_optional_duration(30s), "Some(30s)");
    EXPECT_EQ(https::format_optional_duration(std::nullopt), "None");
}

TEST(HttpsBackoffTest, PausesDoubleFromHalfASecondWithJitterUpToTenSeconds) {
    struct Case {
        std::uint64_t attempt;
        std::chrono::milliseconds low, high;
    };
    // The pause is 500 ms doubled for each attempt after the first, plus 0 to 99 ms of jitter.
    // Attempt 5 gives 500 * 16 = 8000 ms; attempt 6 would give 16000 ms and is held to exactly 10
    // s, with no jitter on top. Attempt 0 counts as attempt 1, and the UINT64_MAX row fails if the
    // doubling overflows.
    const Case cases[] = {
        {0, 500ms, 599ms},   {1, 500ms, 599ms},      {2, 1000ms, 1099ms}, {3, 2000ms, 2099ms},
        {4, 4000ms, 4099ms}, {5, 8000ms, 8099ms},    {6, 10s, 10s},       {7, 10s, 10s},
        {1000, 10s, 10s},    {UINT64_MAX, 10s, 10s},
    };
    for (const auto& c : cases) {
        // The jitter is random, so a single draw could miss a value outside the range.
        for (int i = 0; i < 200; ++i) {
            auto d = https::sleep_delay_bounded(c.attempt, https::Deadline());
            ASSERT_TRUE(d.has_value());
            EXPECT_GE(*d, c.low) << c.attempt;
            EXPECT_LE(*d, c.high) << c.attempt;
        }
    }
}

TEST(HttpsBackoffTest, JitterCoversTheWholeRange) {
    // One slot for each millisecond of jitter: a pause of 500 ms marks slot 0 and one of 599 ms
    // marks slot 99.
    std::vector<bool> seen(100, false);
    // With even draws a given slot stays empty with probability 0.99^20000, which is practically
    // zero, so the test does not fail by chance.
    for (int i = 0; i < 20000; ++i) {
        auto d = https::sleep_delay_bounded(1, https::Deadline());
        seen[static_cast<std::size_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(*d).count() - 500)] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 100);
}

TEST(HttpsBackoffTest, NeverPausesPastTheBudget) {
    // 200 ms left of a 10-second budget.
    const auto start = Clock::now() - 9800ms;
    // Attempt 1 alone would ask for at least 500 ms. Only 10 s - 9.8 s = 200 ms are left, so the
    // pause has to be cut to that or a little less, as the clock has moved on since start was
    // computed.
    auto d = https::sleep_delay_bounded(1, https::Deadline(start, 10s));
    ASSERT_TRUE(d.has_value());
    EXPECT_LE(*d, 200ms);
    EXPECT_GT(*d, 0ms);
    // Budget spent: no pause.
    EXPECT_FALSE(https::sleep_delay_bounded(1, https::Deadline(Clock::now() - 2s, 1s)).has_value());
    // Nothing left gives no value rather than a pause of length zero, so a caller can tell a spent
    // budget from a short wait.
    EXPECT_FALSE(https::sleep_delay_bounded(3, https::Deadline::in(0s)).has_value());
    // A start instant in the future counts as no time elapsed.
    auto future = https::sleep_delay_bounded(1, https::Deadline(Clock::now() + 1h, 30s));
    ASSERT_TRUE(future.has_value());
    // The whole 30 s are still available, so the pause is the full first one. Counting the hour as
    // negative elapsed time must not change that.
    EXPECT_GE(*future, 500ms);
}

TEST(HttpsDeadlineTest, WhatIsLeftNeverExceedsTheBudgetNorOverflows) {
    using I = https::MonotonicInstant;
    const I t0 = I(100s);
    I now = t0;
    // The hook reads now by reference, so assigning to now moves the clock that the deadlines see.
    // It has to be cleared before now goes out of scope.
    https::set_steady_clock_for_testing([&] { return now; });
    struct Case {
        const char* name;
        https::Deadline deadline;
        I now;
        std::optional<https::Duration> left;
    };
    // The results follow from an end held within the clock's range, minus now, and never more than
    // the budget. With the start 1 s before the clock's maximum, a 1 h budget leaves 1 s, not 1 h.
    // A clock one hour before the start would give 1 h + 5 s and is held to 5 s. A spent deadline
    // goes negative, 5 s - 1 h, and stops at Duration::min() instead of wrapping round.
    const Case cases[] = {
        {"no end", https::Deadline(), t0, std::nullopt},
        {"at the start", https::Deadline(t0, 5s), t0, 5s},
        {"part spent", https::Deadline(t0, 5s), t0 + 2s, 3s},
        {"just spent", https::Deadline(t0, 5s), t0 + 5s, 0s},
        {"long spent", https::Deadline(t0, 5s), t0 + 1h, -(1h - 5s)},
        {"a clock before the start", https::Deadline(t0, 5s), t0 - 1h, 5s},
        {"no budget", https::Deadline(t0, 0s), t0, 0s},
        {"a start before the clock's zero", https::Deadline(I(-1h), 5s), I(-1h) + 1s, 4s},
        {"an end past the clock's range", https::Deadline(I::max() - 1s, 1h), I::max() - 1s, 1s},
        {"the clock's far ends", https::Deadline(I::max() - 1s, 1h), I::min(), 1h},
        {"far behind a spent end", https::Deadline(I::min(), -1s), I::max(),
         https::Duration::min()},
    };
    for (const auto& c : cases) {
        now = c.now;
        EXPECT_EQ(c.deadline.remaining(), c.left) << c.name;
        // Exactly zero left already counts as spent, while a deadline without an end has no value
        // here and is not spent.
        EXPECT_EQ(c.deadline.is_spent(), c.left && *c.left <= 0s) << c.name;
    }
    now = t0;
    // Deadline::in starts at the replaced clock, which stands still at t0, so the comparison can
    // be exact.
    EXPECT_EQ(https::Deadline::in(30s).remaining(), 30s);
    EXPECT_EQ(https::Deadline::in(30s).budget(), 30s);
    EXPECT_FALSE(https::Deadline::in(std::nullopt).is_bounded());
    // Later tests would otherwise call a lambda that refers to this test's dead local.
    https::set_steady_clock_for_testing({});
}

TEST(HttpsRevocationStepTest, OnlyHttpsUrlsOfCheckingClients) {
    const std::tuple<const char*, bool, bool> cases[] = {
        {"https://example.test/x", false, true},
        {"HTTPS://example.test/x", false, true},
        {"HtTpS://", false, true},
        {"https:/", false, false},
        {"http://example.test/x", false, false},
        {"https://example.test/x", true, false},
        {"", false, false},
        {"ftp://example.test/", false, false},
    };
    for (const auto& [url, skip, expected] : cases)
        EXPECT_EQ(https::needs_revocation_step(url, skip), expected) << url << " skip=" << skip;
}

TEST(HttpsTransientTest, TimeoutsConnectionsAndBodiesAreTransient) {
    using K = https::TransportErrorKind;
    // Nothing checks that this list is complete, so a new error kind needs its own row.
    const std::pair<K, bool> cases[] = {
        {K::Timeout, true},      {K::Connect, true},     {K::Body, true},
        {K::Certificate, false}, {K::InvalidUrl, false}, {K::Redirect, false},
        {K::Decode, false},      {K::Cancelled, false},  {K::Other, false},
    };
    for (const auto& [kind, expected] : cases)
        EXPECT_EQ(https::is_transient_error(https::TransportError{kind, "x", false}), expected)
            << static_cast<int>(kind);
}

TEST(HttpsTestModeTest, RefusesRealRequests) {
    auto st = https::ensure_network_allowed_in_tests("https://example.test/a");
    ASSERT_FALSE(st);
    // The refusal comes back as an error value, not an exception, and it names the URL. The GET
    // tests further down expect the same text from both clients.
    EXPECT_EQ(st.error().full_text(),
              "Real HTTP requests are forbidden in tests; inject a mock HTTP client for "
              "https://example.test/a");
}

// --- The pool ----------------------------------------------------------------------------

TEST(HttpsPoolTest, EqualOptionsShareOneClientWhateverTheBudget) {
    SettingsGuard guard;
    // Built from defaults rather than from the current settings, so flags left by the surrounding
    // run cannot change the pool key.
    inv::InvocationSettings s;
    s.tls_validator = inv::TlsValidator::Bundled;
    inv::set_settings(s);
    https::ClientOptions a{std::string("pool-test/1"), 30s, 120s, 30s};
    https::ClientOptions b = a;
    // The overall timeout is not part of the pool key. It travels in the wrapper that async_client
    // returns, so two callers can share connections and still keep 30 s and 5 s.
    b.timeout = 5s;
    auto ca = https::async_client(a);
    auto cb = https::async_client(b);
    ASSERT_TRUE(ca) << ca.error().full_text();
    ASSERT_TRUE(cb) << cb.error().full_text();
    EXPECT_TRUE(ca->client.shares_connections_with(cb->client));
    EXPECT_EQ(ca->timeout, 30s);
    EXPECT_EQ(cb->timeout, 5s);
    EXPECT_FALSE(ca->skip_crlite);
    EXPECT_TRUE(ca->client.key().use_bundled_roots);
    EXPECT_TRUE(ca->client.tls_config().checks_revocation());
}

TEST(HttpsPoolTest, SkipSettingAndTrustChoiceMakeOtherClients) {
    SettingsGuard guard;
    inv::InvocationSettings s;
    s.tls_validator = inv::TlsValidator::Bundled;
    inv::set_settings(s);
    // The three calls pass the same timeouts and user agent, so a difference between the clients
    // can come only from the skip argument or the trust choice.
    auto bundled =
        https::get_or_build_shared_http_client(5s, 120s, std::string("pool-test/2"), false);
    auto bundled_skip =
        https::get_or_build_shared_http_client(5s, 120s, std::string("pool-test/2"), true);
    // The trust choice is not an argument: it is looked up during the call, so it has to be set
    // before the third client is requested.
    s.tls_validator = inv::TlsValidator::System;
    inv::set_settings(s);
    auto system =
        https::get_or_build_shared_http_client(5s, 120s, std::string("pool-test/2"), false);
    ASSERT_TRUE(bundled && bundled_skip && system);
    EXPECT_FALSE(bundled->shares_connections_with(*bundled_skip));
    EXPECT_FALSE(bundled->shares_connections_with(*system));
    EXPECT_TRUE(bundled->key().use_bundled_roots);
    EXPECT_FALSE(system->key().use_bundled_roots);
    EXPECT_TRUE(system->tls_config().checks_revocation());
    // With the skip setting on, the configuration holds no revocation check.
    EXPECT_FALSE(bundled_skip->tls_config().checks_revocation());
    // Skipping revocation leaves the choice of roots untouched.
    EXPECT_TRUE(bundled_skip->tls_config().uses_bundled_roots());
}

TEST(HttpsPoolTest, SkipSettingOfTheRunReachesTheClient) {
    SettingsGuard guard;
    inv::InvocationSettings s;
    s.tls_validator = inv::TlsValidator::Bundled;
    // async_client takes the skip choice from the invocation settings, whereas
    // get_or_build_shared_http_client gets it as its last argument. It must show up in the
    // wrapper, in the pool key and in the TLS configuration alike.
    s.insecure_skip_crlite_check = true;
    inv::set_settings(s);
    auto c = https::async_client(https::ClientOptions{std::string("pool-test/3"), 30s, 120s, 30s});
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->skip_crlite);
    EXPECT_TRUE(c->client.key().skip_crlite);
    EXPECT_FALSE(c->client.tls_config().checks_revocation());
}

TEST(HttpsPoolTest, DefaultUserAgentIsTheProductToken) {
    SettingsGuard guard;
    pin_trust_to_bundled_roots();
    // A missing user agent is replaced by a default with a slash in it, but a missing connect
    // timeout stays missing in the key and is not filled in.
    auto c = https::get_or_build_shared_http_client(std::nullopt, std::nullopt, std::nullopt, true);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->key().user_agent.find('/') != std::string::npos) << c->key().user_agent;
    EXPECT_FALSE(c->key().connect_timeout.has_value());
}

TEST(HttpsPoolTest, UserAgentMustBeAValidHeaderValue) {
    SettingsGuard guard;
    pin_trust_to_bundled_roots();
    // Line breaks, NUL and DEL are refused; tab and bytes above 0x7f pass. The NUL case gives its
    // length, 3 + 1 + 4 = 8, because a string built from the bare literal would end at the NUL.
    const std::pair<std::string, bool> cases[] = {
        {"agent/1 (line\nfeed)", false}, {std::string("nul\0byte", 8), false},
        {"delete\x7f", false},           {"cr\r", false},
        {"tab\tis fine", true},          {"high \xc3\xa9 bytes", true},
    };
    for (const auto& [ua, valid] : cases) {
        auto c = https::get_or_build_shared_http_client(1s, 1s, ua, true);
        EXPECT_EQ(c.has_value(), valid) << ua;
        if (!c) {
            // own_message is the outermost message without its cause, so the check does not depend
            // on how the cause is worded.
            EXPECT_EQ(c.error().own_message(), "Failed to build HTTP client");
        }
    }
}

TEST(HttpsPoolTest, CompiledInRootsAreThere) {
    // A lower bound, so that the root list can be updated without touching the test.
    EXPECT_GE(https::builtin_root_certificate_count(), 100u);
}

// --- The trust rule ------------------------------------------------------------------------

// A storage folder of the test's own, so the settings file is the test's.
class TrustRuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name in the path keeps the fixture's tests out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("vrn-https-trust-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An interrupted run can leave a folder of the same name behind, and its settings file
        // would then decide the outcome.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        storage_guard_.emplace(vrn_utilities::testing::set_test_storage_dir_sync(dir_));
        // Default settings carry no command-line choice, so the rule has to fall through to the
        // file.
        inv::set_settings(inv::InvocationSettings{});
    }
    void TearDown() override {
        // The redirection ends before the folder goes, so storage never points at a deleted
        // folder.
        storage_guard_.reset();
        std::filesystem::remove_all(dir_);
    }
    static void save_use_os(std::optional<bool> value) {
        namespace pcs = vrn_utilities::pc_settings;
        pcs::PcSettings s = pcs::PcSettings::defaults();
        // Without a value the file is still written, but from plain defaults. That is a different
        // case from having no file.
        if (value) s.use_os_ca_certificates.set(*value);
        // A failing ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(s.save());
    }

    // Constructed with the fixture, before SetUp replaces the settings, and destroyed after
    // TearDown, so it holds the state from before the test.
    SettingsGuard settings_;
    std::filesystem::path dir_;
    // Optional, so that SetUp can create the guard once the folder exists and TearDown can release
    // it before the folder is removed.
    std::optional<vrn_utilities::testing::BlockingGuard> storage_guard_;
};

TEST_F(TrustRuleTest, WithoutAFlagTheSettingsFileDecides) {
    // No file yet: the defaults, the system store.
    EXPECT_FALSE(https::trust_rule_uses_bundled_roots());
    save_use_os(std::nullopt);
    EXPECT_FALSE(https::trust_rule_uses_bundled_roots());
    save_use_os(true);
    EXPECT_FALSE(https::trust_rule_uses_bundled_roots());
    // The setting has the opposite sense to the rule: only an explicit false for the system's
    // certificates selects the bundled roots.
    save_use_os(false);
    EXPECT_TRUE(https::trust_rule_uses_bundled_roots());
    auto c = https::get_or_build_shared_http_client(2s, 2s, std::string("trust-test/1"), false);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->key().use_bundled_roots);
    // A file that cannot be read counts as the defaults.
    auto path = vrn_utilities::pc_settings::PcSettings::settings_path();
    ASSERT_TRUE(path);
    // The file said false until now, which gave the bundled roots. The change back to the system
    // store therefore shows that the defaults apply, not a remembered choice. The temporary stream
    // closes at the end of the statement, so the text is on disk before the next check.
    std::ofstream(*path, std::ios::trunc) << "{ not json";
    EXPECT_FALSE(https::trust_rule_uses_bundled_roots());
}

TEST_F(TrustRuleTest, TheCommandLineChoiceWins) {
    // File and command line disagree on purpose, here and again in the opposite direction below,
    // so neither answer can come from the file.
    save_use_os(false);
    inv::InvocationSettings s;
    s.tls_validator = inv::TlsValidator::System;
    inv::set_settings(s);
    EXPECT_FALSE(https::trust_rule_uses_bundled_roots());
    save_use_os(true);
    s.tls_validator = inv::TlsValidator::Bundled;
    inv::set_settings(s);
    EXPECT_TRUE(https::trust_rule_uses_bundled_roots());
    // The configuration without revocation check follows the same rule.
    auto cfg = https::build_tls_client_config_no_crlite();
    ASSERT_TRUE(cfg);
    EXPECT_TRUE(cfg->uses_bundled_roots());
    EXPECT_FALSE(cfg->checks_revocation());
}

// --- SharedPool ------------------------------------------------------------------------------

TEST(SharedPoolTest, RacingBuildsOfOneKeyAllGetTheFirstStoredValue) {
    https::SharedPool<int, int> pool;
    std::mutex m;
    std::condition_variable cv;
    int building = 0;
    std::atomic<int> builds{0};
    // Makes a builder that finishes only once both threads are inside one. If the pool held its
    // lock while building, or let one thread wait for the other's build, the second would never
    // arrive and the test would hang.
    auto build = [&](int value) {
        // value is copied because the outer call has returned by the time the builder runs; the
        // counters and the lock live in the test body and are shared by reference.
        return [&, value]() -> vrn::Result<int> {
            builds++;
            std::unique_lock lock(m);
            ++building;
            cv.notify_all();
            // Waiting releases m, which lets the other thread in to raise building to 2.
            cv.wait(lock, [&] { return building == 2; });  // both threads missed
            return value;
        };
    };
    std::shared_ptr<int> r1, r2;
    // Each thread writes its own pointer, and both are read only after the joins, so they need no
    // lock.
    std::thread t1([&] { r1 = *pool.get_or_try_init(7, build(1)); });
    std::thread t2([&] { r2 = *pool.get_or_try_init(7, build(2)); });
    t1.join();
    t2.join();
    EXPECT_EQ(builds.load(), 2);
    // Compares addresses, not values: the loser's result is dropped and it receives the winner's
    // object. Which of 1 and 2 wins depends on timing.
    EXPECT_EQ(r1.get(), r2.get());
    EXPECT_EQ(pool.size(), 1u);
    // A hit does not build.
    auto r3 = pool.get_or_try_init(7, [&]() -> vrn::Result<int> {
        ADD_FAILURE();
        return 0;
    });
    EXPECT_EQ(r3->get(), r1.get());
}

TEST(SharedPoolTest, AFailedBuildStoresNothing) {
    https::SharedPool<int, int> pool;
    // The builder's error passes through without added context, and the failure is not remembered,
    // so the next call for the same key builds again.
    auto failed = pool.get_or_try_init(1, []() -> vrn::Result<int> { return vrn::fail("no"); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().full_text(), "no");
    EXPECT_EQ(pool.size(), 0u);
    auto built = pool.get_or_try_init(1, []() -> vrn::Result<int> { return 5; });
    ASSERT_TRUE(built);
    // The first star unwraps the result, the second the shared pointer.
    EXPECT_EQ(**built, 5);
}

// A key whose comparison can be made to throw, to break the pool while its lock is held.
struct Fragile {
    int v;
    // Static, so that it also affects the keys already stored in the pool. It has to be back to
    // false before normal comparisons are expected again.
    static inline bool explode = false;
    bool operator<(const Fragile& o) const {
        if (explode) throw std::runtime_error("compare");
        return v < o.v;
    }
};

TEST(SharedPoolTest, ABrokenPoolBuildsEveryTimeAndStoresNothing) {
    https::SharedPool<Fragile, int> pool;
    // Two stored entries give the lookup something to compare with; comparing keys in an empty
    // pool would never throw.
    ASSERT_TRUE(pool.get_or_try_init(Fragile{1}, []() -> vrn::Result<int> { return 1; }));
    ASSERT_TRUE(pool.get_or_try_init(Fragile{2}, []() -> vrn::Result<int> { return 2; }));
    Fragile::explode = true;
    EXPECT_THROW((void)pool.get_or_try_init(Fragile{1}, []() -> vrn::Result<int> { return 9; }),
                 std::runtime_error);
    // From here on comparisons work again, so what follows shows the lasting broken state and not
    // a further exception.
    Fragile::explode = false;
    EXPECT_TRUE(pool.is_broken());
    int builds = 0;
    // Key 1 is still stored, yet the broken pool neither reads nor replaces it: both calls build,
    // return separate objects and leave the size at 2.
    auto a = pool.get_or_try_init(Fragile{1}, [&]() -> vrn::Result<int> { return ++builds; });
    auto b = pool.get_or_try_init(Fragile{1}, [&]() -> vrn::Result<int> { return ++builds; });
    ASSERT_TRUE(a && b);
    EXPECT_EQ(builds, 2);
    EXPECT_NE(a->get(), b->get());
    EXPECT_EQ(pool.size(), 2u);
}

// --- GETs in test mode -----------------------------------------------------------------------

https::Client test_client() {
    pin_trust_to_bundled_roots();
    auto c = https::get_or_build_shared_http_client(1s, 1s, std::string("get-test/1"), true);
    // ASSERT macros need a function returning void, so a failed build is reported by an exception,
    // which GoogleTest turns into a test failure.
    if (!c) throw std::runtime_error(c.error().full_text());
    return *c;
}

TEST(HttpsGetTest, NoRequestIsSentInTestMode) {
    const std::string url = "https://127.0.0.1:9/never";
    // The last field skips the revocation step, so the test-mode refusal is the first thing the
    // GET meets.
    https::AsyncClient async{30s, test_client(), true};
    auto a = async.get_with_backoff(url, 10);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().full_text(),
              "Real HTTP requests are forbidden in tests; inject a mock HTTP client for " + url);
    https::BlockingClient blocking{30s, test_client(), true};
    auto b = blocking.send_get(url);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().full_text(), a.error().full_text());
    // Equal options give the same pooled client, so this counter covers both GETs above.
    EXPECT_EQ(test_client().connections_opened(), 0u);
}

TEST(HttpsGetTest, ASpentBudgetFailsBeforeTheRevocationStep) {
    const std::string url = "HTTPS://127.0.0.1:9/never";
    // With a budget of zero and the revocation step switched on, the timeout is reported before
    // the test-mode refusal could be. The upper-case scheme also shows that the step is not missed
    // for such URLs.
    https::AsyncClient async{0s, test_client(), false};
    auto a = async.get_with_backoff(url, 10);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().full_text(), "Request to " + url + " timed out after Some(0ns)");
    EXPECT_EQ(a.error().kind(), vrn::ErrorKind::TimedOut);
    https::BlockingClient blocking{0s, test_client(), false};
    auto b = blocking.send_get(url);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().full_text(), "Request to " + url + " timed out after 0ns");
}

TEST(HttpsGetTest, WithoutTheRevocationStepTheTestGuardComesFirst) {
    // No revocation step for http:// URLs, so the spent budget is only seen at the attempt,
    // after the test-mode refusal.
    const std::string url = "http://127.0.0.1:9/never";
    https::AsyncClient async{0s, test_client(), false};
    auto a = async.get_with_backoff(url, 10);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().own_message(),
              "Real HTTP requests are forbidden in tests; inject a mock HTTP client for " + url);
}

TEST(HttpsGetTest, WithoutATimeoutTheRevocationStepGetsFiveSeconds) {
    namespace crlite = vrn_utilities::https::crlite;
    SettingsGuard settings;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vrn-https-revocation-budget-" +
                      std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // The inner block ends the storage redirection before the folder is deleted at the end of
        // the test.
        auto storage = vrn_utilities::testing::set_test_storage_dir_sync(dir);  // an empty cache
        // Asked from the resolver, so the expected message follows whichever source is in force.
        const std::string collection_url = crlite::resolve_crlite_source().collection_url;
        // The monotonic clock moves on 6 s at every reading, so whatever budget the GET gave
        // the refresh is spent by its first download, whose message prints that budget.
        std::atomic<int> readings{0};
        // Readings run 6 s, 12 s, 18 s. A 5 s budget that starts at one reading has 5 - 6 = -1 s
        // left at the next, so it is spent before anything could be downloaded. The counter is
        // atomic, so readings from several threads would still be distinct.
        https::set_steady_clock_for_testing([&] { return Clock::time_point(6s * ++readings); });
        const std::string url = "https://127.0.0.1:9/never";
        const std::string expected = "Failed to ensure CRLite cache is ready: GET " +
                                     collection_url + ": Request timed out after 5s";
        auto a = https::AsyncClient{std::nullopt, test_client(), false}.get_with_backoff(url, 10);
        auto b = https::BlockingClient{std::nullopt, test_client(), false}.send_get(url);
        // Cleared before the ASSERTs, since a failing one would return and leave the hook with a
        // reference to the dead counter.
        https::set_steady_clock_for_testing({});
        ASSERT_FALSE(a);
        EXPECT_EQ(a.error().full_text(), expected);
        ASSERT_FALSE(b);
        EXPECT_EQ(b.error().full_text(), expected);
    }
    std::filesystem::remove_all(dir);
}

// --- Bodies ----------------------------------------------------------------------------------

https::Bytes to_bytes(std::string_view s) { return https::Bytes(s.begin(), s.end()); }

https::BlockingResponse response_with(std::string body, std::optional<std::string> content_type) {
    https::BlockingResponse r;
    r.status = 200;
    // Without a value the header is absent, which is not the same as an empty one.
    if (content_type) r.headers.entries.emplace_back("Content-Type", *content_type);
    // The second argument is the error that ended the transfer; no value means that the body
    // arrived whole.
    r.body = https::BlockingResponseBody(to_bytes(body), std::nullopt);
    return r;
}

TEST(HttpsBodyTest, TextFollowsTheByteOrderMarkThenTheCharset) {
    struct Case {
        std::string body;
        std::optional<std::string> content_type;
        std::string text;
    };
    // A byte-order mark beats the header and is dropped from the text. Next comes the charset,
    // quoted or not and in either case; ISO-8859-1 is read as windows-1252, so byte 0x80 becomes
    // the euro sign. A missing or unknown charset, or a header that does not parse, falls back to
    // UTF-8, where a bad byte becomes U+FFFD instead of an error. Bodies with zero bytes give
    // their length, as the literal would otherwise end early.
    const Case cases[] = {
        {"plain", std::nullopt, "plain"},
        {"\xEF\xBB\xBFwith bom", "text/plain; charset=iso-8859-1", "with bom"},
        {std::string("\xFF\xFEh\0i\0", 6), std::nullopt, "hi"},
        {std::string("\xFE\xFF\0h\0i", 6), "text/plain; charset=utf-8", "hi"},
        {"caf\xE9 \x80", "text/plain; charset=ISO-8859-1", "caf\u00e9 \u20ac"},
        {"caf\xE9", "text/plain; charset=\"latin1\"", "caf\u00e9"},
        {"caf\xE9", "text/plain;charset=windows-1252", "caf\u00e9"},
        {std::string("h\0i\0", 4), "text/plain; charset=utf-16le", "hi"},
        {"\x93\xFA\x96\x7B", "text/plain; charset=Shift_JIS", "\u65E5\u672C"},
        {"\xC7\xD1", "text/plain; charset=euc-kr", "\uD55C"},
        {"bad \xFF byte", std::nullopt, "bad \uFFFD byte"},
        {"bad \xC3", "application/json", "bad \uFFFD"},
        {"caf\xE9", "text/plain; charset=no-such-encoding", "caf\uFFFD"},
        {"caf\xE9", "not a media type; charset=latin1", "caf\uFFFD"},
        {"caf\xE9", "text/plain; charset", "caf\uFFFD"},
        {"caf\xE9", "text/plain; charset=latin1 \x01", "caf\uFFFD"},
        {"caf\xE9", "text/plain; format=flowed; charset=latin1", "caf\u00e9"},
    };
    for (const auto& c : cases) {
        auto r = response_with(c.body, c.content_type);
        auto text = r.text();
        ASSERT_TRUE(text) << text.error().full_text();
        EXPECT_EQ(*text, c.text) << c.content_type.value_or("(none)");
        // The body is consumed: a second read gives nothing.
        EXPECT_TRUE(r.body.is_consumed());
        // The second read succeeds with empty text; it is not an error.
        EXPECT_EQ(*r.text(), "");
    }
}

TEST(HttpsBodyTest, LongTextsDecodeWholeAcrossEveryBufferBoundary) {
    // Bodies of some hundred kilobytes whose characters straddle the decoder's buffers.
    std::string latin1, latin1_text;
    // Each round is 4 bytes in and 5 out, since é takes two bytes in UTF-8: 600,000 bytes become
    // 750,000, so the output cannot be sized from the input length.
    for (int i = 0; i < 150'000; ++i) {
        latin1 += "caf\xE9";
        latin1_text += "caf\u00e9";
    }
    std::string utf16 = "\xFF\xFE", utf16_text;
    // Each round is 10 bytes after a 2-byte mark, so characters drift against buffer sizes. With
    // 4096-byte buffers, for example, the boundary at 20480 falls between the two halves of the
    // surrogate pair that starts at 20478.
    for (int i = 0; i < 60'000; ++i) {
        // "h", "é", "€" and the surrogate pair of U+1D11E, little-endian.
        utf16 += std::string("h\0\xE9\0\xAC\x20\x34\xD8\x1E\xDD", 10);
        utf16_text += "h\u00e9\u20ac\U0001D11E";
    }
    std::string bad_utf8, bad_utf8_text;
    // The stray 0xFF follows a complete euro sign, so it must give exactly one U+FFFD and leave
    // its neighbours intact, also where a buffer ends between them.
    for (int i = 0; i < 100'000; ++i) {
        bad_utf8 += "ab\xE2\x82\xAC\xFF";
        bad_utf8_text += "ab\u20ac\uFFFD";
    }
    const std::tuple<const char*, const std::string&, std::optional<std::string>,
                     const std::string&>
        cases[] = {
            {"latin-1", latin1, "text/plain; charset=latin1", latin1_text},
            {"utf-16 with a byte-order mark", utf16, std::nullopt, utf16_text},
            {"utf-8 with bad bytes", bad_utf8, std::nullopt, bad_utf8_text},
        };
    for (const auto& [name, body, content_type, text] : cases) {
        auto r = response_with(body, content_type);
        auto decoded = r.text();
        ASSERT_TRUE(decoded) << name;
        // A plain comparison instead of EXPECT_EQ, which would print both texts, hundreds of
        // kilobytes each, on failure.
        EXPECT_TRUE(*decoded == text)
            << name << ": " << decoded->size() << " bytes, expected " << text.size();
    }
}

TEST(HttpsBodyTest, BytesAreTheBodyAsReceived) {
    // The charset must not matter here: 0xFF is invalid UTF-8 and would be replaced if the bytes
    // went through the decoder.
    auto r = response_with(std::string("\x00\xFF\x01", 3), "text/plain; charset=utf-8");
    auto b = r.bytes();
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, (std::vector<std::uint8_t>{0x00, 0xFF, 0x01}));
    EXPECT_TRUE(r.bytes()->empty());
}

TEST(HttpsBodyTest, AFailedBodyReadNamesTheRead) {
    const vrn::Error cut("transfer closed with 10 bytes remaining to read",
                         vrn::ErrorKind::UnexpectedEof);
    https::BlockingResponse r;
    // Part of the body did arrive, but it must not be returned as if it were the whole text.
    r.body = https::BlockingResponseBody(to_bytes("part"), cut);
    auto t = r.text();
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().full_text(),
              "Failed to read HTTP response body as text: transfer closed with 10 bytes remaining "
              "to read");
    // A fresh response, so that bytes() meets a body nobody has read.
    https::BlockingResponse r2;
    r2.body = https::BlockingResponseBody(to_bytes("part"), cut);
    auto b = r2.bytes();
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().full_text(),
              "Failed to read HTTP response body: transfer closed with 10 bytes remaining to read");
    https::AsyncResponse a(200, {}, to_bytes("part"), cut);
    // The async response is read as an rvalue: reading uses it up, so it is not touched
    // afterwards.
    auto ab = std::move(a).bytes();
    ASSERT_FALSE(ab);
    EXPECT_EQ(ab.error().own_message(), "Failed to read HTTP response body");
    // The added context keeps the kind of the cause, so callers can still tell a cut transfer from
    // other failures.
    EXPECT_EQ(ab.error().kind(), vrn::ErrorKind::UnexpectedEof);
}

TEST(HttpsHeaderMapTest, LooksNamesUpIgnoringCase) {
    https::HeaderMap h;
    h.entries = {{"Content-Type", "a"}, {"content-type", "b"}, {"X-Other", "c"}};
    // Two entries match when case is ignored, and the first one wins.
    EXPECT_EQ(h.get("CONTENT-TYPE"), "a");
    EXPECT_EQ(h.get("x-other"), "c");
    // A missing header gives no value rather than an empty string.
    EXPECT_FALSE(h.get("missing").has_value());
}

}  // namespace
