/*
 * Tests the installation record from its JSON text to its file on disk. One fixed sample record
 * and the exact text it must produce are the common ground: writing is compared with that text,
 * and variants made by replacing pieces of it are read back or refused with exact messages. The
 * tests on files then save and load in a folder of their own, to which a guard points the storage
 * folder, and check that errors and parallel saves leave a whole record behind.
 */
#include "installer/record/record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/folders/process.h"
#include "utilities/testing/testing.h"

namespace {

namespace record = vrn_installer::record;
namespace fs = std::filesystem;
using record::InstallConfig;
using record::InstallationRecord;
using record::ThemePreference;

// The parse result is dereferenced unchecked, so the text must be a valid RFC 3339 time.
vrn_utilities::time::Instant at(std::string_view text) { return *vrn_utilities::time::parse_rfc3339(text); }

// The date is set by hand because make takes none; only with a fixed date can the output be
// compared byte for byte with kSampleJson.
InstallationRecord sample() {
    auto config = InstallConfig::make("/home/u/Programs/Selvane", "/home/u/Selvane data");
    auto r = InstallationRecord::make(*vrn_installer::manifest::semver::parse("0.1.56"), config);
    r.install_date = at("2025-02-03T04:05:06Z");
    return r;
}

// This is the exact output for sample(), with two-space indents and no newline at the end. The
// line and column numbers expected in the refusal test are counted in this text, so a change of
// layout here shifts them.
constexpr std::string_view kSampleJson = R"({
  "format_version": 1,
  "varnel_version": "0.1.56",
  "install_date": "2025-02-03T04:05:06Z",
  "config": {
    "install_dir": "/home/u/Programs/Selvane",
    "storage_dir": "/home/u/Selvane data",
    "selected_features": [],
    "add_to_start_menu": true,
    "add_desktop_shortcut": true,
    "add_to_path": true,
    "theme": "auto",
    "language": "en-us"
  },
  "installed_files": []
})";

// Replaces the first occurrence only. A piece that is not found fails the running test but returns
// the text unchanged, so a table of cases is still built to its end and the message names the
// piece.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(InstallConfig, Defaults) {
    auto c = InstallConfig::make("/i", "/s");
    EXPECT_EQ(c.install_dir, "/i");
    EXPECT_EQ(c.storage_dir, "/s");
    EXPECT_TRUE(c.selected_features.empty());
    EXPECT_TRUE(c.add_to_start_menu && c.add_desktop_shortcut && c.add_to_path);
    EXPECT_EQ(c.theme, ThemePreference::Auto);
    EXPECT_EQ(c.language, "en-us");
}

TEST(InstallationRecord, WritesPrettyJson) {
    EXPECT_EQ(*record::to_pretty_json(sample()), kSampleJson);
    auto r = sample();
    r.add_file("bin/app.exe");
    r.add_file("docs/readme.txt.gz");
    // Given as docs, core but held in a set, so the order written here does not matter for the
    // comparison at the end.
    r.config.selected_features = {"docs", "core"};
    r.config.theme = ThemePreference::Dark;
    // A tenth of a microsecond: the fraction is written with nine digits, as 000000100, while the
    // sample's whole second is written with no fraction at all.
    r.install_date = at("2025-02-03T04:05:06.0000001Z");
    const std::string text = *record::to_pretty_json(r);
    EXPECT_NE(text.find("\"install_date\": \"2025-02-03T04:05:06.000000100Z\""), std::string::npos);
    EXPECT_NE(text.find("  \"installed_files\": [\n    \"bin/app.exe\",\n    \"docs/readme.txt.gz\"\n  ]\n}"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"theme\": \"dark\""), std::string::npos);
    // Reading back gives an equal record, so the fraction of the second, the theme and the files
    // all survive the round trip.
    EXPECT_EQ(*record::read_installation_record(text), r);
}

TEST(InstallationRecord, ReadsWhatTheRulesAllow) {
    // Each variant must read as the sample's config and date. The format version is not compared,
    // since the first case shows that 7 is accepted as readily as 1. In the last case 06:05:06 at
    // +02:00 is the same instant as 04:05:06Z.
    const std::pair<std::string_view, std::string> cases[] = {
        {"format version 7", replaced(std::string(kSampleJson), "\"format_version\": 1", "\"format_version\": 7")},
        {"extra keys at both levels", replaced(replaced(std::string(kSampleJson), "\"language\"", "\"x\": [1, {}], \"language\""),
                                               "\"installed_files\"", "\"y\": null, \"installed_files\"")},
        {"theme object form", replaced(std::string(kSampleJson), "\"theme\": \"auto\"", "\"theme\": {\"auto\": null}")},
        {"numeric offset", replaced(std::string(kSampleJson), "04:05:06Z", "06:05:06+02:00")},
    };
    for (const auto& [what, text] : cases) {
        auto r = record::read_installation_record(text);
        ASSERT_TRUE(r) << what << ": " << r.error().full_text();
        EXPECT_EQ(r->config, sample().config) << what;
        EXPECT_EQ(r->install_date, sample().install_date) << what;
    }
    // The positional form: every value in declared order, `config` included.
    auto positional = record::read_installation_record(
        R"([1, "0.1.56", "2025-02-03T04:05:06Z", ["/home/u/Programs/Selvane", "/home/u/Selvane data", [], )"
        R"(true, true, true, "auto", "en-us"], []])");
    ASSERT_TRUE(positional) << positional.error().full_text();
    EXPECT_EQ(*positional, sample());
    // Repeated features are merged rather than refused: a, b, a becomes the set of a and b. A
    // repeated key, by contrast, is an error.
    auto dup = record::read_installation_record(
        replaced(std::string(kSampleJson), "\"selected_features\": []", "\"selected_features\": [\"a\", \"b\", \"a\"]"));
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->config.selected_features, (std::set<std::string>{"a", "b"}));
}

