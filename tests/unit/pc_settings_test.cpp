/*
 * Checks the settings record in two stages: first as JSON text alone, then as a file read and
 * written through the load, save and getter calls. The text tests compare exact error messages,
 * columns and output bytes. The file tests share a fixture that points the storage directory at a
 * fresh folder for the length of a test, so what one test writes does not reach another. The
 * locking tests fork a second process or start a thread, and use a pipe or a short wait to make
 * sure that the lock is held before the other side tries.
 */
#include "utilities/pc_settings/pc_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/file/file.h"
#include "utilities/branding/branding.h"
#include "utilities/testing/testing.h"

namespace fs = std::filesystem;
namespace ps = vrn_utilities::pc_settings;
namespace testing_hooks = vrn_utilities::testing;

namespace {

// Compared byte for byte with both the serializer's output and the created file: two-space
// indentation and no newline at the end.
constexpr std::string_view kDefaultText =
    "{\n  \"version\": 1,\n  \"note\": \"Unsigned default settings (stub).\"\n}";

// Returns "ok" for accepted text, so a case that should fail but parses shows up as a plain
// mismatch.
std::string parse_error(std::string_view text) {
    auto r = ps::PcSettings::from_json(text);
    return r ? "ok" : r.error().full_text();
}

// ---- record and JSON text ----------------------------------------------------------------

TEST(PcSettingsJson, ReadingErrors) {
    // Columns count from 1 and point at the last character read when the error is found. In
    // {"fixed_http_port":65536 the number ends at column 24, and it is one above the u16 maximum
    // 65535. A duplicate key is reported at the end of the key, before its value, and a missing
    // field at the closing brace. Empty text has read nothing, hence column 0.
    const struct {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"{}", "missing field `version` at line 1 column 2"},
        {R"({"version":1})", "missing field `note` at line 1 column 13"},
        {R"({"Version":1,"note":""})", "missing field `version` at line 1 column 23"},
        {R"({"version":1,"note":"","version":1})", "duplicate field `version` at line 1 column 32"},
        {R"({"show_users":null,"version":1,"note":""})",
         "null is not allowed for this field at line 1 column 18"},
        {R"({"fixed_http_port":65536,"version":1,"note":""})",
         "invalid value: integer `65536`, expected u16 at line 1 column 24"},
        {R"({"version":-1,"note":""})",
         "invalid value: integer `-1`, expected u32 at line 1 column 13"},
        {R"({"version":1.0,"note":""})",
         "invalid type: floating point `1.0`, expected u32 at line 1 column 14"},
        {R"({"version":1,"note":"","access_log_mode":"ON"})",
         "unknown variant `ON`, expected one of `off`, `errors`, `on` at line 1 column 45"},
        {R"({"version":1,"note":"","access_log_mode":1})", "expected value at line 1 column 42"},
        {R"({"version":1,"note":"","admin_users":[1,-2]})",
         "invalid value: integer `-2`, expected u64 at line 1 column 42"},
        {R"({"version":1,"note":"","show_users":"yes"})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 41"},
        {R"({"version":1,"note":""} x)", "trailing characters at line 1 column 25"},
        {R"("settings")",
         "invalid type: string \"settings\", expected struct PcSettings at line 1 column 10"},
        {R"([true])",
         "invalid length 25, expected struct PcSettings with 27 elements at line 1 column 6"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.expected) << c.text;
}

// Unknown keys are skipped with their whole nested value. Names are case-sensitive, so
// "Show_users" counts as unknown: its 7 causes no type error and show_users stays absent.
TEST(PcSettingsJson, MinimalRecordAndUnknownKeys) {
    auto s = ps::PcSettings::from_json(
        R"({"note":"n","x":{"deep":[{"a":null}]},"Show_users":7,"version":7})");
    ASSERT_TRUE(s) << s.error().full_text();
    ps::PcSettings expected;
    expected.version = 7;
    expected.note = "n";
    EXPECT_EQ(*s, expected);
    EXPECT_TRUE(s->show_users.is_absent());
    EXPECT_TRUE(s->domain_name.is_absent());
}

TEST(PcSettingsJson, DefaultRecordText) {
    EXPECT_EQ(*ps::PcSettings::defaults().to_json(), kDefaultText);
    EXPECT_EQ(*ps::PcSettings::from_json(kDefaultText), ps::PcSettings::defaults());
}

TEST(PcSettingsJson, WrittenBackForms) {
    const struct {
        std::string_view text;
        std::string_view written;
    } cases[] = {
        {R"({"domain_name":null,"version":1,"note":""})",
         "{\n  \"domain_name\": null,\n  \"version\": 1,\n  \"note\": \"\"\n}"},
        {R"({"access_log_mode":{"on":null},"version":1,"note":""})",
         "{\n  \"access_log_mode\": \"on\",\n  \"version\": 1,\n  \"note\": \"\"\n}"},
        {R"({"admin_users":[],"version":1,"note":""})",
         "{\n  \"admin_users\": [],\n  \"version\": 1,\n  \"note\": \"\"\n}"},
        {R"({"admin_users":[5,18446744073709551615],"version":1,"note":""})",
         "{\n  \"admin_users\": [\n    5,\n    18446744073709551615\n  ],\n  \"version\": 1,\n  "
         "\"note\": \"\"\n}"},
        {R"({"note":"q\"\\\u0001\t\u00e9","version":4294967295})",
         "{\n  \"version\": 4294967295,\n  \"note\": \"q\\\"\\\\\\u0001\\t\xC3\xA9\"\n}"},
    };
    for (const auto& c : cases) {
        auto s = ps::PcSettings::from_json(c.text);
        ASSERT_TRUE(s) << c.text << ": " << s.error().full_text();
        EXPECT_EQ(*s->to_json(), c.written) << c.text;
    }
}

