// Shortcuts (read back by lnkinfo), the program candidates, and the PATH step.
#include <sys/stat.h>

#include "install_test_support.h"
#include "utilities/strings/strings.h"

namespace install_test {
namespace {

using install::UndoJournal;

// lnkinfo's view of a shortcut: its exit status, and the relative path and working folder
// lines.
struct LnkInfo {
    // -1 marks a result that no run has filled in yet.
    int rc = -1;
    std::string text;
    // Returns what follows the first ": " after the label, up to the end of that line, or "" if
    // the label is absent. From "Description : Selvane" the label "Description" gives "Selvane".
    // On a last line without a newline the length is huge, and substr cuts it to the rest of the
    // text.
    std::string line(const std::string& label) const {
        const auto at = text.find(label);
        if (at == std::string::npos) return "";
        const auto colon = text.find(": ", at);
        return text.substr(colon + 2, text.find('\n', colon) - colon - 2);
    }
};

// Exit status and output are returned together so that a failed check can print the whole text.
LnkInfo lnkinfo(const fs::path& lnk) {
    auto [text, rc] = run("/usr/bin/lnkinfo " + sh_quote(lnk));
    return {rc, text};
}

// Used to tell a shortcut or PATH file that was replaced by a new file from one that was left
// alone.
ino_t inode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_ino;
}

using Shortcuts = Sandbox;

TEST_F(Shortcuts, StartMenuFolderIsUnderRoamingAppData) {
    EXPECT_EQ(*install::windows_start_menu_dir(),
              home_ / ".config" / "Microsoft/Windows/Start Menu/Programs");
    // The variables are removed one by one. Without XDG_CONFIG_HOME the folder is still found
    // through HOME, and when HOME is gone too there is nothing to derive it from.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(*install::windows_start_menu_dir(),
              home_ / ".config" / "Microsoft/Windows/Start Menu/Programs");
    unsetenv("HOME");
    auto none = install::windows_start_menu_dir();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().full_text(), "Failed to resolve data directory");
    // The Start Menu error is passed on unchanged, while the desktop icon looks for another folder
    // and has a message of its own.
    auto entry = install::create_desktop_entry(config());
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error().full_text(), "Failed to resolve data directory");
    auto icon = install::create_desktop_icon(config());
    ASSERT_FALSE(icon);
    EXPECT_EQ(icon.error().full_text(), "Failed to resolve desktop directory");
}

TEST_F(Shortcuts, TargetIsTheFirstCandidateThatExists) {
    // The cases fix the order varnel.exe, bin/varnel.exe, varnel, bin/varnel. With "varnel" and
    // "bin/varnel.exe" present the second candidate wins over the third, and with none present the
    // first is the fallback. A folder of the right name counts as existing.
    const struct {
        std::vector<std::string> present;  // a trailing "/" makes a folder
        std::string expected;
    } cases[] = {
        {{}, "varnel.exe"},
        {{"bin/varnel.exe"}, "bin/varnel.exe"},
        {{"varnel", "bin/varnel.exe"}, "bin/varnel.exe"},
        {{"varnel.exe", "bin/varnel.exe", "varnel"}, "varnel.exe"},
        {{"bin/varnel", "varnel"}, "varnel"},
        {{"bin/varnel"}, "bin/varnel"},
        {{"varnel.exe/"}, "varnel.exe"},
        {{"varnel/"}, "varnel"},
    };
    for (const auto& c : cases) {
        fs::remove_all(install_dir_);
        fs::create_directories(install_dir_);
        for (const auto& p : c.present) {
            if (p.ends_with("/")) {
                fs::create_directories(install_dir_ / p);
            } else {
                write_file(install_dir_ / p, "x");
            }
        }
        EXPECT_EQ(install::resolve_windows_target_path(install_dir_), install_dir_ / c.expected)
            << c.expected;
    }
    // A link counts when what it names exists.
    fs::remove_all(install_dir_);
    fs::create_directories(install_dir_);
    // A dangling link in first place has to be passed over. The second candidate is absent, so the
    // third, "varnel", is the answer.
    fs::create_symlink(root_ / "nowhere", install_dir_ / "varnel.exe");
    write_file(install_dir_ / "varnel", "x");
    EXPECT_EQ(install::resolve_windows_target_path(install_dir_), install_dir_ / "varnel");
}