TEST(InstallationRecord, RefusesWhatTheRulesRefuse) {
    const std::pair<std::string, std::string_view> cases[] = {
        {replaced(std::string(kSampleJson), "  \"install_date\": \"2025-02-03T04:05:06Z\",\n", ""),
         "missing field `install_date` at line 15 column 1"},
        {replaced(std::string(kSampleJson), ",\n    \"language\": \"en-us\"", ""),
         "missing field `language` at line 13 column 3"},
        {replaced(std::string(kSampleJson), "\"theme\": \"auto\"", "\"theme\": \"Dark\""),
         "unknown variant `Dark`, expected one of `auto`, `light`, `dark` at line 12 column 19"},
        {replaced(std::string(kSampleJson), "\"format_version\": 1", "\"format_version\": 256"),
         "invalid value: integer `256`, expected u8 at line 2 column 23"},
        {replaced(std::string(kSampleJson), "\"install_dir\": \"/home/u/Programs/Selvane\"", "\"install_dir\": 5"),
         "invalid type: integer `5`, expected path string at line 6 column 20"},
        {replaced(std::string(kSampleJson), "\"add_to_path\": true", "\"add_to_path\": true, \"add_to_path\": true"),
         "duplicate field `add_to_path` at line 11 column 38"},
        {std::string(kSampleJson) + "\n{}", "trailing characters at line 17 column 1"},
        {"\"x\"", "invalid type: string \"x\", expected struct InstallationRecord at line 1 column 3"},
        {"[1, \"0.1.56\"]", "invalid length 2, expected struct InstallationRecord with 5 elements at line 1 column 13"},
        {R"({"config": 5})", "invalid type: integer `5`, expected struct InstallConfig at line 1 column 12"},
        {R"({"config": ["/i"]})", "invalid length 1, expected struct InstallConfig with 8 elements at line 1 column 17"},
    };
    for (const auto& [text, message] : cases) {
        auto r = record::read_installation_record(text);
        ASSERT_FALSE(r) << message;
        EXPECT_EQ(r.error().full_text(), message);
    }
}

// Gives each test an empty folder that stands in for the storage folder, so save and load can be
// called without a path and do not touch a real installation.
class RecordFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        // The test's name is part of the folder, so different tests of this fixture can run side
        // by side in separate processes.
        dir_ = fs::path(base ? base : ::testing::TempDir()) /
               ("record-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The folder must exist and be empty before the guard redirects storage to it.
        guard_.emplace(vrn_utilities::testing::set_test_storage_dir_sync(dir_));
    }
    void TearDown() override {
        // The redirection ends before the folder is deleted, so it does not outlive its target.
        guard_.reset();
        fs::remove_all(dir_);
    }
    std::string file_text() {
        // Binary mode keeps line ends as they are, which the byte-for-byte comparison with
        // kSampleJson needs.
        std::ifstream in(dir_ / "installation.json", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Directory order is unspecified; the tests compare against a single name, where order cannot
    // matter.
    std::vector<std::string> entries() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        return names;
    }
    fs::path dir_;
    // Optional because the guard can only be made in SetUp, once dir_ is known, and has to be
    // released at a chosen moment in TearDown.
    std::optional<vrn_utilities::testing::BlockingGuard> guard_;
};