TEST(PcSettingsJson, PositionalForm) {
    // Holds the opening bracket and the first 25 of the 27 values, without a closing bracket, so
    // that each check below can add its own ending.
    const std::string first25 =
        R"([true,"0.0.0.0","https://s",null,80,null,false,true,"c","k",null,[1,2],"h",false,true,false,true,"errors",true,false,true,null,"pub","rel",12)";
    auto s = ps::PcSettings::from_json(first25 + R"(,3,"note"])");
    ASSERT_TRUE(s) << s.error().full_text();
    EXPECT_EQ(s->show_users.get(), true);
    EXPECT_EQ(s->bind_to_ip.get(), "0.0.0.0");
    EXPECT_TRUE(s->domain_name.is_null());
    EXPECT_EQ(s->fixed_http_port.get(), 80);
    EXPECT_TRUE(s->fixed_https_port.is_null());
    EXPECT_EQ(s->admin_users.get(), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(s->access_log_mode.get(), ps::AccessLogMode::Errors);
    EXPECT_TRUE(s->dev_signing_private_key.is_null());
    EXPECT_EQ(s->release_public_key.get(), "rel");
    EXPECT_EQ(s->update_check_time.get(), 12u);
    EXPECT_EQ(s->version, 3u);
    EXPECT_EQ(s->note, "note");

    // The text so far fills columns 1 to n, so an added "]" stands at n + 1 and the one in ",3]"
    // at n + 3. The length in the message is the zero-based place of the first required value that
    // is missing: 25 for version, 26 for note. That is why "[true]" also reports 25, as the
    // optional values before version may be left out.
    const std::size_t n = first25.size();
    EXPECT_EQ(
        parse_error(first25 + "]"),
        fmt::format(
            "invalid length 25, expected struct PcSettings with 27 elements at line 1 column {}",
            n + 1));
    EXPECT_EQ(
        parse_error(first25 + ",3]"),
        fmt::format(
            "invalid length 26, expected struct PcSettings with 27 elements at line 1 column {}",
            n + 3));
    // All 27 values are read first, so the extra element itself is the error: it follows
    // ,3,"note", which takes 10 columns, and so stands at n + 11.
    EXPECT_EQ(parse_error(first25 + R"(,3,"note",1])"),
              fmt::format("trailing characters at line 1 column {}", n + 11));
    // The null ends at column 5, but the positional form reports the closing bracket at 6. The
    // keyed form points at the last letter of the null.
    EXPECT_EQ(parse_error(R"([null])"), "null is not allowed for this field at line 1 column 6");
}

// ---- access ----------------------------------------------------------------------------

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, std::string_view content) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

