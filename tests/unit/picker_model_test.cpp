// The folder picker's model on a temporary tree: listing order, hidden entries, links and
// names that are not UTF-8; the column chain from the deepest place; history; arrow-key moves
// and refresh; the new-folder editor; opening and copying; the file modes' acceptance.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "installer/gui/picker/picker.h"
#include "platform/dir_listing/dir_listing.h"

namespace fs = std::filesystem;
using namespace vrn_installer::gui;
using namespace vrn_installer::gui::picker;

namespace {

// VRN_TEST_TMPDIR takes precedence over the system's temporary folder, so a test run can be
// pointed at a file system of its choice.
fs::path test_base() {
    const char* dir = std::getenv("VRN_TEST_TMPDIR");
    return dir != nullptr ? fs::path(dir) : fs::temp_directory_path();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes it, so the
// file is there when the function returns. A failed write is not reported; the check that reads
// the listing would fail instead.
void touch(const fs::path& path) { std::ofstream(path) << "x"; }

// Keeps the order of the entries, so comparing the result with a list checks sorting and filtering
// together.
std::vector<std::string> names_of(const std::vector<DirEntry>& entries) {
    std::vector<std::string> out;
    for (const DirEntry& e : entries) out.push_back(e.name);
    return out;
}

// The folders of the columns from left to right. Comparing the whole chain shows both where it
// starts and that no column was left over from an earlier navigation.
std::vector<fs::path> column_paths(const FilePicker& picker) {
    std::vector<fs::path> out;
    for (const Column& c : picker.columns) out.push_back(c.path);
    return out;
}

// A fake home (no removable media: $USER names nobody) with Documents inside it.
class PickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep apart tests that run at the same time in several
        // processes.
        root_ = test_base() / ("picker-model-" + std::to_string(getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed before TearDown may have left a tree under the same name, and its
        // entries would show up in the listings.
        fs::remove_all(root_);
        home_ = root_ / "home";
        fs::create_directories(home_ / "Documents");
        fs::create_directories(root_ / "config");
        // These variables belong to the process and are not restored in TearDown. Each SetUp sets
        // them again, which is why a test may change HOME for itself. They must be set before a
        // picker is built, as its places depend on them.
        setenv("HOME", home_.c_str(), 1);
        // An empty configuration folder keeps the real user's own folder settings out of the
        // places. A test that needs such settings writes them here.
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("USER", "vrn-picker-test-nobody", 1);
    }
    // remove_all removes symbolic links themselves and does not follow them, so the links that a
    // test makes cannot lead it out of the tree.
    void TearDown() override { fs::remove_all(root_); }

    // Returns the first place with this path, or 0 with a recorded failure. ADD_FAILURE is used
    // because the fatal macros return from the function without a value, which does not compile in
    // one that returns an index.
    std::size_t place_index(const FilePicker& picker, const fs::path& path) {
        for (std::size_t i = 0; i < picker.sidebar_locations.size(); ++i) {
            if (picker.sidebar_locations[i].path == path) return i;
        }
        ADD_FAILURE() << "no place " << path;
        return 0;
    }

    fs::path root_;
    fs::path home_;
};

// ---- Listing -------------------------------------------------------------------------------

TEST_F(PickerTest, SortOrder) {
    // Folders come before files whatever their names, and each group is sorted without regard to
    // case: "b", "A", "Z" become A, b, Z, where a plain byte order would give A, Z, b. The
    // literals are split after a hex escape because a following "a" or "b" would be read as
    // further digits of that escape.
    const struct {
        std::vector<std::string> dirs;
        std::vector<std::string> files;
        std::vector<std::string> expected;
    } cases[] = {
        {{"b", "A", "Z"}, {"c.txt", "B.txt"}, {"A", "b", "Z", "B.txt", "c.txt"}},
        {{},
         {"\xC3\xA9"
          "b",
          "\xC3\x89"
          "a"},
         {"\xC3\x89"
          "a",
          "\xC3\xA9"
          "b"}},                                       // éb, Éa
        {{}, {"abc", "ab", "a"}, {"a", "ab", "abc"}},  // a prefix comes first
        // Full lower-casing: Σ and σ are one letter; "İ" lowers to "i" + U+0307, after "i".
        {{},
         {"\xCF\x83"
          "b",
          "\xCE\xA3"
          "a",
          "\xC4\xB0", "i"},
         {"i", "\xC4\xB0",
          "\xCE\xA3"
          "a",
          "\xCF\x83"
          "b"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a folder of its own (sort0, sort1 and so on), so the entries of one do
        // not appear in the next.
        const fs::path dir = root_ / ("sort" + std::to_string(n++));
        fs::create_directories(dir);
        for (const auto& d : c.dirs) fs::create_directory(dir / d);
        for (const auto& f : c.files) touch(dir / f);
        EXPECT_EQ(names_of(read_directory(dir, false)), c.expected) << dir;
    }
}

// Names that differ only in case compare as equal, so the sort has to be stable: such names stay
// in the order in which the system listed them.
TEST_F(PickerTest, EqualLowerCaseNamesKeepListingOrder) {
    const fs::path dir = root_ / "same";
    fs::create_directories(dir);
    for (const char* name : {"abc", "ABC", "Abc", "aBC", "zzz"}) touch(dir / name);
    std::vector<std::string> listed;
    // That order depends on the file system, so the expected list is read from it here and not
    // written down. Nothing may change in the folder between this call and read_directory, or the
    // two orders could differ.
    const auto items = vrn::platform::list_directory(dir);
    ASSERT_TRUE(items);
    for (const auto& item : *items) {
        // The listing may give "zzz" at any position, but sorted it belongs after every spelling
        // of "abc". It is left out here and added at the end, which shows that the entries were
        // sorted and not just passed through.
        if (item.name != "zzz") listed.push_back(item.name);
    }
    listed.push_back("zzz");
    EXPECT_EQ(names_of(read_directory(dir, false)), listed);
}

TEST_F(PickerTest, EntryKinds) {
    const fs::path dir = root_ / "kinds";
    fs::create_directories(dir / ".hidden-dir");
    fs::create_directories(dir / "plain-dir");
    fs::create_directories(root_ / "target");
    touch(dir / ".hidden-file");
    touch(dir / "file");
    fs::create_symlink(root_ / "target", dir / "link-to-dir");
    // The target of this link is never created. The entry must still be listed, as something that
    // is not a folder.
    fs::create_symlink(root_ / "nowhere", dir / "dangling");
    // The byte FF cannot occur in UTF-8. In the shown name it becomes U+FFFD, whose UTF-8 bytes
    // are EF BF BD.
    const std::string raw = "bad\xFFname";
    fs::create_directory(dir / raw);

    // In listing order: the four folders, then the three files. A link to a folder counts as a
    // folder and sorts among them. The dot takes part in the comparison, so a hidden name comes
    // first in its group.
    const struct {
        std::string name;
        bool is_dir;
        bool hidden;
    } expected[] = {
        {".hidden-dir", true, true},   {"bad\xEF\xBF\xBDname", true, false},
        {"link-to-dir", true, false},  {"plain-dir", true, false},
        {".hidden-file", false, true}, {"dangling", false, false},
        {"file", false, false},
    };
    const auto all = read_directory(dir, true);
    // Fatal on purpose: the loop uses one index for both lists and would read past the end of the
    // shorter one.
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].name, expected[i].name);
        EXPECT_EQ(all[i].is_dir, expected[i].is_dir) << all[i].name;
        EXPECT_EQ(all[i].hidden, expected[i].hidden) << all[i].name;
    }
    // The replaced name is only for show: the path keeps the file system's bytes.
    EXPECT_EQ(all[1].path, dir / raw);
    // Without hidden entries the list is the same one with the two dot names taken out; the order
    // of the others does not change.
    EXPECT_EQ(names_of(read_directory(dir, false)),
              (std::vector<std::string>{"bad\xEF\xBF\xBDname", "link-to-dir", "plain-dir",
                                        "dangling", "file"}));
    // A folder that is missing and a path that is a file both give an empty list, so from this
    // result alone a caller cannot tell a failure from an empty folder.
    EXPECT_TRUE(read_directory(root_ / "missing", true).empty());
    EXPECT_TRUE(read_directory(dir / "file", true).empty());

    // DirEntry::from_path reads the same facts for one path.
    auto hidden = DirEntry::from_path(dir / ".hidden-dir");
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->is_dir);
    EXPECT_TRUE(hidden->hidden);
    // The link itself exists, so there is an entry although its target is missing.
    auto dangling = DirEntry::from_path(dir / "dangling");
    ASSERT_TRUE(dangling);
    EXPECT_FALSE(dangling->is_dir);
    // The root, ".." and the empty path have no name of their own to show, so there is no entry
    // for them.
    EXPECT_EQ(DirEntry::from_path("/"), std::nullopt);
    EXPECT_EQ(DirEntry::from_path(dir / ".."), std::nullopt);
    EXPECT_EQ(DirEntry::from_path(""), std::nullopt);
    // The standard filename() of a path that ends in a separator is empty. The name must come from
    // the last real component, or this folder would be refused like the root.
    EXPECT_EQ(DirEntry::from_path(dir / "plain-dir/")->name, "plain-dir");
}

