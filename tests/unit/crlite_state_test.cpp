/*
 * Checks how a cached CRLite set is loaded from disk and shared between callers. The fixture
 * points storage at a directory of its own and fixes the clock; seed() then writes filter files
 * with a matching manifest, which tests damage or edit before loading.
 * CachedCRLiteState::load_from_disk reads the manifest and verifies and parses every file it
 * names, while get_or_load_crlite_state keeps the loaded set and replaces it when the manifest's
 * update stamp changes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "crlite/crlite_test_support.h"
#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/testing/testing.h"

namespace {

namespace c = vrn_utilities::https::crlite;
namespace t = vrn_test::crlite;
namespace fs = std::filesystem;

constexpr std::uint64_t kNow = 1'800'000'000;

const t::LogId kLog = t::log_id_from_byte(0x5a);

// The same serial gives the same bytes on every call; tests rely on this when they call it again
// to compare with what was loaded.
std::vector<std::uint8_t> good_filter(std::uint8_t serial) {
    return t::filter_for_log(kLog, 0, 100,
                             {t::revoked_only(std::vector<std::uint8_t>(32, 1), {{serial}})})
        .encode();
}

// Holds the storage guard for the length of a test. The clock is fixed at kNow, so a stamp such as
// kNow - 10 has the same age however slowly the test runs.
class CRLiteState : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base ? base : fs::temp_directory_path().string()) /
               ("crlite-state-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        guard_.emplace(vrn_utilities::testing::set_test_storage_dir_sync(dir_));
        c::set_crlite_clock_for_testing(
            {[] { return std::chrono::system_clock::time_point(std::chrono::seconds(kNow)); }});
    }
    // The clock is process-wide and has to be put back for later tests. The directory goes last,
    // after the guard that points at it.
    void TearDown() override {
        c::set_crlite_clock_for_testing({});
        guard_.reset();
        fs::remove_all(dir_);
    }
    fs::path cache() const { return *c::get_crlite_cache_dir(); }
    c::CRLiteCacheManifest seed(std::vector<t::SeedFile> files, std::uint64_t stamp = kNow) {
        return t::seed_cache(cache(), files, stamp);
    }

    fs::path dir_;
    std::optional<vrn_utilities::testing::BlockingGuard> guard_;
};

// Makes the file one byte longer than the manifest says. The stream is a temporary, so the byte is
// written and the file closed when the statement ends.
void append_byte(const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::app) << 'x'; }

TEST_F(CRLiteState, LoadsTheFullFilterThenTheDeltas) {
    seed({{"full.filter", good_filter(1), 10, false},
          {"d1.delta", good_filter(2), 20, true},
          {"d2.delta", good_filter(3), 30, true}});
    auto s = c::CachedCRLiteState::load_from_disk();
    ASSERT_TRUE(s) << s.error().full_text();
    ASSERT_EQ(s->filters.size(), 3u);
    // Index 0 is the full filter and the deltas follow in manifest order, so index 1 holds d1.
    EXPECT_EQ(s->filters[1].bytes(), good_filter(2));
    EXPECT_EQ(s->manifest.deltas.size(), 2u);
}

TEST_F(CRLiteState, ManifestWithoutFiltersLoadsAndAnswersStale) {
    // An empty list still writes a valid manifest. Loading it is no error; the lack of coverage
    // shows up only as the Stale answer to a query.
    seed({});
    auto s = c::CachedCRLiteState::load_from_disk();
    ASSERT_TRUE(s) << s.error().full_text();
    const std::vector<c::CRLiteTimestampEntry> scts = {{kLog, 1}};
    EXPECT_EQ(s->revocation_status_with_coverage_requirement(std::vector<std::uint8_t>{1},
                                                             std::vector<std::uint8_t>{1}, scts, 1),
              c::CRLiteStatus::Stale);
}

TEST_F(CRLiteState, LoadFailures) {
    auto v2 = t::filter_for_log(kLog, 0, 1, {});
    v2.version = 2;
    auto v4 = v2;
    v4.version = 4;
    struct Case {
        const char* name;
        std::vector<t::SeedFile> files;
        std::function<void(const fs::path&)> damage;
        std::string message;  // {full} and {delta} stand for the files' paths
    };
    // Cases without a damage step store bytes whose digest the manifest records correctly, so they
    // pass the integrity check and fail in the parser. The others change the file after seeding,
    // so the manifest no longer describes it and loading stops before parsing.
    const Case cases[] = {
        {"version 2",
         {{"full.filter", v2.encode(), 1, false}},
         nullptr,
         "Failed to parse CRLite filter: UnsupportedVersion"},
        {"version 4",
         {{"full.filter", v4.encode(), 1, false}},
         nullptr,
         "Failed to parse CRLite filter: UnsupportedVersion"},
        {"one byte",
         {{"full.filter", {3}, 1, false}},
         nullptr,
         "Failed to parse CRLite filter: Deserialize"},
        {"full filter one byte longer",
         {{"full.filter", good_filter(1), 1, false}},
         [](const fs::path& c) { append_byte(c / "default/full.filter"); },
         "CRLite filter integrity check failed for {full}"},
        {"full filter with another digest",
         {{"full.filter", good_filter(1), 1, false}},
         [](const fs::path& c) {
             // Replaces the contents with another well-formed filter, so only the comparison with
             // the manifest can reject it. The pointer and the length come from two separate
             // calls, which works because both return the same bytes.
             std::ofstream(c / "default/full.filter", std::ios::binary | std::ios::trunc)
                 .write(reinterpret_cast<const char*>(good_filter(9).data()),
                        static_cast<std::streamsize>(good_filter(9).size()));
         },
         "CRLite filter integrity check failed for {full}"},
        {"full filter missing",
         {{"full.filter", good_filter(1), 1, false}},
         [](const fs::path& c) { fs::remove(c / "default/full.filter"); },
         "Failed to read CRLite filter {full}"},
        {"delta one byte longer",
         {{"full.filter", good_filter(1), 1, false}, {"d.delta", good_filter(2), 2, true}},
         [](const fs::path& c) { append_byte(c / "default/d.delta"); },
         "CRLite delta filter integrity check failed for {delta}"},
        {"delta missing",
         {{"full.filter", good_filter(1), 1, false}, {"d.delta", good_filter(2), 2, true}},
         [](const fs::path& c) { fs::remove(c / "default/d.delta"); },
         "Failed to read CRLite delta filter {delta}"},
    };
    for (const auto& k : cases) {
        // Writes the files and the manifest afresh, which undoes the damage from the case before.
        seed(k.files);
        if (k.damage) k.damage(cache());
        auto s = c::CachedCRLiteState::load_from_disk();
        ASSERT_FALSE(s) << k.name;
        std::string expected = k.message;
        // Swaps the placeholder for the real path, which is known only at run time; 6 and 7 are
        // the lengths of {full} and {delta}.
        if (auto at = expected.find("{full}"); at != std::string::npos)
            expected.replace(at, 6, (cache() / "default/full.filter").string());
        if (auto at = expected.find("{delta}"); at != std::string::npos)
            expected.replace(at, 7, (cache() / "default/d.delta").string());
        EXPECT_EQ(s.error().own_message(), expected) << k.name;
    }
}

TEST_F(CRLiteState, UpperCaseDigestFailsTheIntegrityCheck) {
    auto m = seed({{"full.filter", good_filter(1), 1, false}});
    // The digest has the same value but other letter case, and the comparison is on the text, so
    // it no longer matches. Only the manifest is saved again; the filter file stays intact.
    for (auto& ch : m.current_filter->sha256_hex) ch = static_cast<char>(std::toupper(ch));
    ASSERT_TRUE(c::save_crlite_manifest(m));
    auto s = c::CachedCRLiteState::load_from_disk();
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().own_message(), "CRLite filter integrity check failed for " +
                                           (cache() / "default/full.filter").string());
}

TEST_F(CRLiteState, TheSeedingScriptWritesALoadableCache) {
    const fs::path filter = dir_ / "input.filter";
    const auto bytes = good_filter(4);
    // Closed at the end of the statement, so the script started below reads the complete file.
    std::ofstream(filter, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // The script is given the storage directory, not the cache directory inside it, so it has to
    // arrive at the same layout as the C++ code. The test needs python3 on the path.
    const std::string cmd = std::string("python3 ") + VRN_SOURCE_DIR +
                            "/tests/crlite/seed_fresh_cache.py '" + dir_.string() + "' --filter '" +
                            filter.string() + "' --effective-ms 99";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto s = c::CachedCRLiteState::load_from_disk();
    ASSERT_TRUE(s) << s.error().full_text();
    ASSERT_EQ(s->filters.size(), 1u);
    EXPECT_EQ(s->filters[0].bytes(), bytes);
    EXPECT_EQ(s->manifest.current_filter->effective_timestamp, 99u);
}

TEST_F(CRLiteState, ConcurrentQueriesShareOneLoadedSet) {
    seed({{"full.filter", good_filter(1), 1, false}}, kNow - 10);
    std::atomic<int> loaded{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            auto storage = vrn_utilities::testing::set_test_storage_dir_sync(dir_);
            for (int k = 0; k < 20; ++k) {
                // Results are counted in an atomic and checked after the join: 4 threads with 20
                // queries each must give 80 successes, every one seeing exactly one filter.
                auto s = c::get_or_load_crlite_state();
                if (s && (*s)->filters.size() == 1) ++loaded;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(loaded.load(), 80);
}

TEST_F(CRLiteState, NoManifest) {
    auto s = c::CachedCRLiteState::load_from_disk();
    ASSERT_FALSE(s);
    // Loading by itself does not download anything, so an empty cache is reported as an error
    // here.
    EXPECT_EQ(s.error().own_message(), "No CRLite manifest is cached");
}

TEST_F(CRLiteState, ReloadsOnlyWhenTheUpdateStampChanges) {
    seed({{"full.filter", good_filter(1), 1, false}}, kNow - 10);
    auto first = c::get_or_load_crlite_state();
    ASSERT_TRUE(first) << first.error().full_text();

    // Changed filter files under the same stamp: the loaded set is reused.
    std::ofstream(cache() / "default/full.filter", std::ios::binary | std::ios::trunc) << "junk";
    auto again = c::get_or_load_crlite_state();
    ASSERT_TRUE(again);
    // The same pointer, not just equal content: the junk on disk was never read, because the stamp
    // had not changed.
    EXPECT_EQ(again->get(), first->get());

    // A new stamp whose files do not load: the error, and the old set stays cached.
    auto m = *c::load_crlite_manifest().value();
    // The junk file is still in place, so the new stamp forces a load that fails its integrity
    // check.
    m.last_updated_unix_seconds = kNow - 5;
    ASSERT_TRUE(c::save_crlite_manifest(m));
    EXPECT_FALSE(c::get_or_load_crlite_state());

    // A new stamp with intact files: the new set.
    seed({{"full.filter", good_filter(2), 1, false}}, kNow - 1);
    auto reloaded = c::get_or_load_crlite_state();
    ASSERT_TRUE(reloaded) << reloaded.error().full_text();
    // first is still held here, so its address cannot have been reused and a different pointer
    // proves that a new set was loaded.
    EXPECT_NE(reloaded->get(), first->get());
    EXPECT_EQ((*reloaded)->filters.at(0).bytes(), good_filter(2));
    EXPECT_EQ((*first)->filters.at(0).bytes(), good_filter(1));  // still valid for its holder
}

}  // namespace