// Returns just the permission bits, without the file type. The struct starts zeroed, so a failed
// stat gives 0 and also fails the caller's comparison.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 0777;
}

// While guard_ holds a value, the settings file is looked up under storage_. It is an optional
// because the path has to be worked out in SetUp before the guard can be made.
class PcSettingsAccess : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        storage_ = fs::path(base ? base : ::testing::TempDir()) /
                   ("pc-settings-" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(storage_);
        fs::create_directories(storage_);
        guard_.emplace(testing_hooks::set_test_storage_dir_sync(storage_));
    }
    void TearDown() override {
        // The guard goes first, so the directory is deleted when the settings code is no longer
        // pointed at it.
        guard_.reset();
        fs::remove_all(storage_);
    }
    fs::path config() const { return storage_ / "config"; }
    fs::path file() const { return config() / "pc_settings.json"; }
    // Places exact bytes where the settings code looks. A second call replaces the content, since
    // write_file truncates.
    void put(std::string_view content) {
        fs::create_directories(config());
        write_file(file(), content);
    }

    fs::path storage_;
    std::optional<testing_hooks::BlockingGuard> guard_;
};

TEST_F(PcSettingsAccess, FirstReadCreatesThePrivateDefaultFile) {
    // Fixes the umask so that the result does not depend on the runner's. Under 022 a file created
    // with the usual 0666 would become 0644 and a folder 0755, so the 0600 and 0700 below must
    // have been asked for. The umask belongs to the whole process, so it is put back right after
    // the call.
    const int old_umask = static_cast<int>(::umask(022));
    const ps::PcSettings s = ps::get_settings();
    ::umask(static_cast<mode_t>(old_umask));
    EXPECT_EQ(s, ps::PcSettings::defaults());
    ASSERT_TRUE(fs::exists(file()));
    EXPECT_EQ(read_file(file()), kDefaultText);
    EXPECT_EQ(mode_of(file()), 0600u);
    EXPECT_EQ(mode_of(config()), 0700u);
    EXPECT_EQ(*ps::PcSettings::settings_path(), file());
}

TEST_F(PcSettingsAccess, BlankFileIsEmptyAndLeftUntouched) {
    // The bytes C2 A0 are a no-break space, so blank here covers Unicode white space and not just
    // ASCII.
    put(" \n\t\xC2\xA0\r\n");
    auto s = ps::PcSettings::load();
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().full_text(), "Settings file is empty");
    // load() reports the error, but a getter hides it and gives its default. Neither replaces the
    // blank file with the default text.
    EXPECT_EQ(ps::get_str_setting(ps::StrSetting::ServerUrl), std::string(ps::DEFAULT_SERVER_URL));
    EXPECT_EQ(read_file(file()), " \n\t\xC2\xA0\r\n");
}

