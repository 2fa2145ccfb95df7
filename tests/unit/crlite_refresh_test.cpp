/*
 * Exercises the refresh of the on-disk CRLite cache from end to end, with the clock, the storage
 * directory and the downloads all replaced. Most tests seed or damage a cache, call
 * ensure_crlite_cache_ready_with_timeout, then compare the returned manifest or error with the
 * URLs that FakeSource recorded, which shows whether a refresh ran and what it fetched. The clock,
 * the refresh records, the settings and the download override outlive a single test, so the
 * fixture resets them both before and after. The last tests call the record selection and URL
 * rules directly, without a cache.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "crlite/crlite_test_support.h"
#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/https/https_internal.h"
#include "utilities/invocation_settings/invocation_settings.h"
#include "utilities/logging/log_sink.h"
#include "utilities/testing/testing.h"

namespace {

namespace c = vrn_utilities::https::crlite;
namespace https = vrn_utilities::https;
namespace t = vrn_test::crlite;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SysTime = std::chrono::system_clock::time_point;

// Unix seconds at which the fake clock starts. Stamps are written as offsets from it, so kNow -
// 21'600 means a manifest six hours old.
constexpr std::uint64_t kNow = 1'800'000'000;
const t::LogId kLog = t::log_id_from_byte(0x42);

// The serial is the only input that varies, which gives the seeded files different contents and
// therefore different digests.
std::vector<std::uint8_t> filter_bytes(std::uint8_t serial) {
    return t::filter_for_log(kLog, 0, 100,
                             {t::revoked_only(std::vector<std::uint8_t>(32, 9), {{serial}})})
        .encode();
}

// The mirror that the default settings choose.
const c::CRLiteSource kSource = c::resolve_crlite_source();

// Serves URLs from a table and records every request.
struct FakeSource {
    // Guards the table and the request log, because get() can run on several threads at once. Some
    // tests write files or collection_error directly without it; that holds only because no
    // download is running at that moment.
    std::mutex mutex;
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> requests;
    std::optional<vrn::Error> collection_error;

    // Adds to the table without clearing it, so entries from an earlier call stay unless they have
    // the same URL. The collection text is built from the same seeds, so its digests and sizes
    // agree with the bytes served.
    void serve(const std::vector<t::SeedFile>& seeds) {
        std::lock_guard lock(mutex);
        const std::string text = t::collection_json_for(seeds);
        files[kSource.collection_url] = std::vector<std::uint8_t>(text.begin(), text.end());
        for (const auto& s : seeds) files[kSource.attachments_base_url + s.filename] = s.bytes;
    }
    // Logs the request before looking it up, so failed requests also show up in taken().
    vrn::Result<std::vector<std::uint8_t>> get(std::string_view url) {
        std::lock_guard lock(mutex);
        requests.emplace_back(url);
        // Takes precedence over the table, so a test can serve a full set of files and still make
        // just the record list fail.
        if (url == kSource.collection_url && collection_error) return vrn::fail(*collection_error);
        const auto it = files.find(std::string(url));
        if (it == files.end()) return vrn::failf("no such file {}", url);
        return it->second;
    }
    // Empties the log as it reads it, so each check sees only the requests made since the previous
    // one.
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return std::exchange(requests, {});
    }
};

// Records the WARN lines of the module.
struct RecordingSink final : vrn::log::Sink {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    // Passes Warn and the levels that sort before it. The target must match exactly, so lines from
    // any other target are dropped.
    bool enabled(vrn::log::Level level, std::string_view target) const noexcept override {
        return level <= vrn::log::Level::Warn && target == "vrn_utilities::https::crlite";
    }
    void write_own(vrn::log::Level, std::string_view, std::string_view, std::uint32_t,
                   std::uint32_t, std::string message) noexcept override {
        std::lock_guard lock(mutex);
        lines.push_back(std::move(message));
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
};

// Installs the sink on the first call, so lines logged before that are not captured. The object is
// deliberately never deleted: the pointer handed to install_sink must stay valid for the rest of
// the process.
RecordingSink& sink() {
    static RecordingSink* s = [] {
        auto* r = new RecordingSink;
        vrn::log::install_sink(r);
        return r;
    }();
    return *s;
}

// Gives each test its own storage directory, download table and movable clock, all keyed or named
// after the running test.
class CRLiteRefresh : public ::testing::Test {
  protected:
    // The clock and download hooks capture this, so they must not outlive the fixture; TearDown
    // removes both. The storage guard comes before anything that asks for the cache directory.
    void SetUp() override {
        name_ = std::string("crlite_refresh_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base ? base : fs::temp_directory_path().string()) / name_;
        // Clears what an aborted earlier run may have left, since the directory name is the same
        // on every run.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        storage_.emplace(vrn_utilities::testing::set_test_storage_dir_sync(dir_));
        test_name_.emplace(vrn_utilities::testing::push_current_test_name(name_));
        now_ = SysTime(std::chrono::seconds(kNow));
        c::set_crlite_clock_for_testing({[this] { return now_.load(); }});
        c::reset_refresh_records_for_testing();
        c::set_test_download_override(name_,
                                      [this](std::string_view url) { return source_.get(url); });
        vrn_utilities::invocation_settings::set_settings({});
    }
    // Removes the hooks that point into this object first, then releases the guards in the reverse
    // of the order they were taken, and deletes the directory only once the storage guard is gone.
    void TearDown() override {
        vrn_utilities::invocation_settings::set_settings({});
        c::clear_test_download_override(name_);
        c::set_crlite_clock_for_testing({});
        c::reset_refresh_records_for_testing();
        test_name_.reset();
        storage_.reset();
        fs::remove_all(dir_);
    }
    fs::path cache() const { return *c::get_crlite_cache_dir(); }

    // One full filter and two deltas with rising timestamps. Both deltas are newer than the full
    // filter (2000 and 3000 against 1000), so record selection keeps them, in this order.
    const std::vector<t::SeedFile> files_ = {{"full.filter", filter_bytes(1), 1000, false},
                                             {"d1.delta", filter_bytes(2), 2000, true},
                                             {"d2.delta", filter_bytes(3), 3000, true}};
    std::string name_;
    fs::path dir_;
    // Optional, so that SetUp can take the guards and TearDown can release them at a chosen point
    // instead of at destruction.
    std::optional<vrn_utilities::testing::BlockingGuard> storage_;
    std::optional<vrn_utilities::testing::TestNameGuard> test_name_;
    // Atomic because the clock hook may read it from other threads than the one that moves it.
    std::atomic<SysTime> now_;
    FakeSource source_;
};

TEST_F(CRLiteRefresh, FreshnessDecidesWhetherToRefresh) {
    source_.serve(files_);
    struct Case {
        const char* name;
        std::uint64_t stamp;
        bool refreshes;
    };
    // The limit is six hours and still counts as fresh when hit exactly: with now at
    // 1'800'000'000, a stamp of 1'799'978'400 is kept and 1'799'978'399 is refreshed. A future
    // stamp counts as fresh, but one too large to convert to a time point counts as stale.
    const Case cases[] = {
        {"exactly 21,600 s old", kNow - 21'600, false},
        {"21,601 s old", kNow - 21'601, true},
        {"dated in the future", kNow + 3600, false},
        {"stamp beyond any time point", UINT64_MAX, true},
    };
    for (const auto& k : cases) {
        // Seeds again on every turn, because a refresh in the previous case has rewritten the
        // manifest with its own stamp.
        t::seed_cache(cache(), files_, k.stamp);
        auto m = c::ensure_crlite_cache_ready_with_timeout(5s);
        ASSERT_TRUE(m) << k.name << ": " << m.error().full_text();
        // A refresh stamps the manifest with the clock's current time; without one the stamp comes
        // back untouched.
        EXPECT_EQ(m->last_updated_unix_seconds, k.refreshes ? kNow : k.stamp) << k.name;
        // Files on disk match the records, so a refresh only fetches the record list.
        const auto requests = source_.taken();
        EXPECT_EQ(requests, k.refreshes ? std::vector<std::string>{kSource.collection_url}
                                        : std::vector<std::string>{})
            << k.name;
    }
}

TEST_F(CRLiteRefresh, EmptyCacheDownloadsEverythingAndWritesTheManifestLast) {
    source_.serve(files_);
    auto m = c::ensure_crlite_cache_ready_with_timeout(std::nullopt);
    ASSERT_TRUE(m) << m.error().full_text();
    // The order is part of the expectation: the record list first, then the full filter, then the
    // deltas from oldest to newest.
    EXPECT_EQ(
        source_.taken(),
        (std::vector<std::string>{
            kSource.collection_url, kSource.attachments_base_url + "full.filter",
            kSource.attachments_base_url + "d1.delta", kSource.attachments_base_url + "d2.delta"}));
    EXPECT_EQ(m->source, kSource);
    EXPECT_EQ(m->channel, "default");
    EXPECT_EQ(m->last_updated_unix_seconds, kNow);
    ASSERT_TRUE(m->current_filter);
    // The path is relative to the cache directory and starts with the channel name; digest, size
    // and timestamp come from the record.
    EXPECT_EQ(*m->current_filter,
              (c::CRLiteArtifact{"default/full.filter", t::sha256_hex(files_[0].bytes),
                                 files_[0].bytes.size(), 1000, false}));
    ASSERT_EQ(m->deltas.size(), 2u);
    EXPECT_EQ(m->deltas[1].relative_path, "default/d2.delta");
    // Two dereferences: one for the result, one for the optional manifest inside it. The manifest
    // read back from disk must equal the one returned.
    EXPECT_EQ(**c::load_crlite_manifest(), *m);
    // The record list is kept byte for byte as it was served.
    std::ifstream in(cache() / "collection.json", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), t::collection_json_for(files_));
    EXPECT_TRUE(c::CachedCRLiteState::load_from_disk());
}

TEST_F(CRLiteRefresh, SkipSettingReturnsWhatIsThereAndWritesNothing) {
    vrn_utilities::invocation_settings::InvocationSettings s;
    s.insecure_skip_crlite_check = true;
    vrn_utilities::invocation_settings::set_settings(s);
    auto m = c::ensure_crlite_cache_ready_with_timeout(5s);
    ASSERT_TRUE(m) << m.error().full_text();
    EXPECT_EQ(m->channel, "default");
    // With no manifest on disk the caller gets an empty one, whose stamp of 0 marks that no update
    // has taken place.
    EXPECT_EQ(m->last_updated_unix_seconds, 0u);
    EXPECT_FALSE(m->current_filter);
    EXPECT_TRUE(m->deltas.empty());
    EXPECT_FALSE(fs::exists(cache() / "manifest.json"));
    EXPECT_TRUE(source_.taken().empty());

    // A stale manifest is returned unchanged.
    t::seed_cache(cache(), files_, 5);
    // The source serves nothing in this test, so an attempted refresh could not succeed; getting
    // stamp 5 back shows that the age check was skipped too.
    EXPECT_EQ(c::ensure_crlite_cache_ready_with_timeout(5s)->last_updated_unix_seconds, 5u);
}

TEST_F(CRLiteRefresh, UnreadableManifestFailsWithoutRefresh) {
    source_.serve(files_);
    // Cut-off JSON. The temporary stream is closed at the end of the statement, so the text is on
    // disk before the call below.
    std::ofstream(cache() / "manifest.json") << "{";
    auto m = c::ensure_crlite_cache_ready_with_timeout(5s);
    ASSERT_FALSE(m);
    // own_message() is the outermost message alone, without the parser's cause that full_text()
    // would append.
    EXPECT_EQ(m.error().own_message(),
              "Failed to parse CRLite manifest " + (cache() / "manifest.json").string());
    EXPECT_TRUE(source_.taken().empty());
}

TEST_F(CRLiteRefresh, DamagedFileIsFetchedAgainAlone) {
    source_.serve(files_);
    // Only ten seconds old, so age gives no reason to refresh; the file removed next is the sole
    // trigger.
    t::seed_cache(cache(), files_, kNow - 10);
    fs::remove(cache() / "default/full.filter");
    // Drains earlier lines and, if this is the first use, installs the sink before the call that
    // should log.
    sink().take();
    auto m = c::ensure_crlite_cache_ready_with_timeout(5s);
    ASSERT_TRUE(m) << m.error().full_text();
    const auto path = (cache() / "default/full.filter").string();
    EXPECT_EQ(
        sink().take(),
        std::vector<std::string>{
            "CRLite cache files are missing or corrupted, will attempt refresh: Failed to read "
            "CRLite filter " +
            path + ": No such file or directory (os error 2)"});
    // Both deltas still match their digests and are not requested; only the record list and the
    // missing file are.
    EXPECT_EQ(source_.taken(),
              (std::vector<std::string>{kSource.collection_url,
                                        kSource.attachments_base_url + "full.filter"}));
    EXPECT_EQ(m->last_updated_unix_seconds, kNow);
    EXPECT_TRUE(fs::exists(cache() / "collection.json"));
}

TEST_F(CRLiteRefresh, DamagedCacheRefreshesAreRateLimited) {
    source_.serve(files_);
    t::seed_cache(cache(), files_, kNow - 10);
    fs::remove(cache() / "default/d1.delta");
    // This repair succeeds and is recorded at kNow, which starts the 15-minute interval for the
    // next one.
    ASSERT_TRUE(c::ensure_crlite_cache_ready_with_timeout(5s));
    // Damaged again ten minutes later: blocked.
    now_ = now_.load() + 10min;
    fs::remove(cache() / "default/d1.delta");
    auto blocked = c::ensure_crlite_cache_ready_with_timeout(5s);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().full_text(),
              "CRLite cache is corrupted or missing, and refresh is rate-limited");
    // A stale cache is never rate-limited.
    now_ = now_.load() + 7h;
    EXPECT_TRUE(c::ensure_crlite_cache_ready_with_timeout(5s));
}

TEST_F(CRLiteRefresh, RateLimitRule) {
    const SysTime start = now_.load();
    EXPECT_FALSE(c::should_rate_limit_refresh());
    c::record_refresh_time();
    struct Case {
        const char* name;
        std::chrono::seconds after;
        bool limited;
    };
    // Refreshes must be at least 900 s apart, and exactly 900 s is enough. A record that lies in
    // the future does not block, so setting the clock back cannot lock refreshes out.
    const Case cases[] = {
        {"899 s after the last", 899s, true},
        {"exactly 900 s after the last", 900s, false},
        {"last one in the future", -60s, false},
    };
    for (const auto& k : cases) {
        now_ = start + k.after;
        EXPECT_EQ(c::should_rate_limit_refresh(), k.limited) << k.name;
    }
    // Ten within 24 hours block, however far apart; one exactly 24 h old is forgotten.
    c::reset_refresh_records_for_testing();
    // Records refreshes at hours 0 to 9. At hour 23 the latest is 14 hours old, so the 900 s rule
    // is satisfied and only the count of ten blocks. At hour 24 the first is exactly 24 h old and
    // drops out, leaving nine.
    for (int i = 0; i < 10; ++i) {
        now_ = start + std::chrono::hours(i);
        c::record_refresh_time();
    }
    now_ = start + 23h;
    EXPECT_TRUE(c::should_rate_limit_refresh());
    now_ = start + 24h;
    EXPECT_FALSE(c::should_rate_limit_refresh());
}

TEST(CRLiteFailureMemo, RemembersForFiveSeconds) {
    c::reset_refresh_records_for_testing();
    // Well above zero, so that the case one second before the failure is still a positive time.
    // The memo takes its time points as arguments, so no clock has to be replaced here.
    const auto t0 = std::chrono::steady_clock::time_point(100s);
    c::remember_refresh_failure(t0, "GET x: boom");
    struct Case {
        const char* name;
        std::chrono::milliseconds after;
        bool remembered;
    };
    const Case cases[] = {
        {"at once", 0ms, true},
        {"4.999 s later", 4999ms, true},
        {"5 s later", 5000ms, false},
        {"clock before the failure", -1000ms, true},
    };
    // The last case runs after the 5 s lookup has already found nothing and still expects the
    // text, so a lookup past the limit must not erase the memo.
    for (const auto& k : cases) {
        EXPECT_EQ(c::remembered_refresh_failure(t0 + k.after).has_value(), k.remembered) << k.name;
    }
    EXPECT_EQ(c::remembered_refresh_failure(t0), "GET x: boom");
    c::clear_refresh_failure();
    EXPECT_FALSE(c::remembered_refresh_failure(t0));
}

TEST_F(CRLiteRefresh, FailuresAreReturnedAndRetriedInTestMode) {
    source_.serve(files_);
    source_.collection_error = vrn::Error("connection refused");
    for (int i = 0; i < 2; ++i) {
        auto m = c::ensure_crlite_cache_ready_with_timeout(5s);
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().full_text(), "connection refused");
    }
    // Two requests for two calls made back to back: the second reached the source instead of being
    // answered from the five-second failure memo.
    EXPECT_EQ(source_.taken().size(), 2u);
}

// A fault inside the refresh (such as a blocking GET waiting for its own executor) marks the
// refresh lock poisoned but does not leave it locked: a later call on another thread fails at
// once with the poison text, and a fresh cache is still served by the quick check. The poison
// lasts for the rest of the process, so this runs in a child process.
TEST_F(CRLiteRefresh, FaultDuringRefreshPoisonsTheLockWithoutHoldingIt) {
    // In this style the child process runs the test binary again for this one test, rather than
    // continuing from a fork of a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [this] {
        // Replaces the hook from SetUp with one that throws vrn::Fault instead of returning an
        // error, so the fault unwinds through the refresh while it holds its lock.
        c::set_test_download_override(
            name_, [](std::string_view) -> vrn::Result<std::vector<std::uint8_t>> {
                vrn::fault("the download hook broke");
            });
        try {
            (void)c::ensure_crlite_cache_ready_with_timeout(5s);
            // Writes a line that the expected text does not contain, so a refresh without a fault
            // fails the test.
            std::fputs("no fault\n", stderr);
        } catch (const vrn::Fault& f) {
            std::fprintf(stderr, "fault: %s\n", f.what());
        }
        std::string later;
        // The new thread takes its own storage and name guards instead of relying on those of the
        // fixture. Its first call finds an empty cache, must refresh and so meets the poisoned
        // lock; after seeding at kNow, the second is answered without that lock.
        std::thread other([&] {
            auto storage = vrn_utilities::testing::set_test_storage_dir_sync(dir_);
            auto name = vrn_utilities::testing::push_current_test_name(name_);
            auto m = c::ensure_crlite_cache_ready_with_timeout(5s);
            later = m ? "ok" : m.error().full_text();
            t::seed_cache(cache(), files_, kNow);
            m = c::ensure_crlite_cache_ready_with_timeout(5s);
            later += m ? " / fresh served" : " / " + m.error().full_text();
        });
        other.join();
        std::fprintf(stderr, "later: %s\n", later.c_str());
        // Ends the child without running TearDown. The parent uses the same directory name, and
        // its own TearDown removes the directory.
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                "fault: the download hook broke\nlater: CRLITE_REFRESH_MUTEX poisoned: poisoned "
                "lock: another task failed inside / fresh served");
}

TEST_F(CRLiteRefresh, CollectionProblems) {
    struct Case {
        const char* name;
        std::string body;
        std::string message;
    };
    // A record without a channel belongs to the default one: the last case gets as far as the
    // search for a full filter, whereas the beta record is filtered out before that.
    const Case cases[] = {
        {"not UTF-8", "\xff\xfe", "Failed to decode CRLite test response body as UTF-8"},
        {"not JSON", "<html>", "Failed to parse CRLite collection response"},
        {"other channel only", R"({"data": [{"id": "a", "channel": "beta", "details": {"name": "n"},
            "attachment": {"hash": "h", "size": 1, "filename": "f", "location": "l"}}]})",
         "No CRLite records found for channel default"},
        {"no full filter", R"({"data": [{"id": "a", "incremental": true, "details": {"name": "n"},
            "attachment": {"hash": "h", "size": 1, "filename": "f", "location": "l"}}]})",
         "No CRLite full filter found for channel default"},
    };
    for (const auto& k : cases) {
        source_.files[kSource.collection_url] =
            std::vector<std::uint8_t>(k.body.begin(), k.body.end());
        auto m = c::ensure_crlite_cache_ready_with_timeout(5s);
        ASSERT_FALSE(m) << k.name;
        EXPECT_EQ(m.error().own_message(), k.message) << k.name;
    }
    // None of the failed attempts may leave a manifest behind, or a later call could take the
    // cache for a usable one.
    EXPECT_FALSE(fs::exists(cache() / "manifest.json"));
}

TEST_F(CRLiteRefresh, DownloadedArtifactIsChecked) {
    source_.serve(files_);
    const std::string full_url = kSource.attachments_base_url + "full.filter";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> served;
        std::string message;
    };
    // The extra byte changes both digest and length, and the expected message is the one about the
    // digest, so that check comes before the size check.
    auto longer = files_[0].bytes;
    longer.push_back(0);
    const Case cases[] = {
        {"wrong digest and length", longer,
         "CRLite artifact hash mismatch for " + full_url + ": expected " +
             t::sha256_hex(files_[0].bytes) + ", got " + t::sha256_hex(longer)},
    };
    for (const auto& k : cases) {
        source_.files[full_url] = k.served;
        auto m = c::ensure_crlite_cache_ready_with_timeout(5s);
        ASSERT_FALSE(m) << k.name;
        EXPECT_EQ(m.error().full_text(), k.message) << k.name;
    }
    // Right digest, wrong declared size.
    auto text = t::collection_json_for(files_);
    // Rewrites the first matching size, which has to be the one of the full filter. If the text
    // were not found, replace would throw std::out_of_range instead of leaving the collection
    // unchanged.
    const std::string size_text = "\"size\": " + std::to_string(files_[0].bytes.size());
    text.replace(text.find(size_text), size_text.size(), "\"size\": 1");
    source_.files[kSource.collection_url] = std::vector<std::uint8_t>(text.begin(), text.end());
    // Puts the right bytes back after the loop, so the digest passes and only the declared size of
    // 1 can fail.
    source_.files[full_url] = files_[0].bytes;
    auto m = c::ensure_crlite_cache_ready_with_timeout(5s);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().full_text(),
              fmt::format("CRLite artifact size mismatch for {}: expected 1, got {}", full_url,
                          files_[0].bytes.size()));
}

TEST_F(CRLiteRefresh, SpentBudgetFailsAtTheCollectionGet) {
    // Without the override the request takes the ordinary GET path, where the time budget is
    // enforced.
    c::clear_test_download_override(name_);
    // Every reading of the monotonic clock is 5 s later than the one before.
    auto ticks = std::make_shared<std::atomic<int>>(0);
    // The readings are 0 s, 5 s, 10 s and so on, so a 5 s budget that starts at one reading is
    // used up by the next. The counter is shared so that copies of the hook keep counting
    // together.
    https::set_steady_clock_for_testing([ticks] {
        return std::chrono::steady_clock::time_point(std::chrono::seconds(5 * ticks->fetch_add(1)));
    });
    auto m = c::ensure_crlite_cache_ready_with_timeout(5s);
    // Restored before the assertions, because a failing ASSERT returns at once and would leave the
    // false clock to later tests.
    https::set_steady_clock_for_testing({});
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().full_text(),
              "GET " + kSource.collection_url + ": Request timed out after 5s");
}

TEST_F(CRLiteRefresh, ArtifactsOnDiskAreReusedWithoutTheBudget) {
    source_.serve(files_);
    t::seed_cache(cache(), files_, 1);
    // Built from a time point one hour ago with a budget of 1 s, so no time is left.
    const https::Deadline spent(std::chrono::steady_clock::now() - 1h, 1s);
    c::CRLiteCollectionRecord record;
    record.attachment = {
        t::sha256_hex(files_[0].bytes), files_[0].bytes.size(), "full.filter", "full.filter", {}};
    // The file on disk matches the record's digest and size, so it is reused before the deadline
    // matters. The same deadline is refused below, where a GET would be needed.
    auto a = c::fetch_and_cache_artifact(kSource, record, spent);
    ASSERT_TRUE(a) << a.error().full_text();
    EXPECT_TRUE(source_.taken().empty());
    EXPECT_EQ(c::ensure_time_left(spent, "https://x/y").error().full_text(),
              "GET https://x/y: Request timed out after 1s");
    // A default-constructed deadline sets no limit.
    EXPECT_TRUE(c::ensure_time_left(https::Deadline(), "u"));
}

TEST_F(CRLiteRefresh, ConcurrentCallersRefreshOnce) {
    source_.serve(files_);
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            // Each thread sets the test name and storage directory itself, so that its call finds
            // the fake source and this test's cache.
            auto name = vrn_utilities::testing::push_current_test_name(name_);
            auto storage = vrn_utilities::testing::set_test_storage_dir_sync(dir_);
            if (c::ensure_crlite_cache_ready_with_timeout(5s)) ++ok;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok.load(), 4);
    const auto requests = source_.taken();
    // The callers that did not refresh must find the fresh manifest once the refreshing one is
    // done, instead of fetching the list again.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), kSource.collection_url), 1);
}

// Fills just the fields that selection looks at. The attachment stays empty, and a missing channel
// stands for the default one.
c::CRLiteCollectionRecord rec(std::string id, bool incremental, std::optional<std::uint64_t> ts,
                              std::optional<std::string> channel = std::nullopt) {
    c::CRLiteCollectionRecord r;
    r.id = std::move(id);
    r.incremental = incremental;
    r.effective_timestamp = ts;
    r.channel = std::move(channel);
    return r;
}

TEST(CRLiteSelection, PicksTheNewestFullFilterAndItsDeltas) {
    struct Case {
        const char* name;
        std::vector<c::CRLiteCollectionRecord> records;
        std::string full;
        std::vector<std::string> deltas;
    };
    // In the first case f1 (10) beats f0 (1), and the beta record is ignored despite its 99. Delta
    // d0 (5) is older than f1 and dropped; d1 (10) and d2 (20) come back sorted by time, not in
    // response order. A delta without a timestamp sorts first, hence e before d.
    const Case cases[] = {
        {"newest full wins, older delta dropped, equal delta kept",
         {rec("d0", true, 5), rec("f1", false, 10), rec("d2", true, 20), rec("d1", true, 10),
          rec("f0", false, 1), rec("other", false, 99, "beta")},
         "f1",
         {"d1", "d2"}},
        {"equal full timestamps: the later in the response",
         {rec("a", false, 7), rec("b", false, 7)},
         "b",
         {}},
        {"full without timestamp keeps every delta",
         {rec("d", true, 3), rec("f", false, std::nullopt), rec("e", true, std::nullopt)},
         "f",
         {"e", "d"}},
        {"explicit default channel", {rec("f", false, 1, "default")}, "f", {}},
    };
    for (const auto& k : cases) {
        c::CRLiteCollectionResponse response{k.records};
        auto s = c::select_current_records(response, "default");
        ASSERT_TRUE(s) << k.name;
        EXPECT_EQ(s->full.id, k.full) << k.name;
        std::vector<std::string> ids;
        for (const auto& d : s->deltas) ids.push_back(d.id);
        EXPECT_EQ(ids, k.deltas) << k.name;
    }
}

TEST(CRLiteSelection, AttachmentUrls) {
    const auto src = c::CRLiteSource::vrn_mirror("https://m.example");
    struct Case {
        const char* location;
        const char* url;
    };
    const Case cases[] = {
        {"https://cdn.example/a.filter", "https://cdn.example/a.filter"},
        {"http://cdn.example/a.filter", "http://cdn.example/a.filter"},
        {"HTTPS://cdn.example/a.filter",
         "https://m.example/crlite/artifacts/HTTPS://cdn.example/a.filter"},
        {"/x/a.filter", "https://m.example/crlite/artifacts/x/a.filter"},
        {"x/a.filter", "https://m.example/crlite/artifacts/x/a.filter"},
        {"//a", "https://m.example/crlite/artifacts/a"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c::resolve_attachment_url(src, k.location), k.url) << k.location;
}

}  // namespace
