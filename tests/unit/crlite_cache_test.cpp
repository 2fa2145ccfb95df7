/*
 * Checks the CRLite cache from end to end: which source the settings choose, which collection and
 * manifest texts are accepted, how files are stored, and which artifact paths are refused. The
 * cache functions take no folder argument, so tests that touch the disk use a fixture that points
 * the storage setting at a folder of their own and then inspect the files beneath it. Tests of
 * pure text or path rules run without the fixture. Many failures are compared by exact message, so
 * rewording an error in the cache code means changing the expected text here too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "crlite/crlite_test_support.h"
#include "platform/file/file.h"
#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/pc_settings/pc_settings.h"
#include "utilities/testing/testing.h"

namespace {

namespace c = vrn_utilities::https::crlite;
namespace fs = std::filesystem;
namespace testing_hooks = vrn_utilities::testing;

// Binary mode keeps bytes such as "\r\n" as stored. A file that cannot be opened reads as an empty
// string, so a missing file shows up as a failed comparison, not an exception.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sibling this process writes before renaming over `target`.
fs::path sibling(const fs::path& target) { return vrn::platform::temporary_sibling(target); }

// Makes the parent folders first, because a test may write here before any cache function has
// created them. Earlier content is replaced, and the temporary stream closes at the end of its
// statement, so the text can be read back as soon as this returns.
void write_text(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Each test gets its own storage folder.
class CRLiteCache : public ::testing::Test {
  protected:
    // Naming the folder after the running test keeps the tests of this fixture apart, so no test
    // finds a manifest or artifact that another one stored.
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base ? base : fs::temp_directory_path().string()) /
               ("crlite-cache-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that ended before TearDown may have left files here, and a stale manifest would
        // upset the tests that expect none.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The guard goes into a member because the storage setting has to stay in force after
        // SetUp returns, for the whole test body.
        guard_.emplace(testing_hooks::set_test_storage_dir_sync(dir_));
    }
    void TearDown() override {
        // The guard goes first, while the folder it was made for still exists; only then is the
        // folder deleted.
        guard_.reset();
        fs::remove_all(dir_);
    }
    // Built from dir_ instead of asking the code under test, so a cache placed in the wrong folder
    // makes the comparisons fail.
    fs::path cache() const { return dir_ / "crlite"; }

    fs::path dir_;
    // Optional so that it can be filled in SetUp and given up at a chosen point in TearDown,
    // before the member would be destroyed.
    std::optional<testing_hooks::BlockingGuard> guard_;
};

// Trailing slashes of the base are dropped before the path is joined: none, one or three of them
// all give the same URL with a single slash.
TEST(CRLiteSources, MirrorAndMozillaUrls) {
    for (const char* base : {"https://m.example", "https://m.example/", "https://m.example///"}) {
        const auto s = c::CRLiteSource::vrn_mirror(base);
        EXPECT_EQ(s.kind, c::CRLiteSourceKind::VrnMirror);
        EXPECT_EQ(s.collection_url, "https://m.example/crlite/manifest.json") << base;
        EXPECT_EQ(s.attachments_base_url, "https://m.example/crlite/artifacts/") << base;
    }
    // A trailing backslash is not a slash to be trimmed: it stays, and the joining slash follows
    // it.
    EXPECT_EQ(c::CRLiteSource::vrn_mirror("https://m.example\\").collection_url,
              "https://m.example\\/crlite/manifest.json");
    const auto m = c::CRLiteSource::mozilla();
    EXPECT_EQ(m.kind, c::CRLiteSourceKind::Mozilla);
    EXPECT_EQ(m.collection_url,
              "https://firefox.settings.services.mozilla.com/v1/buckets/security-state/collections/"
              "cert-revocations/records");
    EXPECT_EQ(m.attachments_base_url, "https://firefox-settings-attachments.cdn.mozilla.net/");
}

TEST_F(CRLiteCache, SourceFollowsTheSettingsDomain) {
    const auto mirror = c::CRLiteSource::vrn_mirror("https://selvane.example");
    // No settings file: it is created with the defaults, which choose the mirror.
    EXPECT_EQ(c::resolve_crlite_source(), mirror);
    // The path comes from the settings code itself, so the cases below overwrite the very file
    // that the resolver reads.
    const fs::path settings = *vrn_utilities::pc_settings::PcSettings::settings_path();
    EXPECT_TRUE(fs::exists(settings));
    struct Case {
        const char* text;
        c::CRLiteSourceKind kind;
    };
    const Case cases[] = {
        {R"({"version": 1, "note": "n", "domain_name": "SELVANE.Example"})",
         c::CRLiteSourceKind::Mozilla},
        {R"({"version": 1, "note": "n", "domain_name": "www.selvane.example"})",
         c::CRLiteSourceKind::Mozilla},
        {R"({"version": 1, "note": "n", "domain_name": "other.example"})",
         c::CRLiteSourceKind::VrnMirror},
        {R"({})", c::CRLiteSourceKind::VrnMirror},
        {"not json", c::CRLiteSourceKind::VrnMirror},
    };
    // The file changes between calls in one process, so a resolver that remembered its first
    // answer would fail here.
    for (const auto& k : cases) {
        write_text(settings, k.text);
        EXPECT_EQ(c::resolve_crlite_source().kind, k.kind) << k.text;
    }
}

TEST(CRLiteRecords, ReadingRules) {
    const std::string attachment =
        R"("attachment": {"hash": "ab", "size": 3, "filename": "f", "location": "l"})";
    // Builds a response with one record and puts `extra` straight after the attachment, inside
    // that record. A non-empty `extra` must therefore begin with a comma: `, "id": "y"` yields a
    // record with two "id" keys.
    const auto doc = [&](std::string extra) {
        return R"({"data": [{"id": "x", "details": {"name": "n"}, )" + attachment + extra + "}]}";
    };
    {
        // The smallest accepted record. An absent "incremental" reads as false, while the other
        // absent keys leave their optionals empty.
        auto r = c::CRLiteCollectionResponse::from_json(doc(""));
        ASSERT_TRUE(r) << r.error().full_text();
        const auto& rec = r->data.at(0);
        EXPECT_FALSE(rec.incremental);
        EXPECT_FALSE(rec.channel);
        EXPECT_FALSE(rec.parent);
        EXPECT_FALSE(rec.effective_timestamp);
        EXPECT_FALSE(rec.attachment.mimetype);
    }
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    // Repeated keys are refused in the response, record, details and attachment even when the key
    // is unknown, but the inside of a skipped value is not checked for them. Null suits the
    // optional keys, not "incremental". A record may also be an array of its fields in order.
    // Timestamps are whole numbers up to 18446744073709551615, which is 2^64 - 1; one more is
    // refused, not wrapped. After the document only white space may follow.
    const Case cases[] = {
        {"extra keys skipped", doc(R"(, "extra": {"deep": [1, null]}, "last_modified": 5)"), true},
        {"null optional keys",
         doc(R"(, "parent": null, "channel": null, "effectiveTimestamp": null)"), true},
        {"incremental null", doc(R"(, "incremental": null)"), false},
        {"duplicate key", doc(R"(, "id": "y")"), false},
        {"repeated unknown key", doc(R"(, "extra": 1, "extra": 1)"), false},
        {"repeated unknown key in the attachment",
         R"({"data": [{"id": "x", "details": {"name": "n"}, "attachment": {"hash": "ab", )"
         R"("size": 3, "filename": "f", "location": "l", "x": 1, "x": 2}}]})",
         false},
        {"repeated unknown key in the details",
         R"({"data": [{"id": "x", "details": {"name": "n", "x": 1, "x": 1}, )" + attachment + "}]}",
         false},
        {"repeated unknown key in the response", R"({"data": [], "x": 1, "x": 1})", false},
        {"repeated key inside a skipped value", R"({"data": [], "x": {"y": 1, "y": 1}})", true},
        {"positional record",
         R"({"data": [["x", null, null, ["n"], ["ab", 3, "f", "l", null], false, null]]})", true},
        {"negative timestamp", doc(R"(, "effectiveTimestamp": -1)"), false},
        {"fractional timestamp", doc(R"(, "effectiveTimestamp": 1.5)"), false},
        {"timestamp above u64", doc(R"(, "effectiveTimestamp": 18446744073709551616)"), false},
        {"largest u64", doc(R"(, "effectiveTimestamp": 18446744073709551615)"), true},
        {"no data", R"({"records": []})", false},
        {"data null", R"({"data": null})", false},
        {"trailing text", R"({"data": []} x)", false},
        {"trailing white space", "{\"data\": []} \n\t", true},
        {"byte-order mark", "\xef\xbb\xbf{\"data\": []}", false},
        {"missing attachment", R"({"data": [{"id": "x", "details": {"name": "n"}}]})", false},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(c::CRLiteCollectionResponse::from_json(k.text).has_value(), k.valid) << k.name;
    }
    // The snake_case spelling counts as an unknown key: the text is accepted, but the value 7 is
    // dropped. Checking validity alone would not show the difference from the camelCase key below.
    auto snake = c::CRLiteCollectionResponse::from_json(doc(R"(, "effective_timestamp": 7)"));
    ASSERT_TRUE(snake);
    EXPECT_FALSE(snake->data[0].effective_timestamp);
    auto camel = c::CRLiteCollectionResponse::from_json(
        doc(R"(, "effectiveTimestamp": 7, "incremental": true, "channel": "c")"));
    ASSERT_TRUE(camel);
    EXPECT_EQ(camel->data[0].effective_timestamp, 7u);
    EXPECT_TRUE(camel->data[0].incremental);
    EXPECT_EQ(camel->data[0].channel, "c");
}

// A reader that used a stack frame for each level could run out of stack on 100,000 nested arrays,
// so skipping must not depend on the depth.
TEST(CRLiteRecords, DeeplyNestedUnknownValuesAreSkipped) {
    const std::string deep =
        R"({"data": [], "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_TRUE(c::CRLiteCollectionResponse::from_json(deep));
    // Cutting two characters removes the final brace and one bracket, leaving 100,000 opened and
    // 99,999 closed. Skipping a value must still notice that it never ends.
    EXPECT_FALSE(c::CRLiteCollectionResponse::from_json(deep.substr(0, deep.size() - 2)));
}

// The filter has a timestamp and the delta has none, so one manifest covers both written forms.
// The literal in the written-form test and the expected paths further down repeat these values and
// must change with them.
c::CRLiteCacheManifest sample_manifest() {
    c::CRLiteCacheManifest m;
    m.source = c::CRLiteSource::vrn_mirror("https://m.example");
    m.channel = "default";
    m.last_updated_unix_seconds = 1700000000;
    m.current_filter = c::CRLiteArtifact{"default/full.filter", "aa", 10, 1699999999000, false};
    m.deltas = {c::CRLiteArtifact{"default/d1.delta", "bb", 2, std::nullopt, true}};
    return m;
}

// Pins the exact text: key order, two-space indentation, null for an empty optional, and no
// newline after the closing brace.
TEST(CRLiteManifest, WrittenForm) {
    EXPECT_EQ(sample_manifest().to_json(), R"({
  "source": {
    "kind": "VrnMirror",
    "collection_url": "https://m.example/crlite/manifest.json",
    "attachments_base_url": "https://m.example/crlite/artifacts/"
  },
  "channel": "default",
  "last_updated_unix_seconds": 1700000000,
  "current_filter": {
    "relative_path": "default/full.filter",
    "sha256_hex": "aa",
    "size_bytes": 10,
    "effective_timestamp": 1699999999000,
    "is_incremental": false
  },
  "deltas": [
    {
      "relative_path": "default/d1.delta",
      "sha256_hex": "bb",
      "size_bytes": 2,
      "effective_timestamp": null,
      "is_incremental": true
    }
  ]
})");
    // The empty forms: a missing filter is still written, as null, and an empty list stays on one
    // line as [].
    c::CRLiteCacheManifest empty = sample_manifest();
    empty.current_filter.reset();
    empty.deltas.clear();
    empty.channel = "d\"\\\n\x01é";
    const std::string text = empty.to_json();
    EXPECT_NE(text.find("\"current_filter\": null,\n"), std::string::npos);
    EXPECT_NE(text.find("\"deltas\": []\n}"), std::string::npos);
    EXPECT_NE(text.find(R"("channel": "d\"\\\n\u0001é")"), std::string::npos);
    EXPECT_EQ(c::CRLiteCacheManifest::from_json(text)->channel, empty.channel);
}

TEST_F(CRLiteCache, SaveThenLoadGivesAnEqualManifest) {
    const auto m = sample_manifest();
    ASSERT_TRUE(c::save_crlite_manifest(m));
    // The rename must have used up the temporary sibling; the count of one entry below also rules
    // out leftovers under another name.
    EXPECT_FALSE(fs::exists(sibling(cache() / "manifest.json")));
    EXPECT_EQ(std::distance(fs::directory_iterator(cache()), fs::directory_iterator()), 1);
    auto loaded = c::load_crlite_manifest();
    // Loading answers in two layers: the outer one tells failure from success, the inner one
    // whether a manifest exists. Hence the double dereference below.
    ASSERT_TRUE(loaded) << loaded.error().full_text();
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ(**loaded, m);
}

// A missing manifest is a success with an empty inner value, not an error, and loading creates the
// cache folder as a side effect.
TEST_F(CRLiteCache, NoManifestGivesNoneAndCreatesTheFolder) {
    auto loaded = c::load_crlite_manifest();
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->has_value());
    EXPECT_TRUE(fs::is_directory(cache()));
}

TEST_F(CRLiteCache, ManifestReadingRules) {
    std::string base = sample_manifest().to_json();
    // Erases from the key to the end of its line, newline included, so the comma goes too and the
    // rest stays valid JSON. The refusal can then only come from the missing key. The key must
    // occur in the text, or erase throws.
    const auto without = [&](std::string_view key_line) {
        std::string s = base;
        const auto at = s.find(key_line);
        s.erase(at, s.find('\n', at) + 1 - at);
        return s;
    };
    std::string no_deltas = base;
    // The cut runs from the comma after the filter's closing brace to the last bracket, which
    // leaves a well-formed object without "deltas".
    no_deltas.erase(no_deltas.find(",\n  \"deltas\""),
                    no_deltas.rfind(']') + 1 - no_deltas.find(",\n  \"deltas\""));
    std::string null_filter =
        R"({"source": {"kind": "Mozilla", "collection_url": "a", "attachments_base_url": "b"},
      "channel": "default", "last_updated_unix_seconds": 1, "current_filter": null})";
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    // A missing "deltas" is accepted, but a null one is refused; the channel is required, and a
    // repeated unknown key is refused inside the source as well.
    const Case cases[] = {
        {"no deltas", no_deltas, true},
        {"null current filter", null_filter, true},
        {"no channel", without("\"channel\""), false},
        {"text after the closing brace", base + " x", false},
        {"unknown source kind",
         std::string(
             R"({"source": {"kind": "Other", "collection_url": "a", "attachments_base_url": "b"}, "channel": "c", "last_updated_unix_seconds": 1})"),
         false},
        {"repeated unknown key",
         std::string(
             R"({"source": {"kind": "Mozilla", "collection_url": "a", "attachments_base_url": "b", "x": 1, "x": 1}, "channel": "c", "last_updated_unix_seconds": 1})"),
         false},
        {"deltas null",
         std::string(
             R"({"source": {"kind": "Mozilla", "collection_url": "a", "attachments_base_url": "b"}, "channel": "c", "last_updated_unix_seconds": 1, "deltas": null})"),
         false},
    };
    const fs::path path = cache() / "manifest.json";
    for (const auto& k : cases) {
        write_text(path, k.text);
        auto loaded = c::load_crlite_manifest();
        EXPECT_EQ(loaded.has_value(), k.valid) << k.name;
        // error() may be asked only of a failed load. If a bad text was accepted, the check above
        // has already reported it.
        if (!k.valid && !loaded) {
            EXPECT_EQ(loaded.error().own_message(),
                      "Failed to parse CRLite manifest " + path.string())
                << k.name;
        }
    }
    auto nf = c::CRLiteCacheManifest::from_json(null_filter);
    ASSERT_TRUE(nf);
    EXPECT_FALSE(nf->current_filter);
    EXPECT_TRUE(c::CRLiteCacheManifest::from_json(no_deltas)->deltas.empty());

    // The byte 0xff never occurs in UTF-8, so this fails as a read error with its own message,
    // before any question of JSON syntax.
    write_text(path, "{\"channel\": \"\xff\"}");
    auto bad_utf8 = c::load_crlite_manifest();
    ASSERT_FALSE(bad_utf8);
    EXPECT_EQ(bad_utf8.error().own_message(), "Failed to read CRLite manifest " + path.string());
}

// The trailing words make this invalid as JSON, so the test also shows that saving neither parses
// nor tidies the text.
TEST_F(CRLiteCache, CollectionIsStoredByteForByte) {
    const std::string text = "{\"data\": []}\r\n  odd but kept";
    ASSERT_TRUE(c::save_crlite_collection_json(text));
    EXPECT_EQ(read_text(cache() / "collection.json"), text);
    EXPECT_FALSE(fs::exists(sibling(cache() / "collection.json")));
}

TEST_F(CRLiteCache, WriteArtifactCreatesTheFolderAndReplaces) {
    const std::vector<std::uint8_t> first = {1, 2, 3};
    // Shorter than the first content, so bytes left over from an overwrite in place would show.
    const std::vector<std::uint8_t> second = {4};
    ASSERT_TRUE(c::write_artifact("default/abc.filter", first));
    EXPECT_EQ(read_text(cache() / "default" / "abc.filter"), "\x01\x02\x03");
    ASSERT_TRUE(c::write_artifact("default/abc.filter", second));
    EXPECT_EQ(read_text(cache() / "default" / "abc.filter"), "\x04");
    EXPECT_FALSE(fs::exists(sibling(cache() / "default" / "abc.filter")));
    // This path would land beside the cache folder, in the storage folder itself.
    auto bad = c::write_artifact("../x", first);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().own_message(), "Invalid CRLite artifact path component in ../x");
}

TEST_F(CRLiteCache, CacheFoldersAreMadeForTheirOwnerAlone) {
    // Under umask 022 a folder made with default permissions gets 0755. Fixing the umask here
    // means that 0700 can only come from the cache code, not from a strict umask in the
    // environment.
    const mode_t old_umask = ::umask(022);
    ASSERT_TRUE(c::write_artifact("default/abc.filter", std::vector<std::uint8_t>{1}));
    ::umask(old_umask);
    // One write creates both levels, and the outer folder needs the narrow mode as much as the
    // inner one.
    for (const fs::path& p : {cache(), cache() / "default"})
        EXPECT_EQ(static_cast<unsigned>(fs::status(p).permissions()), 0700u) << p;
}

TEST_F(CRLiteCache, FailedRenameNamesBothPathsAndKeepsTheTarget) {
    // A folder in place of the target makes the rename fail.
    fs::create_directories(cache() / "default" / "abc.filter" / "inner");
    auto r = c::write_artifact("default/abc.filter", std::vector<std::uint8_t>{1});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().own_message(), "Failed to replace CRLite artifact " +
                                           (cache() / "default/abc.filter").string() + " with " +
                                           sibling(cache() / "default/abc.filter").string());
    // The obstacle must survive with its content: a failed replacement may not clear the target
    // out of the way.
    EXPECT_TRUE(fs::is_directory(cache() / "default" / "abc.filter" / "inner"));
}

TEST(CRLiteArtifactPath, Validation) {
    // Both kinds of slash separate components. Empty components and a "." after the first one are
    // tolerated, "..." is an ordinary name, and the empty path passes.
    const char* accepted[] = {
        "default/x.filter", "default\\x.filter", "default//x.filter", "default/./x.filter", "",
        "a/.../b"};
    for (const char* p : accepted) {
        auto r = c::validate_relative_artifact_path(p);
        ASSERT_TRUE(r) << p << ": " << r.error().full_text();
        // The path comes back as given, with doubled slashes and "." still in it; validation does
        // not normalize.
        EXPECT_EQ(r->string(), p);
    }
    // A leading ".", any "..", a leading single slash and a drive without a slash are refused as
    // components. Windows forms count here although the test itself runs on a POSIX system.
    const char* invalid[] = {"./x", "default/../x", "/x", "\\x", "C:x", "..", "a\\..\\b"};
    for (const char* p : invalid) {
        auto r = c::validate_relative_artifact_path(p);
        ASSERT_FALSE(r) << p;
        EXPECT_EQ(r.error().full_text(),
                  std::string("Invalid CRLite artifact path component in ") + p);
    }
    // The operating system ends a path at a NUL: "..\0/x" would name the folder above.
    for (const std::string& p : {std::string("default/..\0x", 12), std::string("..\0/x", 5)}) {
        // The explicit lengths 12 and 5 keep the NUL and what follows it in the string; built from
        // the bare literal, it would end at "..".
        auto r = c::validate_relative_artifact_path(p);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().full_text(), "Invalid CRLite artifact path component in " + p);
    }
    // Drive plus slash, or two leading slashes of either kind, make a path absolute and give the
    // other message. Compare "C:x" and "/x" above, which are reported as bad components.
    const char* absolute[] = {"C:\\x", "C:/x", "//host/share/x", "\\\\?\\C:\\x", "/\\x"};
    for (const char* p : absolute) {
        auto r = c::validate_relative_artifact_path(p);
        ASSERT_FALSE(r) << p;
        EXPECT_EQ(r.error().full_text(),
                  std::string("CRLite artifact path must be relative: ") + p);
    }
}

// Two installers sharing the storage folder write different temporary siblings: the one of
// this process is blocked by a folder, and a forked child (another process id) still replaces
// the target, while this process's failure names its own sibling and leaves the target alone.
TEST_F(CRLiteCache, ProcessesWriteTheirOwnTemporarySiblings) {
    const fs::path target = cache() / "default" / "abc.filter";
    const fs::path ours = sibling(target);
    // For process id 4321 the sibling is "abc.filter.4321.tmp".
    EXPECT_EQ(ours.filename().string(), "abc.filter." + std::to_string(::getpid()) + ".tmp");
    // With a folder at that path the temporary file cannot be opened for writing, so this process
    // fails before it reaches the rename.
    fs::create_directories(ours / "inner");

    // The child inherits the storage setting made in SetUp and so writes to the same cache, but
    // under its own process id.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit: returning would run TearDown and delete the folder that
    // the parent still uses. Its result travels in the exit status because a failed expectation in
    // the child would not reach the parent's test.
    if (child == 0) {
        const bool written = static_cast<bool>(
            c::write_artifact("default/abc.filter", std::vector<std::uint8_t>{7, 8}));
        ::_exit(written && read_text(target) == "\x07\x08" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_text(target), "\x07\x08");

    auto r = c::write_artifact("default/abc.filter", std::vector<std::uint8_t>{1});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().own_message(),
              "Failed to write temporary CRLite artifact " + ours.string());
    EXPECT_EQ(read_text(target), "\x07\x08");
    EXPECT_TRUE(fs::is_directory(ours / "inner"));
    // Nothing else is left: the child's sibling was renamed.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(cache() / "default"))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"abc.filter", ours.filename().string()}));
}

// No artifact has been written at this point: the paths are built from the manifest's relative
// paths and do not require the files to exist.
TEST_F(CRLiteCache, PathsFromTheManifest) {
    auto m = sample_manifest();
    auto current = m.current_filter_path();
    ASSERT_TRUE(current);
    EXPECT_EQ(**current, cache() / "default/full.filter");
    EXPECT_EQ(*m.delta_paths(), std::vector<fs::path>{cache() / "default/d1.delta"});
}

TEST_F(CRLiteCache, WithoutAUsableStorageFolder) {
    // A storage folder below a regular file cannot be created.
    const fs::path file = dir_ / "not-a-folder";
    std::ofstream(file) << "x";
    // Takes over from the fixture's setting for this test only; being local, it goes before
    // TearDown releases the fixture's guard.
    auto guard = vrn_utilities::testing::set_test_storage_dir_sync(file / "storage");
    // An empty manifest separates the two methods: without a filter the first answers "none" and
    // needs no folder, while the second fails even though there are no deltas to place.
    c::CRLiteCacheManifest m;
    auto current = m.current_filter_path();
    ASSERT_TRUE(current);
    EXPECT_FALSE(current->has_value());
    EXPECT_FALSE(m.delta_paths());
    fs::remove(file);
}

TEST_F(CRLiteCache, EachTestNameHasItsOwnCacheFolder) {
    // The guard needs a name: a temporary would be destroyed at the end of this line, before the
    // folder is asked for.
    auto name = vrn_utilities::testing::push_current_test_name("some_test");
    auto dir = c::get_crlite_cache_dir();
    ASSERT_TRUE(dir);
    // The pushed name becomes one more level below the usual cache folder, and asking for the
    // folder also creates it.
    EXPECT_EQ(*dir, cache() / "some_test");
    EXPECT_TRUE(fs::is_directory(*dir));
}

}  // namespace