// Each content turns log_stack_file on, against its default, and two also turn
// use_os_ca_certificates off. The getters must still give the defaults, which shows that no value
// read before the error is used. The file must keep its bytes, so a user can still repair it.
TEST_F(PcSettingsAccess, UnreadableContentGivesDefaults) {
    const struct {
        std::string_view content;
        std::string_view error;
    } cases[] = {
        {"\xEF\xBB\xBF{\"version\":1,\"note\":\"\",\"log_stack_file\":true}",
         "Failed to parse settings JSON: expected value at line 1 column 1"},
        {R"({"version":1,"note":"","log_stack_file":true,"use_os_ca_certificates":false,"show_users":null})",
         "Failed to parse settings JSON: null is not allowed for this field at line 1 column 94"},
        {R"({"version":1,"note":"","log_stack_file":true,"use_os_ca_certificates":false,"fixed_http_port":70000})",
         "Failed to parse settings JSON: invalid value: integer `70000`, expected u16 at line 1 "
         "column 99"},
        {"{\"version\":1,\"note\":\"\xFF\",\"log_stack_file\":true}",
         "Failed to read settings file: stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        put(c.content);
        auto s = ps::PcSettings::load();
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().full_text(), c.error);
        EXPECT_FALSE(ps::get_bool_setting(ps::BoolSetting::LogStackFile));
        EXPECT_TRUE(ps::get_bool_setting(ps::BoolSetting::UseOsCaCertificates));
        EXPECT_EQ(ps::get_str_setting(ps::StrSetting::ReleasePublicKey), std::nullopt);
        EXPECT_EQ(read_file(file()), c.content);
    }
}

TEST_F(PcSettingsAccess, GettersAndTheirDefaults) {
    put(R"({"version":1,"note":""})");
    EXPECT_EQ(ps::get_str_setting(ps::StrSetting::ServerUrl), std::string(ps::DEFAULT_SERVER_URL));
    EXPECT_EQ(ps::get_str_setting(ps::StrSetting::BindToIp), "127.0.0.1");
    EXPECT_EQ(ps::get_str_setting(ps::StrSetting::DomainName), std::nullopt);
    const std::pair<ps::BoolSetting, bool> defaults[] = {
        {ps::BoolSetting::ShowUsers, true},
        {ps::BoolSetting::HttpRedirect, true},
        {ps::BoolSetting::RedirectWwwToNonWww, false},
        {ps::BoolSetting::ServePublicWebSiteOnly, false},
        {ps::BoolSetting::LogStackFile, false},
        {ps::BoolSetting::UseOsCaCertificates, true},
        {ps::BoolSetting::AllowLocalAccountCreation, false},
    };
    for (const auto& [key, value] : defaults) EXPECT_EQ(ps::get_bool_setting(key), value);

    // The getters must see this new content at once, although they answered from the first file
    // just above. An empty server_url is a set value and does not fall back to the default, while
    // a null tls_private_key reads like a missing one.
    put(R"({"version":1,"note":"","server_url":"","log_stack_file":true,"use_os_ca_certificates":false,
           "release_public_key":"key","tls_private_key":null})");
    EXPECT_EQ(ps::get_str_setting(ps::StrSetting::ServerUrl), "");
    EXPECT_EQ(ps::get_str_setting(ps::StrSetting::ReleasePublicKey), "key");
    EXPECT_EQ(ps::get_str_setting(ps::StrSetting::TlsPrivateKey), std::nullopt);
    EXPECT_TRUE(ps::get_bool_setting(ps::BoolSetting::LogStackFile));
    EXPECT_FALSE(ps::get_bool_setting(ps::BoolSetting::UseOsCaCertificates));
}

TEST_F(PcSettingsAccess, DomainNames) {
    const std::string domain = vrn_utilities::branding::official_domain();
    std::string upper = domain;
    // The cast is needed because std::toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        std::string name;
        std::optional<std::string> loaded;
        bool official;
    } cases[] = {
        {"WWW." + upper, domain, true},
        {"www." + domain, domain, true},
        {"www.www." + domain, "www.www." + domain, false},
        {domain + ".", domain + ".", false},
        {"www." + domain + "\n", "www." + domain + "\n", false},
        {upper, upper, true},
        {"other.example", "other.example", false},
    };
    for (const auto& c : cases) {
        ps::PcSettings s;
        s.domain_name.set(c.name);
        ASSERT_TRUE(s.save());
        auto loaded = ps::PcSettings::load();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->domain_name.get(), c.loaded) << c.name;
        EXPECT_EQ(loaded->get_str(ps::StrSetting::DomainName), c.loaded) << c.name;
        EXPECT_EQ(loaded->is_official_vrn_domain(), c.official) << c.name;
        EXPECT_EQ(s.is_official_vrn_domain(), c.official) << c.name;
    }
    for (std::string_view text :
         {R"({"version":1,"note":"","domain_name":null})", R"({"version":1,"note":""})"}) {
        put(text);
        auto loaded = ps::PcSettings::load();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->get_str(ps::StrSetting::DomainName), std::nullopt);
        EXPECT_FALSE(loaded->is_official_vrn_domain());
    }
}