TEST_F(RecordFiles, SaveThenLoadGivesAnEqualRecord) {
    auto r = sample();
    // This differs from dir_ on purpose: the record still lands in dir_, which shows that save
    // takes its place from the current storage folder and not from the config it writes.
    r.config.storage_dir = "/somewhere/else";
    r.config.selected_features = {"core", "docs", "extras"};
    r.add_file("bin/app.exe");
    auto path = r.save();
    ASSERT_TRUE(path) << path.error().full_text();
    EXPECT_EQ(*path, dir_ / "installation.json");
    EXPECT_EQ(entries(), std::vector<std::string>{"installation.json"});  // no temporary left
    auto loaded = InstallationRecord::load();
    ASSERT_TRUE(loaded) << loaded.error().full_text();
    EXPECT_EQ(*loaded, r);

    // A later save replaces the file whole; keys the reader ignored are gone.
    std::ofstream(dir_ / "installation.json", std::ios::binary | std::ios::trunc)
        << replaced(std::string(kSampleJson), "\"installed_files\"", "\"extra\": 1, \"installed_files\"");
    ASSERT_TRUE(InstallationRecord::load()->save());
    EXPECT_EQ(file_text(), kSampleJson);
}

TEST_F(RecordFiles, LoadErrors) {
    const std::string quoted = "\"" + (dir_ / "installation.json").string() + "\"";
    auto missing = InstallationRecord::load();
    ASSERT_FALSE(missing);
    // own_message is the outer message alone, while the kind NotFound comes through from the
    // failed read beneath it.
    EXPECT_EQ(missing.error().own_message(), "Failed to read installation record from " + quoted);
    EXPECT_EQ(missing.error().kind(), vrn::ErrorKind::NotFound);

    // The byte FF cannot occur in UTF-8, so the load stops while reading, before any JSON is
    // parsed; the outer message is therefore the one about reading, not the one about
    // deserializing.
    std::ofstream(dir_ / "installation.json", std::ios::binary) << "{\"format_version\": \"\xff\"}";
    auto bad_utf8 = InstallationRecord::load();
    ASSERT_FALSE(bad_utf8);
    EXPECT_EQ(bad_utf8.error().chain(),
              (std::vector<std::string>{"Failed to read installation record from " + quoted,
                                        "stream did not contain valid UTF-8"}));

    std::ofstream(dir_ / "installation.json", std::ios::binary | std::ios::trunc)
        << replaced(std::string(kSampleJson), "\"theme\": \"auto\"", "\"theme\": \"Dark\"");
    auto bad = InstallationRecord::load();
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().own_message(), "Failed to deserialize installation record");
    // The parser's message is kept as the single cause under the general one.
    EXPECT_EQ(bad.error().causes().size(), 1u);
}

TEST_F(RecordFiles, SaveErrorsLeaveTheOldRecord) {
    auto r = sample();
    ASSERT_TRUE(r.save());
    // A path that is not valid UTF-8 has no JSON form. Serializing comes before any writing, so
    // this failure leaves the stored file untouched, as the comparison below confirms.
    r.config.install_dir = fs::path(std::string("/bad\xff"));
    auto bad = r.save();
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().chain(), (std::vector<std::string>{"Failed to serialize installation record",
                                                             "path contains invalid UTF-8 characters"}));
    EXPECT_EQ(file_text(), kSampleJson);

    // A folder where the temporary file would go makes the write fail.
    fs::create_directories(dir_ / fmt::format("installation.json.{}.tmp", vrn::platform::current_process_id()));
    auto blocked = sample().save();
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().own_message(),
              "Failed to write installation record to \"" + (dir_ / "installation.json").string() + "\"");
    EXPECT_EQ(file_text(), kSampleJson);
}

// Saves running at the same time never share a temporary file: each one writes a whole record
// and the file left behind is one of them.
TEST_F(RecordFiles, ConcurrentSavesEachWriteAWholeRecord) {
    constexpr int kThreads = 8;
    constexpr int kSaves = 25;
    // Each thread writes only to the slot with its own index, so the two arrays need no lock.
    int failed[kThreads] = {};
    std::string first_failure[kThreads];
    {
        // The inner scope ends by joining the threads, so the results are read only after the last
        // save has finished.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index is captured by value, because the loop changes t while the threads are
            // running; the arrays are shared by reference.
            threads.emplace_back([&, t] {
                auto guard = vrn_utilities::testing::set_test_storage_dir_sync(dir_);
                auto r = sample();
                // The names carry the thread's number, so the eight threads write different
                // records, each with exactly 100 files.
                for (int i = 0; i < 100; ++i) r.add_file(fmt::format("thread-{}/file-{}", t, i));
                for (int i = 0; i < kSaves; ++i) {
                    // The counter is reached only for a failed save, and the message is stored
                    // when it was still 0, so the first failure of a thread is kept and later ones
                    // are just counted.
                    if (auto saved = r.save(); !saved && failed[t]++ == 0) first_failure[t] = saved.error().full_text();
                }
            });
        }
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failed[t], 0) << first_failure[t];
    auto loaded = InstallationRecord::load();
    ASSERT_TRUE(loaded) << loaded.error().full_text();
    // After 200 saves any thread may have been last, so the test asks for a complete record of 100
    // files without saying whose.
    EXPECT_EQ(loaded->installed_files.size(), 100u);
    EXPECT_EQ(entries(), std::vector<std::string>{"installation.json"});
}

}  // namespace