TEST_F(Shortcuts, LinksAreReadBackByLnkinfo) {
    if (!fs::exists("/usr/bin/lnkinfo")) GTEST_SKIP() << "lnkinfo is not installed";
    // The second candidate alone exists, so the working folder is "bin" and the relative path is
    // just the file name, seen from that folder.
    write_file(install_dir_ / "bin/varnel.exe", "x");

    auto entry = install::create_desktop_entry(config());
    ASSERT_TRUE(entry) << entry.error().full_text();
    EXPECT_EQ(*entry, start_menu_lnk());
    auto icon = install::create_desktop_icon(config());
    ASSERT_TRUE(icon) << icon.error().full_text();
    EXPECT_EQ(*icon, desktop_lnk());
    for (const fs::path& lnk : {*entry, *icon}) {
        const LnkInfo info = lnkinfo(lnk);
        EXPECT_EQ(info.rc, 0) << info.text;
        // The output is searched as well as the exit status, so an error that lnkinfo prints while
        // still exiting with 0 is caught.
        EXPECT_EQ(info.text.find("Error"), std::string::npos) << info.text;
        EXPECT_EQ(info.line("Description"), "Selvane") << info.text;
        EXPECT_EQ(info.line("Relative path"), ".\\varnel.exe") << info.text;
        EXPECT_EQ(info.line("Working directory"), (install_dir_ / "bin").string()) << info.text;
    }

    // A second creation replaces the first whole, now for the first candidate.
    const ino_t before = inode_of(*entry);
    // The first candidate now exists too, so the same call must resolve the target afresh: the
    // working folder moves from "bin" to the installation folder.
    write_file(install_dir_ / "varnel.exe", "x");
    ASSERT_TRUE(install::create_desktop_entry(config()));
    // A different inode shows that the shortcut was not rewritten in place, so a reader never
    // finds it half written.
    EXPECT_NE(inode_of(*entry), before);
    const LnkInfo again = lnkinfo(*entry);
    EXPECT_EQ(again.line("Working directory"), install_dir_.string()) << again.text;
    EXPECT_EQ(siblings_in(entry->parent_path()), std::vector<std::string>{});
}

TEST_F(Shortcuts, DesktopNamedInUserDirsIsHonoured) {
    // The desktop folder has another name here, and "$HOME" in its value must be expanded. The
    // default desktop folder must stay without a shortcut.
    write_file(home_ / ".config" / "user-dirs.dirs",
               "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    auto icon = install::create_desktop_icon(config());
    ASSERT_TRUE(icon) << icon.error().full_text();
    EXPECT_EQ(*icon, home_ / "Schreibtisch" / "Selvane.lnk");
    EXPECT_FALSE(fs::exists(desktop_lnk()));
    // With no candidate present, the link names the first one.
    if (fs::exists("/usr/bin/lnkinfo")) {
        const LnkInfo info = lnkinfo(*icon);
        EXPECT_EQ(info.line("Relative path"), ".\\varnel.exe") << info.text;
        EXPECT_EQ(info.line("Working directory"), install_dir_.string()) << info.text;
    }
    // Removal has to look up the folder in the same way as creation did, or it would miss this
    // shortcut and still report success.
    ASSERT_TRUE(install::remove_desktop_icon());
    EXPECT_FALSE(fs::exists(*icon));
    EXPECT_EQ(sink().take(),
              std::vector<std::string>{"DEBUG Removed desktop shortcut at " + quoted(*icon)});
}

TEST_F(Shortcuts, WriteFailuresNameTheFolderOrTheShortcut) {
    // A regular file named "Microsoft" blocks the folder chain, so the error names the folder that
    // could not be created and not the shortcut.
    write_file(home_ / ".config" / "Microsoft", "a file where a folder must go");
    auto entry = install::create_desktop_entry(config());
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error().own_message(),
              "Failed to create shortcut directory " +
                  quoted(home_ / ".config" / "Microsoft/Windows/Start Menu/Programs"));

    // A folder with a child sits at the shortcut's own path. Its parent exists, so the failure
    // comes from the write step and the message names the shortcut.
    fs::create_directories(desktop_lnk() / "inside");
    auto icon = install::create_desktop_icon(config());
    ASSERT_FALSE(icon);
    EXPECT_EQ(icon.error().full_text(), "Failed to write shortcut to " + quoted(desktop_lnk()) +
                                            ": Is a directory (os error 21)");

    // The LNK format stores a string's length in 16 bits, at most 65535, so 70000 characters
    // cannot be represented. The data is built before the file is written, hence no shortcut is
    // left behind.
    auto long_target = install::write_windows_lnk(root_ / "links", std::string(70000, 'x'));
    ASSERT_FALSE(long_target);
    EXPECT_EQ(long_target.error().chain().front(), "Failed to create LNK data");
    EXPECT_FALSE(fs::exists(root_ / "links" / "Selvane.lnk"));
}

