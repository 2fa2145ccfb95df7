// The user's Path value under HKCU\Environment (the Windows build): a folder is appended once,
// removed exactly, and every other entry and the value's type stay. The test restores the
// value it found.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/user_path/user_path.h"
#include "platform/user_path/user_path_internal.h"

namespace {

namespace platform = vrn::platform;
using platform::user_path_internal::StoredPathValue;

// The tests write the real Path value of the current user, so the fixture saves it before each
// test and writes it back after. That value is shared by the whole account: two of these tests
// running at once would overwrite each other's entries.
class RestoresThePath : public ::testing::Test {
  protected:
    void SetUp() override {
        auto value = platform::user_path_internal::read_stored_path_value();
        ASSERT_TRUE(value) << value.error().full_text();
        // The whole record is kept, with its exists and expandable flags as well as the text, so a
        // missing value or a plain text type can be put back too.
        saved_ = *value;
    }
    void TearDown() override {
        EXPECT_TRUE(platform::user_path_internal::write_stored_path_value(saved_));
    }
    static void store(const StoredPathValue& value) {
        ASSERT_TRUE(platform::user_path_internal::write_stored_path_value(value));
    }
    static StoredPathValue stored() {
        return platform::user_path_internal::read_stored_path_value().value();
    }

  private:
    StoredPathValue saved_;
};

// The bytes are passed on as char8_t so that the path is decoded as UTF-8. A path built from a
// narrow string on Windows would use the active code page and turn the two bytes of \xc3\xa9 into
// something else.
std::filesystem::path folder(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

TEST_F(RestoresThePath, AddsOnceAndRemovesExactlyTheFolder) {
    // The braces of before hold exists, expandable and text, in that order. A value created by the
    // add becomes expandable, while one that exists keeps its type.
    const struct {
        const char* what;
        StoredPathValue before;
        std::string folder;
        std::string after_add;
        bool expandable_after;
    } cases[] = {
        {"no value yet", {false, false, ""}, "C:\\X\\bin", "C:\\X\\bin", true},
        {"other entries and variables",
         {true, true, "C:\\A;%USERPROFILE%\\B"},
         "C:\\X\\bin",
         "C:\\A;%USERPROFILE%\\B;C:\\X\\bin",
         true},
        {"a plain text value ending in ;",
         {true, false, "C:\\A;"},
         "C:\\X\\bin",
         "C:\\A;C:\\X\\bin",
         false},
        {"a name that is not ASCII",
         {true, true, "C:\\A"},
         "C:\\Users\\Jos\xc3\xa9\\bin",
         "C:\\A;C:\\Users\\Jos\xc3\xa9\\bin",
         true},
        {"forward slashes", {true, true, "C:\\A"}, "C:/X/bin", "C:\\A;C:\\X\\bin", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.before);
        auto added = platform::add_folder_to_user_path(folder(c.folder));
        ASSERT_TRUE(added) << added.error().error.full_text();
        // True says that the value was changed; the repeated calls below return false because
        // there is nothing left to do.
        EXPECT_TRUE(*added);
        EXPECT_EQ(stored().text, c.after_add);
        EXPECT_EQ(stored().expandable, c.expandable_after);
        // A second add finds the entry and changes nothing.
        EXPECT_FALSE(platform::add_folder_to_user_path(folder(c.folder)).value());
        EXPECT_EQ(stored().text, c.after_add);
        auto removed = platform::remove_folder_from_user_path(folder(c.folder));
        ASSERT_TRUE(removed) << removed.error().error.full_text();
        EXPECT_TRUE(*removed);
        // Removing does not bring back a trailing separator: "C:\A;" becomes "C:\A;C:\X\bin" on
        // the add, which reuses the semicolon, and "C:\A" after the removal.
        const std::string rest = c.before.text.ends_with(';')
                                     ? c.before.text.substr(0, c.before.text.size() - 1)
                                     : c.before.text;
        EXPECT_EQ(stored().text, rest);
        // Removal keeps the type the add left, so in the first case the value stays expandable
        // though its text is empty again.
        EXPECT_EQ(stored().expandable, c.expandable_after);
        EXPECT_FALSE(platform::remove_folder_from_user_path(folder(c.folder)).value());
    }
}

TEST_F(RestoresThePath, EntriesNamingTheFolderInAnotherCaseOrWithASeparatorCount) {
    // The first and third entries both name the folder, one in another case and with a trailing
    // backslash. The add therefore finds it present, and one removal takes out both.
    store({true, true, "c:\\x\\BIN\\;C:\\A;C:\\X\\bin"});
    EXPECT_FALSE(platform::add_folder_to_user_path(folder("C:\\X\\bin")).value());
    EXPECT_TRUE(platform::remove_folder_from_user_path(folder("C:\\X\\bin")).value());
    EXPECT_EQ(stored().text, "C:\\A");
    // Another folder that only starts like ours stays.
    store({true, true, "C:\\X\\bin2;C:\\X"});
    // Entries are compared whole: neither the longer name bin2 nor the parent C:\X counts as a
    // match.
    EXPECT_FALSE(platform::remove_folder_from_user_path(folder("C:\\X\\bin")).value());
    EXPECT_EQ(stored().text, "C:\\X\\bin2;C:\\X");
}

TEST_F(RestoresThePath, RefusesFoldersThatCannotBeOneEntry) {
    store({true, true, "C:\\A"});
    // A semicolon would split the folder into two entries, percent signs would be read as a
    // variable, and an empty string names no folder.
    for (const char* bad : {"C:\\a;b", "C:\\%TEMP%", ""}) {
        auto added = platform::add_folder_to_user_path(folder(bad));
        ASSERT_FALSE(added) << bad;
        // The step tells a refused folder from a failed write; the text checked after the loop
        // shows that nothing was stored.
        EXPECT_EQ(added.error().step, platform::UserPathStep::Folder) << bad;
        EXPECT_EQ(added.error().error.kind(), vrn::ErrorKind::InvalidInput) << bad;
    }
    EXPECT_EQ(stored().text, "C:\\A");
}

TEST_F(RestoresThePath, UndoingAnAddPutsBackTheEarlierValue) {
    // One start has no value at all and the other has a plain text one. For the first, the undo
    // must delete the value and not leave an empty one, which is why exists is compared as well as
    // the text.
    for (const StoredPathValue& before :
         {StoredPathValue{false, false, ""}, StoredPathValue{true, false, "C:\\A;C:\\B"}}) {
        store(before);
        std::optional<platform::UserPathUndo> noted;
        // The callback receives the undo record while the old value is still in place, so a caller
        // can save it before anything changes.
        auto added = platform::add_folder_to_user_path(
            folder("C:\\X\\bin"), [&](const platform::UserPathUndo& undo) -> vrn::Status {
                // Called before the value changes.
                EXPECT_EQ(stored().exists, before.exists);
                noted = undo;
                return vrn::ok();
            });
        ASSERT_TRUE(added) << added.error().error.full_text();
        // Proves that the callback ran; without a record there would be nothing to undo.
        ASSERT_TRUE(noted);
        ASSERT_TRUE(platform::undo_user_path_change(*noted));
        EXPECT_EQ(stored().exists, before.exists) << before.text;
        EXPECT_EQ(stored().text, before.text);
    }
}

// An error from the callback stops the add before the value is written. It is reported under the
// Write step, since the folder itself was accepted.
TEST_F(RestoresThePath, AFailureToJournalLeavesTheValueAlone) {
    store({true, true, "C:\\A"});
    auto added = platform::add_folder_to_user_path(
        folder("C:\\X\\bin"),
        [](const platform::UserPathUndo&) -> vrn::Status { return vrn::fail("journal full"); });
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().step, platform::UserPathStep::Write);
    EXPECT_EQ(stored().text, "C:\\A");
}

}  // namespace