TEST_F(PickerTest, FolderNotUtf8CanBeOpenedAndChosen) {
    // A lone E9 byte at the end of a name is an incomplete UTF-8 sequence. Converting this path to
    // text and back would lose the byte and name a folder that does not exist.
    const fs::path dir = home_ / "caf\xE9";
    fs::create_directories(dir / "inner");
    FilePicker picker{GuiState{}};
    picker.navigate_to(dir, true);
    ASSERT_EQ(picker.error_message, std::nullopt);
    EXPECT_EQ(picker.columns.back().path, dir);
    // The parent column must find the entry for this folder although the name it shows differs
    // from the name on disk.
    EXPECT_EQ(picker.columns[picker.columns.size() - 2].selected.has_value(), true);
    EXPECT_EQ(picker.accept_selected_path(), dir);
    // "inner" is the only entry of the last column, so its index is 0. Opening it adds a column,
    // and in folder mode the folder of the last column is the one accepted.
    picker.handle_entry_double_click(picker.columns.size() - 1, 0);
    EXPECT_EQ(picker.accept_selected_path(), dir / "inner");
}

// ---- Places and the column chain -----------------------------------------------------------

TEST_F(PickerTest, PlacesAndStart) {
    // SetUp makes only Documents. With Downloads added there are two of the usual folders; those
    // that do not exist get no place, which gives the count of four below.
    fs::create_directories(home_ / "Downloads");
    FilePicker picker{GuiState{}};
    ASSERT_EQ(picker.sidebar_locations.size(), 4u);  // Home, Documents, Downloads, "/"
    const struct {
        std::string label;
        std::string icon;
        fs::path path;
    } expected[] = {
        {"Home", "\U0001F3E0", home_},
        {"Documents", "\U0001F4C4", home_ / "Documents"},
        {"Downloads", "\u2B07", home_ / "Downloads"},
        {"/", "\U0001F4BF", "/"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(picker.sidebar_locations[i].label, expected[i].label);
        EXPECT_EQ(picker.sidebar_locations[i].icon, expected[i].icon);
        EXPECT_EQ(picker.sidebar_locations[i].path, expected[i].path);
    }
    // The picker starts at home, which is itself a place, so the chain has a single column. Going
    // there at the start is not recorded, and the back history is empty.
    EXPECT_EQ(column_paths(picker), std::vector<fs::path>{home_});
    EXPECT_EQ(picker.sidebar_focus_index, 0u);
    EXPECT_EQ(picker.active_column, 0u);
    EXPECT_TRUE(picker.back_history.empty());
    EXPECT_EQ(picker.title, "Select Folder");
    EXPECT_EQ(picker.modal.title(), "Select Folder");

    // Without a home folder the picker starts at "/".
    setenv("HOME", (root_ / "no-such-home").c_str(), 1);
    // Documents and Downloads are looked for below the home folder, so they go missing together
    // with it and only "/" is left.
    FilePicker rootless{GuiState{}};
    EXPECT_EQ(column_paths(rootless), std::vector<fs::path>{"/"});
    ASSERT_EQ(rootless.sidebar_locations.size(), 1u);
    EXPECT_EQ(rootless.sidebar_locations[0].path, "/");
}

// Home, Documents and "/" all contain Documents/a/b. The chain starts at the deepest of them, so
// it has three columns and not one for each component from "/".
TEST_F(PickerTest, ChainStartsAtDeepestPlace) {
    fs::create_directories(home_ / "Documents/a/b");
    fs::create_directories(home_ / ".secret/x");
    fs::create_directories(root_ / "outside/deep");
    FilePicker picker{GuiState{}};
    const std::size_t documents = place_index(picker, home_ / "Documents");
    const std::size_t drive = place_index(picker, "/");

    picker.navigate_to(home_ / "Documents/a/b", false);
    EXPECT_EQ(column_paths(picker),
              (std::vector<fs::path>{home_ / "Documents", home_ / "Documents/a",
                                     home_ / "Documents/a/b"}));
    // In every column but the last, the selected entry is the folder that the next column shows.
    // The last one has nothing selected, as nothing was opened from it.
    EXPECT_EQ(picker.columns[0].entries[*picker.columns[0].selected].name, "a");
    EXPECT_EQ(picker.columns[1].entries[*picker.columns[1].selected].name, "b");
    EXPECT_EQ(picker.columns[2].selected, std::nullopt);
    EXPECT_EQ(picker.sidebar_focus_index, documents);
    EXPECT_EQ(picker.active_column, 2u);
    // The newest column is at the right end, so a navigation asks the view to scroll there.
    EXPECT_TRUE(picker.scroll_to_end);

    // A trailing separator names the same folder.
    picker.navigate_to(home_ / "Documents/a/", false);
    EXPECT_EQ(picker.columns.back().path, home_ / "Documents/a");

    // Under no place but the root: the columns run from "/".
    picker.navigate_to(root_ / "outside/deep", false);
    std::vector<fs::path> expected;
    // Adding one component at a time gives each folder on the way: for /t/outside/deep these are
    // "/", "/t", "/t/outside" and "/t/outside/deep".
    fs::path p;
    for (const fs::path& c : root_ / "outside/deep") expected.push_back(p /= c);
    EXPECT_EQ(column_paths(picker), expected);
    EXPECT_EQ(picker.sidebar_focus_index, drive);

    // A hidden folder still gets its column; its parent column has no selection.
    picker.navigate_to(home_ / ".secret/x", false);
    // Hidden entries are switched off, so ".secret" is not among the entries of the home column
    // and there is no index to select. The chain is built from the path and not from the listings,
    // so it is complete all the same.
    ASSERT_EQ(column_paths(picker),
              (std::vector<fs::path>{home_, home_ / ".secret", home_ / ".secret/x"}));
    EXPECT_EQ(picker.columns[0].selected, std::nullopt);
    // "x" is not hidden itself, so the column of the hidden folder lists and selects it as usual.
    EXPECT_EQ(picker.columns[1].entries[*picker.columns[1].selected].name, "x");
}

TEST_F(PickerTest, EqualPlacesTieToTheEarlier) {
    // Documents is the home folder itself: both places contain every target below home.
    std::ofstream(root_ / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/\"\n";
    fs::create_directories(home_ / "a");
    FilePicker picker{GuiState{}};
    // The setting ends in a separator, and path comparison treats "home/" and "home" as different.
    // The places must therefore hold the path without it.
    ASSERT_EQ(picker.sidebar_locations[1].path, home_);
    picker.navigate_to(home_ / "a", false);
    EXPECT_EQ(column_paths(picker), (std::vector<fs::path>{home_, home_ / "a"}));
    // Home (index 0) and Documents (index 1) now match equally well, and the earlier one keeps the
    // focus.
    EXPECT_EQ(picker.sidebar_focus_index, 0u);
}

// A refused navigation sets the message and changes nothing else. Both targets are tried with
// recording on, which shows that the history is written only once the target is known to be a
// folder.
TEST_F(PickerTest, NavigationRefusals) {
    touch(home_ / "file");
    FilePicker picker{GuiState{}};
    const auto before = column_paths(picker);
    for (const fs::path& target : {home_ / "missing", home_ / "file"}) {
        picker.navigate_to(target, true);
        EXPECT_EQ(picker.error_message, "Cannot access: " + target.string());
        EXPECT_EQ(column_paths(picker), before);
        EXPECT_TRUE(picker.back_history.empty());
    }
    // A navigation that succeeds clears the message left by the one before it.
    picker.navigate_to(home_ / "Documents", true);
    EXPECT_EQ(picker.error_message, std::nullopt);
}

// A drive that did not answer when the places were built is asked again on the way there; one
// that answers now is listed as usual and no longer taken for silent.
TEST_F(PickerTest, ASilentDriveThatAnswersIsListedAgain) {
    FilePicker picker{GuiState{}};
    EXPECT_TRUE(picker.silent_drives.empty());
    // Set by hand to stand for a drive that gave no answer. "/" contains every absolute path, so
    // any target here lies on it.
    picker.silent_drives = {"/"};
    picker.navigate_to(home_ / "Documents", true);
    EXPECT_TRUE(picker.silent_drives.empty());
    EXPECT_EQ(picker.error_message, std::nullopt);
    EXPECT_EQ(column_paths(picker).back(), home_ / "Documents");
    // The start folder is recorded as in any other navigation; asking the drive first does not
    // drop the entry or add a second one.
    EXPECT_EQ(picker.back_history.size(), 1u);
}

// A folder named by the user (typed into the path field, or the folder a Browse button opens
// at) may lie on a drive taken for silent: that drive is asked before anything reads the path.
// Here "/" answers, so it is silent no longer, and what is missing is refused as usual.
TEST_F(PickerTest, ANamedFolderAsksASilentDriveFirst) {
    // Lambdas without captures convert to plain function pointers, so both ways of naming a folder
    // fit in one table. An empty prefix means that the message after a refusal is not checked for
    // that way.
    const struct {
        const char* what;
        void (*name)(FilePicker&, const fs::path&);
        std::string error_prefix;
    } cases[] = {
        {"typed", [](FilePicker& p, const fs::path& f) { p.open_typed_path(f.string()); },
         "Invalid path: "},
        {"initial", [](FilePicker& p, const fs::path& f) { p = FilePicker(p).directory(f); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FilePicker picker{GuiState{}};
        const auto before = column_paths(picker);
        picker.silent_drives = {"/"};
        c.name(picker, home_ / "missing");
        EXPECT_TRUE(picker.silent_drives.empty());
        EXPECT_EQ(column_paths(picker), before);
        if (!c.error_prefix.empty()) {
            // The path stands between U+2068 and U+2069, the marks that keep the writing direction
            // of an inserted value from disturbing the text around it.
            EXPECT_EQ(picker.error_message,
                      c.error_prefix + "\u2068" + (home_ / "missing").string() + "\u2069");
        }
        // The first call has emptied the list, so the drive is marked silent again for the folder
        // that exists.
        picker.silent_drives = {"/"};
        c.name(picker, home_ / "Documents");
        EXPECT_TRUE(picker.silent_drives.empty());
        EXPECT_EQ(picker.error_message, std::nullopt);
        // Documents is a place itself, so the chain starts and ends there.
        EXPECT_EQ(column_paths(picker), std::vector<fs::path>{home_ / "Documents"});
    }
}

TEST_F(PickerTest, TypedPathIsOpenedWithHistory) {
    fs::create_directories(home_ / "Documents/sub");
    FilePicker picker{GuiState{}};
    picker.open_typed_path((home_ / "Documents/sub").string());
    EXPECT_EQ(column_paths(picker).back(), home_ / "Documents/sub");
    // A typed path is recorded like any other navigation: the folder that was open goes to the
    // back history.
    EXPECT_EQ(picker.back_history, std::deque<fs::path>{home_});
    touch(home_ / "file");
    // Empty text and a path to a file are refused in the same way, and the columns stay at the
    // folder opened before.
    for (const std::string& text : {std::string(), (home_ / "file").string()}) {
        picker.open_typed_path(text);
        EXPECT_EQ(picker.error_message, "Invalid path: \u2068" + text + "\u2069");
        EXPECT_EQ(column_paths(picker).back(), home_ / "Documents/sub");
    }
}

TEST_F(PickerTest, RelativeTargetIsTakenFromTheWorkingFolder) {
    fs::create_directories(home_ / "Documents/sub");
    // The working folder belongs to the whole process, so it is put back before the checks and
    // later tests do not run from a folder that is about to be removed.
    const fs::path old = fs::current_path();
    fs::current_path(home_);
    FilePicker picker{GuiState{}};
    picker.navigate_to("Documents/sub", false);
    fs::current_path(old);
    // The chain starts at Documents, which is only possible if the relative target was made
    // absolute before it was compared with the places.
    EXPECT_EQ(column_paths(picker),
              (std::vector<fs::path>{home_ / "Documents", home_ / "Documents/sub"}));
}

// ---- History -------------------------------------------------------------------------------

TEST_F(PickerTest, HistoryKeepsFiftyAndForwardEmptiesOnNewNavigation) {
    // Fifty-one navigations record fifty-one folders, home and d0 to d49, which is one more than
    // the history keeps. The oldest entry is dropped, and d50 is the folder on show.
    for (int i = 0; i < 51; ++i) fs::create_directory(home_ / ("d" + std::to_string(i)));
    FilePicker picker{GuiState{}};
    for (int i = 0; i < 51; ++i) picker.navigate_to(home_ / ("d" + std::to_string(i)), true);
    ASSERT_EQ(picker.back_history.size(), 50u);
    // The start folder (home) was the first one pushed and is gone.
    EXPECT_EQ(picker.back_history.front(), home_ / "d0");
    EXPECT_EQ(picker.back_history.back(), home_ / "d49");

    picker.go_back();
    EXPECT_EQ(picker.columns.back().path, home_ / "d49");
    // Going back moves the folder that was open to the forward history. Going forward reverses
    // this, so the back history returns to fifty entries.
    EXPECT_EQ(picker.forward_history, std::deque<fs::path>{home_ / "d50"});
    picker.go_forward();
    EXPECT_EQ(picker.columns.back().path, home_ / "d50");
    EXPECT_TRUE(picker.forward_history.empty());
    EXPECT_EQ(picker.back_history.size(), 50u);

    picker.go_back();
    // d50 is waiting in the forward history at this point. A new navigation starts another branch,
    // so going forward to it must no longer be possible.
    picker.navigate_to(home_ / "Documents", true);
    EXPECT_TRUE(picker.forward_history.empty());
    // A navigation to the current folder is recorded all the same.
    picker.navigate_to(home_ / "Documents", true);
    EXPECT_EQ(picker.back_history.back(), home_ / "Documents");
}

TEST_F(PickerTest, BackToAVanishedFolderConsumesIt) {
    fs::create_directory(home_ / "gone");
    FilePicker picker{GuiState{}};
    picker.navigate_to(home_ / "gone", true);
    picker.navigate_to(home_ / "Documents", true);
    picker.go_back();  // to gone
    fs::remove(home_ / "gone");
    picker.go_forward();  // back to Documents
    // Before this call the picker shows Documents, the back history holds home and gone, and the
    // forward history is empty. The entry is taken out although it cannot be opened; if it stayed,
    // each further step back would fail on it again and home would be out of reach.
    picker.go_back();     // gone has vanished
    EXPECT_EQ(picker.error_message, "Cannot access: " + (home_ / "gone").string());
    EXPECT_EQ(picker.columns.back().path, home_ / "Documents");
    EXPECT_EQ(picker.back_history, std::deque<fs::path>{home_});
    // The folder on show was moved to the forward history before the refusal, so Documents is now
    // both the open folder and the next one forward.
    EXPECT_EQ(picker.forward_history, std::deque<fs::path>{home_ / "Documents"});
}

TEST_F(PickerTest, UpStopsAtTheRoot) {
    FilePicker picker{GuiState{}};
    // Not recorded, so an entry in the back history could only come from go_up.
    picker.navigate_to("/", false);
    EXPECT_FALSE(picker.can_go_up());
    picker.go_up();
    EXPECT_TRUE(picker.back_history.empty());
    EXPECT_EQ(column_paths(picker), std::vector<fs::path>{"/"});

    picker.navigate_to(home_ / "Documents", false);
    EXPECT_TRUE(picker.can_go_up());
    picker.go_up();
    EXPECT_EQ(picker.columns.back().path, home_);
    // Going up is recorded like a navigation, so going back returns to the child folder.
    EXPECT_EQ(picker.back_history, std::deque<fs::path>{home_ / "Documents"});
}

// ---- Selection -----------------------------------------------------------------------------

TEST_F(PickerTest, ArrowMovesAmongFolders) {
    const fs::path dir = home_ / "list";
    for (const char* d : {"a", "b", "c"}) fs::create_directories(dir / d);
    for (const char* f : {"f1", "f2"}) touch(dir / f);
    // The listing is a, b, c, f1, f2 with indexes 0 to 4, and only 0 to 2 are folders. Moves stop
    // at both ends and do not wrap: from 2 one step down stays at 2. With nothing selected, a step
    // down takes the first folder and a step up the last.
    const struct {
        std::optional<std::size_t> start;
        int step;
        std::optional<std::size_t> selected;
    } cases[] = {
        {std::nullopt, +1, 0},
        {std::nullopt, -1, 2},
        {0, +1, 1},
        {2, +1, 2},
        {0, -1, 0},
        {1, -1, 0},
        {1, 0, 1},
        {4, +1, 0},  // a file is never selected in folder mode: as if nothing were
    };
    for (const auto& c : cases) {
        // A move changes the columns, so each case starts with a new picker.
        FilePicker picker{GuiState{}};
        picker.navigate_to(dir, false);
        // Set directly and not by a click, so no column for the entry is open yet when the move
        // begins.
        picker.columns.back().selected = c.start;
        picker.move_selection_in_active_column(c.step);
        // The move opens the selected folder in a new last column, which makes the list the one
        // before it. This holds even when the index does not change, as with a step of 0.
        const std::size_t col = picker.columns.size() - 2;
        EXPECT_EQ(picker.columns[col].selected, c.selected)
            << (c.start ? static_cast<int>(*c.start) : -1) << " " << c.step;
        EXPECT_EQ(picker.columns.back().path, dir / picker.columns[col].entries[*c.selected].name);
        // The list stays the active column although a column was opened to its right; otherwise
        // the next arrow key would move inside the folder just opened.
        EXPECT_EQ(picker.active_column, col);
        EXPECT_TRUE(picker.focus_selected_entry);
    }

    // Only files: nothing moves. Clicking a file changes nothing either.
    const fs::path files = home_ / "files";
    fs::create_directories(files);
    touch(files / "only");
    FilePicker picker{GuiState{}};
    picker.navigate_to(files, false);
    picker.move_selection_in_active_column(+1);
    picker.handle_entry_click(picker.columns.size() - 1, 0);
    EXPECT_EQ(picker.columns.back().selected, std::nullopt);
    EXPECT_FALSE(picker.focus_selected_entry);
    EXPECT_EQ(picker.first_selectable_entry_index(picker.columns.size() - 1), std::nullopt);
    // An index beyond the last column gives no entry and is not an error.
    EXPECT_EQ(picker.first_selectable_entry_index(99), std::nullopt);
}

TEST_F(PickerTest, MovingLeftKeepsWhatOkAccepts) {
    fs::create_directories(home_ / "Documents/a/b");
    FilePicker picker{GuiState{}};
    picker.navigate_to(home_ / "Documents/a/b", false);
    // The active column only says where the arrow keys act. What is accepted in folder mode comes
    // from the last column, so moving the focus left does not change it.
    picker.active_column = 0;
    EXPECT_EQ(picker.accept_selected_path(), home_ / "Documents/a/b");
}

TEST_F(PickerTest, RefreshKeepsTheSelectionIndex) {
    const fs::path dir = home_ / "r";
    for (const char* d : {"a", "b", "c"}) fs::create_directories(dir / d);
    FilePicker picker{GuiState{}};
    picker.navigate_to(dir, false);
    // Taken before the click, while the column of "r" is still the last; the click opens "b" to
    // its right.
    const std::size_t col = picker.columns.size() - 1;
    picker.handle_entry_click(col, 1);  // b
    fs::remove(dir / "a");
    picker.refresh();
    // The selection is kept as an index and not as a name. Index 1 meant b in a, b, c; with a
    // removed the list is b, c, and the same index now means c.
    ASSERT_EQ(picker.columns[col].selected, 1u);
    EXPECT_EQ(picker.columns[col].entries[1].name, "c");
    // The column to its right is the one that was open: refresh keeps the columns.
    EXPECT_EQ(picker.columns.back().path, dir / "b");

    fs::remove(dir / "c");
    picker.refresh();
    // Only b is left, so index 1 lies past the end. It must be cleared, as code that looks up the
    // selected entry uses the index directly.
    EXPECT_EQ(picker.columns[col].selected, std::nullopt);
}

TEST_F(PickerTest, HiddenSwitchRefreshes) {
    fs::create_directories(home_ / ".dot");
    FilePicker picker{GuiState{}};
    // Reads the entries anew on each call, because a refresh may replace them and a reference kept
    // from before could be left dangling.
    const auto has_dot = [&] {
        const auto& e = picker.columns[0].entries;
        return std::any_of(e.begin(), e.end(), [](const DirEntry& d) { return d.name == ".dot"; });
    };
    EXPECT_FALSE(has_dot());
    picker.toggle_show_hidden();
    EXPECT_TRUE(has_dot());
    picker.toggle_show_hidden();
    EXPECT_FALSE(has_dot());
}

// ---- New folder ----------------------------------------------------------------------------

TEST_F(PickerTest, CreateFolder) {
    touch(home_ / "taken-file");
    fs::create_directory(home_ / "taken-dir");
    // The name is trimmed before it is checked, which includes Unicode spaces, and messages show
    // the trimmed form. Only the last component is created: with a missing parent the system's own
    // error is passed on.
    const struct {
        std::string name;
        std::optional<std::string> error;
    } failures[] = {
        {"   \t ", "Folder name cannot be empty"},
        {"\u3000", "Folder name cannot be empty"},  // ideographic space
        // Inserted values arrive between the Unicode isolation marks.
        {" taken-file ", "'\u2068taken-file\u2069' already exists"},
        {"taken-dir", "'\u2068taken-dir\u2069' already exists"},
        {"no-parent/child",
         "Failed to create folder: \u2068No such file or directory (os error 2)\u2069"},
    };
    for (const auto& f : failures) {
        FilePicker picker{GuiState{}};
        picker.open_new_folder_editor();
        picker.new_folder_name = f.name;
        picker.create_folder();
        // After a failure the editor stays open and keeps the text exactly as it was typed, spaces
        // included, so the user can correct it. The picker also stays in the folder it was in.
        EXPECT_TRUE(picker.creating_folder) << f.name;
        EXPECT_EQ(picker.new_folder_name, f.name);
        EXPECT_EQ(picker.columns.back().path, home_);
        ASSERT_TRUE(picker.error_message) << f.name;
        EXPECT_EQ(*picker.error_message, *f.error);
    }

    FilePicker picker{GuiState{}};
    picker.open_new_folder_editor();
    EXPECT_EQ(picker.new_folder_name, "New Folder");
    picker.new_folder_name = "  Fresh  ";
    picker.create_folder();
    EXPECT_TRUE(fs::is_directory(home_ / "Fresh"));
    EXPECT_FALSE(picker.creating_folder);
    EXPECT_EQ(picker.new_folder_name, "");
    EXPECT_EQ(picker.error_message, std::nullopt);
    // A new folder is opened at once, through a recorded navigation, so going back leads to its
    // parent.
    EXPECT_EQ(picker.columns.back().path, home_ / "Fresh");
    EXPECT_EQ(picker.back_history, std::deque<fs::path>{home_});
}

// ---- Opening, copying, modes ---------------------------------------------------------------

TEST_F(PickerTest, OpenResetsAndCounts) {
    fs::create_directories(home_ / "Documents/x");
    // directory() both remembers the folder as the initial one and goes to it straight away.
    FilePicker picker = FilePicker(GuiState{}).directory(home_ / "Documents/x");
    EXPECT_EQ(picker.columns.back().path, home_ / "Documents/x");
    // From here to open(), each piece of state is moved away from its starting value, so the
    // checks after it show what open() resets.
    picker.navigate_to(home_, false);
    picker.error_message = "old";
    picker.open_new_folder_editor();
    picker.scroll_to_end = false;
    picker.focus_area = FocusArea::Columns;
    picker.focus_selected_entry = true;
    picker.open();
    EXPECT_TRUE(picker.modal.is_open());
    EXPECT_TRUE(picker.modal.focus_clear_pending());
    EXPECT_EQ(picker.error_message, std::nullopt);
    EXPECT_FALSE(picker.creating_folder);
    EXPECT_EQ(picker.new_folder_name, "");
    EXPECT_TRUE(picker.scroll_to_end);
    EXPECT_EQ(picker.open_count, 1u);
    EXPECT_EQ(picker.columns.back().path, home_ / "Documents/x");  // the initial folder again
    EXPECT_EQ(picker.active_column, picker.columns.size() - 1);
    EXPECT_EQ(picker.focus_area, FocusArea::Toolbar);
    EXPECT_FALSE(picker.focus_selected_entry);
    picker.open();
    EXPECT_EQ(picker.open_count, 2u);
    // The count stops at its largest value. Wrapping round to 0 would make a picker that was
    // opened look like one that never was.
    picker.open_count = UINT64_MAX;
    picker.open();
    EXPECT_EQ(picker.open_count, UINT64_MAX);

    // An initial folder that does not exist leaves the picker where it was.
    FilePicker elsewhere = FilePicker(GuiState{}).directory(home_ / "not-yet");
    EXPECT_EQ(elsewhere.initial_directory, home_ / "not-yet");
    elsewhere.navigate_to(home_ / "Documents", false);
    elsewhere.open();
    // The missing folder is remembered but not opened, and no message is set. Opening keeps the
    // folder that was last shown.
    EXPECT_EQ(elsewhere.columns.back().path, home_ / "Documents");
    EXPECT_EQ(elsewhere.error_message, std::nullopt);
}

TEST_F(PickerTest, CopyGetsNewIdentities) {
    FilePicker original{GuiState{}};
    // Gives the original a history entry, an open dialog and a count of 1, so that what is copied
    // and what is not can be told apart.
    original.navigate_to(home_ / "Documents", true);
    original.open();
    const FilePicker copy = original;
    // ImGui tells windows and focus scopes apart by id. Two pickers with equal ids would share
    // their open state and their focus, so a copy needs ids of its own. 0 is excluded because
    // ImGui uses it for "no id".
    EXPECT_NE(copy.modal.id(), original.modal.id());
    EXPECT_NE(copy.sidebar_scope.id(), original.sidebar_scope.id());
    EXPECT_NE(copy.columns_scope.id(), original.columns_scope.id());
    EXPECT_NE(copy.sidebar_scope.id(), copy.columns_scope.id());
    EXPECT_NE(copy.modal.id(), 0u);
    // The original is open at this point; being open belongs to the dialog and does not pass to
    // the copy.
    EXPECT_FALSE(copy.modal.is_open());
    EXPECT_EQ(copy.modal.title(), original.title);
    // Everything else is copied.
    EXPECT_EQ(column_paths(copy), column_paths(original));
    EXPECT_EQ(copy.back_history, original.back_history);
    EXPECT_EQ(copy.open_count, original.open_count);

    // The Options page's picker lists its places (and probes the drives) only when it first
    // opens, so a window that never opens it does not wait for a drive; it then has the places
    // and the column chain of a picker built at once.
    FolderPickerState state{GuiState{}};
    EXPECT_TRUE(state.picker.sidebar_locations.empty());
    EXPECT_TRUE(state.picker.columns.empty());
    EXPECT_FALSE(state.picker.modal.is_open());
    // Read before the first opening: the picker gets a new modal id then, so an id kept from
    // before must not be used afterwards.
    const ImGuiID before = state.picker.modal.id();
    state.open(home_ / "Documents");
    ASSERT_EQ(state.picker.sidebar_locations.size(), original.sidebar_locations.size());
    for (std::size_t i = 0; i < original.sidebar_locations.size(); ++i) {
        EXPECT_EQ(state.picker.sidebar_locations[i].path, original.sidebar_locations[i].path);
        EXPECT_EQ(state.picker.sidebar_locations[i].label, original.sidebar_locations[i].label);
    }
    EXPECT_EQ(column_paths(state.picker), std::vector<fs::path>{home_ / "Documents"});
    EXPECT_EQ(state.picker.sidebar_focus_index, place_index(state.picker, home_ / "Documents"));
    EXPECT_NE(state.picker.modal.id(), before);
    EXPECT_TRUE(state.picker.modal.is_open());
    EXPECT_EQ(state.picker.columns.back().path, home_ / "Documents");
    EXPECT_EQ(state.picker.initial_directory, home_ / "Documents");
    // Without a folder the same picker opens again.
    state.picker.modal.close();
    const ImGuiID same = state.picker.modal.id();
    state.open(std::nullopt);
    // An unchanged id shows that the existing picker was opened again and not replaced, so its
    // places are not listed a second time.
    EXPECT_EQ(state.picker.modal.id(), same);
}

TEST_F(PickerTest, FileModesAccept) {
    fs::create_directories(home_ / "w/sub");
    touch(home_ / "w/file.txt");
    FilePicker files = FilePicker(GuiState{}).with_mode(FilePickerMode::SelectFile);
    EXPECT_EQ(files.title, "Select File");
    EXPECT_EQ(files.modal.title(), "Select File");
    files.navigate_to(home_ / "w", false);
    // The column of "w", with sub at index 0 and file.txt at index 1. The index stays valid after
    // the clicks, as columns are added to the right of it.
    const std::size_t last = files.columns.size() - 1;
    EXPECT_FALSE(files.can_accept());
    EXPECT_EQ(files.accept_selected_path(), std::nullopt);
    files.handle_entry_click(last, 1);  // file.txt (folders first)
    EXPECT_TRUE(files.can_accept());
    EXPECT_EQ(files.accept_selected_path(), home_ / "w/file.txt");
    files.handle_entry_click(last, 0);  // sub: a folder is not accepted
    EXPECT_FALSE(files.can_accept());
    // In file mode a folder can still be selected, since the user has to pass through it to reach
    // its files; it just cannot be accepted.
    EXPECT_EQ(files.first_selectable_entry_index(last), 0u);

    FilePicker save = FilePicker(GuiState{}).with_mode(FilePickerMode::SaveFile);
    EXPECT_EQ(save.title, "Save File");
    save.navigate_to(home_ / "w", false);
    // A blank name accepts nothing. Other names are trimmed and joined to the folder of the last
    // column: " out.txt " gives w/out.txt. Joining an absolute path replaces the folder, so
    // "/abs/out.txt" is taken as it stands.
    const struct {
        std::string name;
        std::optional<fs::path> accepted;
    } cases[] = {
        {"", std::nullopt},
        {"  ", std::nullopt},
        {" out.txt ", home_ / "w/out.txt"},
        {"/abs/out.txt", "/abs/out.txt"},
    };
    for (const auto& c : cases) {
        save.file_name = c.name;
        // can_accept must agree with accept_selected_path in every case, so that OK is offered
        // just when there is a path to return.
        EXPECT_EQ(save.can_accept(), c.accepted.has_value()) << c.name;
        EXPECT_EQ(save.accept_selected_path(), c.accepted) << c.name;
    }
}

TEST_F(PickerTest, NoColumnsAcceptsNothing) {
    FilePicker picker{GuiState{}};
    // A picker whose places are not listed yet has no columns either, so each method that reads
    // the last or active column has to cope with an empty list.
    picker.columns.clear();
    EXPECT_FALSE(picker.can_accept());
    EXPECT_EQ(picker.accept_selected_path(), std::nullopt);
    picker.move_selection_in_active_column(1);
    picker.go_up();
    picker.new_folder_name = "x";
    picker.create_folder();
    // With no column there is no folder to create "x" in, and the call must do nothing.
    EXPECT_FALSE(fs::exists(home_ / "x"));
    picker.handle_entry_click(0, 0);
    picker.handle_entry_double_click(0, 0);
    EXPECT_TRUE(picker.columns.empty());
}

}  // namespace