TEST_F(Shortcuts, RemovalsFindNothingOrTheShortcut) {
    // Removing what is not there succeeds and logs nothing; the debug line appears only after a
    // real removal.
    ASSERT_TRUE(install::remove_desktop_entry());
    ASSERT_TRUE(install::remove_desktop_icon());
    EXPECT_EQ(sink().take(), std::vector<std::string>{});

    ASSERT_TRUE(install::create_desktop_entry(config()));
    ASSERT_TRUE(install::remove_desktop_entry());
    EXPECT_FALSE(fs::exists(start_menu_lnk()));
    EXPECT_EQ(sink().take(), std::vector<std::string>{"DEBUG Removed Start Menu shortcut at " +
                                                      quoted(start_menu_lnk())});

    // A folder with content in place of the shortcut is not cleared away: removal fails and passes
    // on the system's error.
    fs::create_directories(start_menu_lnk() / "inside");
    auto failed = install::remove_desktop_entry();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().full_text(), "Failed to remove Start Menu shortcut " +
                                              quoted(start_menu_lnk()) +
                                              ": Directory not empty (os error 39)");
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    // With no home folder known, the two removals differ: the desktop icon counts as absent, while
    // the Start Menu entry is an error.
    EXPECT_TRUE(install::remove_desktop_icon()) << "no desktop folder is no error";
    EXPECT_EQ(install::remove_desktop_entry().error().full_text(),
              "Failed to resolve data directory");
}

TEST_F(Shortcuts, JournalNotesShortcutsAndWhatTheyReplaced) {
    // One shortcut replaces a file and the other does not, so both forms of entry appear. The icon
    // is created twice but noted once, and its copy is the older file, not the shortcut from the
    // first creation.
    write_file(desktop_lnk(), "an older shortcut");
    UndoJournal journal(staging_);
    ASSERT_TRUE(install::create_desktop_entry(config(), &journal));
    ASSERT_TRUE(install::create_desktop_icon(config(), &journal));
    ASSERT_TRUE(install::create_desktop_icon(config(), &journal));
    const auto& e = journal.entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].kind, UndoJournal::Kind::StartMenuShortcut);
    EXPECT_EQ(e[0].path, start_menu_lnk());
    EXPECT_FALSE(e[0].copy);
    EXPECT_EQ(e[1].kind, UndoJournal::Kind::DesktopShortcut);
    EXPECT_EQ(e[1].path, desktop_lnk());
    ASSERT_TRUE(e[1].copy);
    EXPECT_EQ(read_file(*e[1].copy), "an older shortcut");
}

using PathStep = Sandbox;