// The new text is far shorter than the 4096 blanks, so without cutting the file to length the rest
// would trail behind the closing brace. Saving also has to work although the old content cannot be
// loaded.
TEST_F(PcSettingsAccess, SaveReplacesLongerContent) {
    put(std::string(4096, ' '));
    ps::PcSettings s;
    s.server_url.set("https://example.test");
    ASSERT_TRUE(s.save());
    EXPECT_EQ(read_file(file()),
              "{\n  \"server_url\": \"https://example.test\",\n  \"version\": 1,\n  \"note\": "
              "\"Unsigned default settings (stub).\"\n}");
    EXPECT_EQ(*ps::PcSettings::load(), s);
}

// A pushed test name becomes a prefix of the file name, and the plain pc_settings.json is then not
// created.
TEST_F(PcSettingsAccess, TestNameNamesTheFile) {
    auto name = testing_hooks::push_current_test_name("settings_case");
    EXPECT_EQ(ps::get_settings(), ps::PcSettings::defaults());
    EXPECT_TRUE(fs::exists(config() / "settings_case_pc_settings.json"));
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(PcSettingsAccess, LoadWaitsForAnotherProcessHoldingTheExclusiveLock) {
    const fs::path path = *ps::PcSettings::settings_path();
    ps::PcSettings written;
    written.note = "written by the second process";
    written.log_stack_file.set(true);
    // Path and text are worked out before the fork, so the child has just the locked writing to do
    // and the parent compares with the same record.
    const std::string text = *written.to_json();

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips exit handlers and the flushing of stdio buffers
    // copied from the parent. The distinct codes 2, 3 and 4 tell which step failed.
    if (child == 0) {
        // The second process: hold the exclusive lock while the file holds half a record.
        ::close(ready[0]);
        auto f = vrn::platform::open_for_write_no_truncate(path);
        if (!f || !vrn::platform::lock_file_exclusive(*f) ||
            !vrn::platform::set_length(*f, 0) ||
            !vrn::platform::write_all(*f, std::string_view(text).substr(0, text.size() / 2)))
            ::_exit(2);
        // The byte goes out once the lock is held and half the text is written. Without this
        // signal the parent might load before the child has locked.
        if (::write(ready[1], "L", 1) != 1) ::_exit(3);
        // Keeps the half record in place long enough for the parent to reach load(). A load that
        // ignored the lock would read cut-off JSON and fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!vrn::platform::write_all(*f, std::string_view(text).substr(text.size() / 2)) ||
            !vrn::platform::unlock_file(*f))
            ::_exit(4);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own write end, so a child that quits early makes this read return
    // 0 instead of blocking for good.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    auto loaded = ps::PcSettings::load();

    int status = 0;
    // The child is collected before the loaded record is checked, so a failed load does not leave
    // it behind.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(loaded) << loaded.error().full_text();
    EXPECT_EQ(*loaded, written);
}

// The reverse case: a reader's shared lock has to hold back a save. The save must also not cut the
// file when opening it, because the child would then find it empty while holding its lock.
TEST_F(PcSettingsAccess, SaveWaitsForAnotherProcessHoldingASharedLock) {
    put(kDefaultText);
    ps::PcSettings changed;
    changed.server_url.set("https://mirror.example");

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The second process: a reader that holds its shared lock for a while and must see the
        // old content whole for as long as it holds it.
        ::close(ready[0]);
        auto f = vrn::platform::open_for_read(file());
        if (!f || !vrn::platform::lock_file_shared(*f)) ::_exit(2);
        if (::write(ready[1], "L", 1) != 1) ::_exit(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The content is read after the wait, from the start of the file, so a change made during
        // those 300 ms ends the child with code 5.
        if (!vrn::platform::seek_to_start(*f)) ::_exit(4);
        auto text = vrn::platform::read_whole_file(*f);
        if (!text || *text != kDefaultText) ::_exit(5);
        if (!vrn::platform::unlock_file(*f)) ::_exit(6);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    // Blocks until the child unlocks. The result is kept and checked after waitpid, so that the
    // child is collected first and its verdict on the old content is reported even if the save
    // failed.
    const vrn::Status saved = changed.save();

    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the reader saw the file change under its lock";
    ASSERT_TRUE(saved) << saved.error().full_text();
    EXPECT_EQ(read_file(file()), *changed.to_json());
}

// The lock must belong to the open handle and not to the process. With classic POSIX record locks,
// two handles of one process would not conflict and the reader would get through at once.
TEST_F(PcSettingsAccess, TwoHandlesOfOneProcessExcludeEachOther) {
    put(kDefaultText);
    auto writer = vrn::platform::open_for_write_no_truncate(file());
    ASSERT_TRUE(writer);
    ASSERT_TRUE(vrn::platform::lock_file_exclusive(*writer));

    // Atomic because the reader thread sets it while this thread reads it.
    std::atomic<bool> got_lock{false};
    std::thread reader([&] {
        auto f = vrn::platform::open_for_read(file());
        if (f && vrn::platform::lock_file_shared(*f)) got_lock = true;
    });
    // Gives the reader time to reach the lock and wait there. The check after the join then shows
    // that it was held back and did not fail to open or lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(got_lock.load());
    ASSERT_TRUE(vrn::platform::unlock_file(*writer));
    reader.join();
    EXPECT_TRUE(got_lock.load());
}

TEST_F(PcSettingsAccess, OpenErrorsCarryTheirContext) {
    fs::create_directories(config());
    // Opening a folder for reading succeeds on Linux and the read fails with error 21, so the
    // message carries the context of the reading step.
    fs::create_directories(file());  // a folder where the file should be
    auto loaded = ps::PcSettings::load();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().full_text(),
              "Failed to read settings file: Is a directory (os error 21)");
    fs::remove_all(config());
    // Now a plain file takes the place of the config folder, so creating the folder fails with
    // error 17 before a settings file is opened, and no context is added. The getter still answers
    // with its default.
    write_file(config(), "not a folder");
    EXPECT_EQ(ps::PcSettings::load().error().full_text(), "File exists (os error 17)");
    EXPECT_EQ(ps::get_str_setting(ps::StrSetting::ServerUrl), std::string(ps::DEFAULT_SERVER_URL));
}

// Reading follows the dangling link and finds nothing, which leads to writing the defaults. That
// open refuses a link as the last part of the path with error 40; if it followed the link, it
// would create elsewhere.json.
TEST_F(PcSettingsAccess, TheDefaultsAreNeverWrittenThroughALink) {
    fs::create_directories(config());
    const fs::path target = storage_ / "elsewhere.json";
    fs::create_symlink(target, file());  // dangling: the load finds no file and writes one
    auto loaded = ps::PcSettings::load();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().full_text(),
              "Failed to open JSON file for writing: " + file().string() +
                  ": Too many levels of symbolic links (os error 40)");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(file()));
    // get_settings() turns the same failure into the defaults in memory, and this second attempt
    // must not create the target either.
    EXPECT_EQ(ps::get_settings(), ps::PcSettings::defaults());
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