TEST_F(PathStep, WritesOneLineOnceAndRemovesItForTheSameFolder) {
    // The umask is fixed around the call so that the mode 0644 checked below does not depend on
    // the environment.
    const mode_t old = ::umask(022);
    ASSERT_TRUE(install::add_to_path(install_dir_));
    ::umask(old);
    // "${PATH}" is written out literally and not replaced by this process's PATH, so its value is
    // filled in by whatever reads the file.
    EXPECT_EQ(read_file(path_file()), "PATH=${PATH}:" + install_dir_.string() + "\n");
    EXPECT_EQ(fs::status(path_file()).permissions() & fs::perms::all, fs::perms(0644));

    // Again for the same folder: nothing is written (the file is the same one).
    const ino_t first = inode_of(path_file());
    UndoJournal journal(staging_);
    ASSERT_TRUE(install::add_to_path(install_dir_, &journal));
    EXPECT_EQ(inode_of(path_file()), first);
    EXPECT_FALSE(journal.path_state()) << "an unchanged file needs no undo";

    // Another installation's folder stays when this one is removed.
    ASSERT_TRUE(install::remove_from_path(root_ / "elsewhere"));
    EXPECT_TRUE(fs::exists(path_file()));
    ASSERT_TRUE(install::remove_from_path(install_dir_));
    EXPECT_FALSE(fs::exists(path_file()));
    ASSERT_TRUE(install::remove_from_path(install_dir_)) << "no file is no error";
    EXPECT_EQ(siblings_in(path_file().parent_path()), std::vector<std::string>{});
}

TEST_F(PathStep, JournalKeepsTheFileItReplaced) {
    UndoJournal fresh(staging_);
    ASSERT_TRUE(install::add_to_path(install_dir_, &fresh));
    ASSERT_TRUE(fresh.path_state());
    // Two levels are told apart: path_state() being set says that the file was changed, and an
    // unset "previous" says that there was no file before. Undo then has to delete the file
    // instead of restoring text.
    EXPECT_EQ(fresh.path_state()->previous, std::nullopt);

    write_file(path_file(), "PATH=${PATH}:/opt/other\n");
    UndoJournal over(staging_);
    // Two changes go through one journal, and "previous" stays the text from before the first. The
    // file has room for one folder: "third" replaces the line and is not appended to it.
    ASSERT_TRUE(install::add_to_path(install_dir_, &over));
    ASSERT_TRUE(install::add_to_path(root_ / "third", &over));
    ASSERT_TRUE(over.path_state());
    EXPECT_EQ(over.path_state()->previous, "PATH=${PATH}:/opt/other\n");
    EXPECT_EQ(read_file(path_file()), "PATH=${PATH}:" + (root_ / "third").string() + "\n");
}

TEST_F(PathStep, RefusesFoldersPathCannotHoldBeforeWriting) {
    const struct {
        std::string folder;
        std::string cause;
    } cases[] = {
        {"/opt/a:b", "the folder's path contains \":\", which separates PATH entries"},
        {"/opt/$x", "the folder's path contains \"$\", which would be expanded"},
        {"/opt/a\\b", "the folder's path contains \"\\\", which would escape the next character"},
        {"/opt/a\"b", "the folder's path contains the quote \", which would be interpreted"},
        {"/opt/a\nb",
         "the folder's path contains the control character U+000A, which would be interpreted"},
    };
    // Each folder holds one character that would change the meaning of the line. The error's own
    // message names the folder, and its single cause names the character.
    for (const auto& c : cases) {
        UndoJournal journal(staging_);
        auto added = install::add_to_path(c.folder, &journal);
        ASSERT_FALSE(added) << c.folder;
        EXPECT_EQ(added.error().own_message(),
                  "Cannot add " + vrn_utilities::strings::quoted_path(c.folder) + " to PATH");
        EXPECT_EQ(added.error().causes(), std::vector<std::string>{c.cause});
        EXPECT_FALSE(journal.path_state());
    }
    // Not even the folder for the PATH file was created, so the check runs before anything touches
    // the disk.
    EXPECT_FALSE(fs::exists(path_file().parent_path()));
}

TEST_F(PathStep, FailuresNameTheFile) {
    // A folder in place of the file makes reading fail. Adding and removing both read the current
    // content first, so they report the same message.
    fs::create_directories(path_file() / "inside");
    auto added = install::add_to_path(install_dir_);
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().own_message(), "Failed to read PATH file " + quoted(path_file()));
    auto removed = install::remove_from_path(install_dir_);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().own_message(), "Failed to read PATH file " + quoted(path_file()));
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(install::add_to_path(install_dir_).error().full_text(),
              "Failed to resolve data directory");
}

}  // namespace
}  // namespace install_test
