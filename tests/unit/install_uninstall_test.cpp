// Uninstall (with and without progress), rollback by the undo journal, and the empty-folder
// clean-up.
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <set>

#include "install_test_support.h"
#include "utilities/strings/strings.h"

namespace install_test {
namespace {

using install::UndoJournal;
using vrn_utilities::strings::quoted_path;

struct Installed {
    std::string path;
    std::string bytes;
    // Installs the file compressed. Its installed name then gains ".gz": data/table.json is
    // recorded and later removed as data/table.json.gz.
    bool gzip = false;
};

class Removal : public Sandbox {
  protected:
    // Installs the files, the shortcuts and the PATH file as a run would, and saves the record.
    InstallationRecord install_all(const std::vector<Installed>& files,
                                   UndoJournal* journal = nullptr) {
        auto record =
            InstallationRecord::make(*vrn_installer::manifest::semver::parse("1.2.3"), config());
        // Numbers the staged files s0, s1 and so on, so a list that names one path several times
        // still gives each entry a source file of its own.
        int n = 0;
        for (const auto& f : files) {
            auto written =
                install::install_file(entry(f.path, f.gzip),
                                      stage(f.bytes, "s" + std::to_string(n++)), config(), journal);
            EXPECT_TRUE(written) << written.error().full_text();
            // Records the path install_file returned, not the one asked for: the two differ for a
            // compressed file. Entries are added in install order, which the tests use as the
            // expected order of events and log lines.
            record.add_file(written->lexically_relative(install_dir_).string());
        }
        EXPECT_TRUE(install::create_desktop_entry(config(), journal));
        EXPECT_TRUE(install::create_desktop_icon(config(), journal));
        EXPECT_TRUE(install::add_to_path(install_dir_, journal));
        // The record is returned in memory only. A test that needs the record file calls save()
        // itself, and some tests rely on there being none.
        return record;
    }

    std::vector<DownloadEvent> events_;
    // Holds `this` and appends to events_, so a test can compare the whole sequence of events
    // after a call. A test that uses it for a second call and wants only that call's events clears
    // events_ first.
    ProgressCallback progress_{[this](DownloadEvent e) { events_.push_back(std::move(e)); }};
};

// Five entries, a number several tests spell out in event counts and log positions. They cover a
// file at the top, one in a folder, a compressed one and one whose folders data/deep and
// data/deep/more hold nothing else, so the clean-up has a chain of emptied folders to remove.
const std::vector<Installed> kRelease = {
    {"varnel", "#!/bin/sh\n"},     {"bin/tool.dll", "tool"},       {"data/table.json", "{}", true},
    {"data/deep/more/x.txt", "x"}, {"docs/readme.txt", "read me"},
};

using Uninstall = Removal;

TEST_F(Uninstall, RemovesEverythingItRecordedAndKeepsWhatTheUserAdded) {
    auto record = install_all(kRelease);
    ASSERT_TRUE(record.save());
    // Shares docs with the recorded docs/readme.txt, so docs must survive the uninstall although a
    // recorded file was in it.
    write_file(install_dir_ / "docs/notes/mine.txt", "the user's own");
    fs::create_directories(install_dir_ / "empty/inside");
    sink().take();

    ASSERT_TRUE(install::run_uninstall(record));
    EXPECT_EQ(files_below(install_dir_), std::vector<std::string>{"docs/notes/mine.txt"});
    EXPECT_FALSE(fs::exists(install_dir_ / "data"));
    // The user's own empty folders are not on the way to a recorded file: they stay.
    EXPECT_TRUE(fs::is_directory(install_dir_ / "empty/inside"));
    EXPECT_FALSE(fs::exists(start_menu_lnk()));
    EXPECT_FALSE(fs::exists(desktop_lnk()));
    EXPECT_FALSE(fs::exists(path_file()));
    EXPECT_FALSE(fs::exists(record_file()));

    const auto lines = sink().take();
    const std::vector<std::string> head = {
        "DEBUG Removed file: " + quoted(install_dir_ / "varnel"),
        "DEBUG Removed file: " + quoted(install_dir_ / "bin/tool.dll"),
        "DEBUG Removed file: " + quoted(install_dir_ / "data/table.json.gz"),
        "DEBUG Removed file: " + quoted(install_dir_ / "data/deep/more/x.txt"),
        "DEBUG Removed file: " + quoted(install_dir_ / "docs/readme.txt"),
    };
    // Five lines at the start and three at the end are compared by position. Without at least
    // eight lines the two ranges would overlap or run past the ends.
    ASSERT_GE(lines.size(), head.size() + 3);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), head);
    const std::vector<std::string> tail = {
        "DEBUG Removed Start Menu shortcut at " + quoted(start_menu_lnk()),
        "DEBUG Removed desktop shortcut at " + quoted(desktop_lnk()),
        "DEBUG Removed installation record",
    };
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), tail);
    // What lies between the head and the tail may only be clean-up lines. Together the three
    // checks cover the whole log, so they also show that removing the PATH file logs no line of
    // its own here.
    for (std::size_t i = 5; i + 3 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].starts_with("DEBUG Removed empty directory: ")) << lines[i];
    }
}

TEST_F(Uninstall, WithProgressReportsEveryEntryAndRemovesTheSame) {
    auto record = install_all(kRelease);
    ASSERT_TRUE(record.save());
    sink().take();
    ASSERT_TRUE(install::run_uninstall_with_progress(record, progress_));
    // Builds the full sequence: one Started, a pair for each entry and one Completed, so 1 + 2 * 5
    // + 1 = 12 events. FileStarted carries the recorded relative path, FileCompleted the full
    // path, and both sizes are 0 because nothing is downloaded.
    std::vector<DownloadEvent> expected = {DownloadEvent::Started{5}};
    for (const auto& e : record.installed_files) {
        expected.push_back(DownloadEvent::FileStarted{e, 0});
        expected.push_back(DownloadEvent::FileCompleted{install_dir_ / e, 0});
    }
    expected.push_back(DownloadEvent::Completed{5});
    EXPECT_EQ(events_, expected);
    EXPECT_FALSE(fs::exists(install_dir_));
    EXPECT_FALSE(fs::exists(record_file()));
    // Only the clean-up and the shortcuts log; the file, folder and record passes stay quiet.
    for (const auto& line : sink().take()) {
        EXPECT_FALSE(line.starts_with("DEBUG Removed file") ||
                     line.starts_with("DEBUG Removed directory") ||
                     line == "DEBUG Removed installation record")
            << line;
    }
}

TEST_F(Uninstall, MissingFilesAndAnEmptyRecordStillFinish) {
    auto record = install_all(kRelease);
    ASSERT_TRUE(record.save());
    for (const auto& e : record.installed_files) fs::remove(install_dir_ / e);
    ASSERT_TRUE(install::run_uninstall_with_progress(record, progress_));
    // An entry whose file is already gone still gets its pair of events, so a progress display
    // reaches the end: 2 + 2 * 5 = 12.
    EXPECT_EQ(events_.size(), 2 + 2 * record.installed_files.size());
    EXPECT_FALSE(fs::exists(install_dir_));
    EXPECT_FALSE(fs::exists(start_menu_lnk()));
    EXPECT_FALSE(fs::exists(record_file()));

    events_.clear();
    // The first call removed the record file, so nothing stored takes the place of this emptied
    // record. The folder and shortcuts are gone as well, and the call still succeeds with just the
    // opening and closing events.
    record.installed_files.clear();
    ASSERT_TRUE(install::run_uninstall_with_progress(record, progress_));
    EXPECT_EQ(events_,
              (std::vector<DownloadEvent>{DownloadEvent::Started{0}, DownloadEvent::Completed{0}}));
}

TEST_F(Uninstall, CancellationStopsBeforeTheNextEntry) {
    const struct {
        int set_at_file_started;  // 0: before the call
        std::uint64_t cancelled;
    } cases[] = {{0, 0}, {3, 3}};
    for (const auto& c : cases) {
        // Each case installs afresh, so what an earlier case removed cannot change the result of
        // the next.
        auto record = install_all(kRelease);
        ASSERT_TRUE(record.save());
        events_.clear();
        // Already true before the call in the 0 case. The callback cannot set it there a second
        // time, because `started` is at least 1 when it is compared.
        auto flag = std::make_shared<std::atomic<bool>>(c.set_at_file_started == 0);
        int started = 0;
        ProgressCallback progress([&](DownloadEvent e) {
            if (std::holds_alternative<DownloadEvent::FileStarted>(e.value) &&
                ++started == c.set_at_file_started) {
                flag->store(true);
            }
            events_.push_back(std::move(e));
        });
        auto result = install::run_uninstall_with_progress(record, progress, flag);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().full_text(), "Installation cancelled");
        EXPECT_EQ(events_.front(), DownloadEvent(DownloadEvent::Started{5}));
        EXPECT_EQ(events_.back(), DownloadEvent(DownloadEvent::Cancelled{c.cancelled}));
        EXPECT_EQ(events_.size(), 2 + 2 * c.cancelled);
        // The entries not reached, the record, the shortcuts and the folders stay.
        for (std::size_t i = 0; i < record.installed_files.size(); ++i) {
            // Entries are removed in recorded order, so the index alone tells which are gone: for
            // Cancelled{3} those at 0, 1 and 2 are, and those at 3 and 4 remain.
            EXPECT_EQ(fs::exists(install_dir_ / record.installed_files[i]), i >= c.cancelled)
                << record.installed_files[i];
        }
        EXPECT_TRUE(fs::exists(install_dir_ / "data/deep/more"));
        EXPECT_TRUE(fs::exists(record_file()));
        EXPECT_TRUE(fs::exists(start_menu_lnk()));
        EXPECT_TRUE(fs::exists(desktop_lnk()));
        EXPECT_TRUE(fs::exists(path_file()));
    }
}

TEST_F(Uninstall, ARecordedFolderThatHoldsSomethingAbortsAfterTheFilePass) {
    auto record = install_all(kRelease);
    ASSERT_TRUE(record.save());
    fs::create_directories(install_dir_ / "plugins");
    write_file(install_dir_ / "plugins/user.dll", "the user's");
    record.add_file("plugins");
    // Saved again because an uninstall goes by the stored record when there is one; with the first
    // version on disk the added folder would not be reached.
    ASSERT_TRUE(record.save());
    auto result = install::run_uninstall(record);
    ASSERT_FALSE(result);
    // 39 is ENOTEMPTY on Linux. A recorded folder is removed only when empty, so the user's file
    // inside it turns into this error and is not deleted.
    EXPECT_EQ(result.error().full_text(), "Failed to remove directory " +
                                              quoted(install_dir_ / "plugins") +
                                              ": Directory not empty (os error 39)");
    // The recorded files went before the folder failed. Because the record file is kept, the
    // uninstall can be run again once the folder has been emptied, which is what the rest of the
    // test does.
    EXPECT_EQ(files_below(install_dir_), std::vector<std::string>{"plugins/user.dll"});
    EXPECT_TRUE(fs::exists(install_dir_ / "data/deep/more")) << "no clean-up after the abort";
    EXPECT_TRUE(fs::exists(start_menu_lnk()));
    EXPECT_TRUE(fs::exists(record_file()));

    // An empty recorded folder goes in the folder pass.
    fs::remove(install_dir_ / "plugins/user.dll");
    sink().take();
    // The files were removed by the first attempt and count as done, so this run gets past them to
    // the folder.
    ASSERT_TRUE(install::run_uninstall(record));
    const auto lines = sink().take();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "DEBUG Removed directory: " + quoted(install_dir_ / "plugins")),
              lines.end());
}

TEST_F(Uninstall, ADamagedRecordDeletesNothingOutsideTheFolder) {
    fs::create_directories(install_dir_);
    const fs::path outside = root_ / "outside";
    write_file(outside / "canary.txt", "stays");
    write_file(root_ / "canary-abs.txt", "stays");
    fs::create_directories(root_ / "empty-outside");
    write_file(install_dir_ / "mine.txt", "recorded");

    auto record =
        InstallationRecord::make(*vrn_installer::manifest::semver::parse("1.0.0"), config());
    // Entries that climb out with "..", an absolute path, "" and "." that name the installation
    // folder itself, a climb hidden behind a first folder "a", and one written with backslashes.
    // The last two name folders, which a separate pass handles.
    const std::vector<std::string> bad = {"../outside/canary.txt",
                                          (root_ / "canary-abs.txt").string(),
                                          "",
                                          ".",
                                          "..",
                                          "a/../../outside/canary.txt",
                                          "..\\outside\\canary.txt",
                                          "../empty-outside",
                                          "../outside"};
    for (const auto& b : bad) record.add_file(b);
    // Comes after the bad entries, so its removal shows that a skipped entry does not end the run.
    // The record is not saved; the one passed in is used.
    record.add_file("mine.txt");
    ASSERT_TRUE(install::run_uninstall_with_progress(record, progress_));

    EXPECT_EQ(read_file(outside / "canary.txt"), "stays");
    EXPECT_EQ(read_file(root_ / "canary-abs.txt"), "stays");
    // This folder is empty, so a plain folder removal would have succeeded. Its survival shows
    // that the entry was skipped, not that the removal happened to fail.
    EXPECT_TRUE(fs::exists(root_ / "empty-outside"));
    EXPECT_FALSE(fs::exists(install_dir_));
    EXPECT_EQ(events_.size(), 2 + 2 * record.installed_files.size()) << "events still sent";
    const auto lines = sink().take();
    for (const auto& b : bad) {
        const std::string warn =
            "WARN Skipping recorded path outside the installation folder: " + quoted_path(b);
        // Exactly one warning for each bad entry, although files and folders are handled in
        // separate passes: a second pass must not report the same entry again.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), warn), 1) << warn;
    }

    // The same record through the rollback.
    write_file(install_dir_ / "mine.txt", "recorded");
    // The journal is empty, so the rollback has just the record to go by. It removes the recorded
    // mine.txt and must turn down the same bad entries.
    ASSERT_TRUE(install::rollback_installation(record, UndoJournal(staging_)));
    EXPECT_EQ(read_file(outside / "canary.txt"), "stays");
    EXPECT_EQ(read_file(root_ / "canary-abs.txt"), "stays");
    EXPECT_FALSE(fs::exists(install_dir_));
}

// A folder below the installation folder that became a link to one outside: neither the
// uninstall nor the rollback reaches through it.
TEST_F(Uninstall, ALinkAtARecordedFolderIsNotFollowed) {
    auto record = install_all({{"sub/deeper/a.txt", "A"}, {"top.txt", "T"}});
    ASSERT_TRUE(record.save());
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    // Moves the installed file outside with its folders, so a removal that followed the link would
    // find a real file at the recorded relative path and delete it.
    fs::rename(install_dir_ / "sub", outside / "sub");
    // The second path is never created. Its name only selects the other branch, where the link
    // stands one level down at sub/deeper.
    for (const fs::path& link : {install_dir_ / "sub", install_dir_ / "sub-only"}) {
        SCOPED_TRACE(link.string());
        // Starts each round from an empty folder. remove_all deletes a link itself and not what it
        // points to, so the files outside last through both rounds.
        fs::remove_all(install_dir_);
        fs::create_directories(install_dir_);
        write_file(install_dir_ / "top.txt", "T");
        // At the recorded folder itself, or at a folder on the way to it.
        if (link.filename() == "sub") {
            fs::create_directory_symlink(outside / "sub", link);
        } else {
            fs::create_directories(install_dir_ / "sub");
            fs::create_directory_symlink(outside / "sub/deeper", install_dir_ / "sub/deeper");
        }
        sink().take();
        ASSERT_TRUE(install::run_uninstall(record));
        EXPECT_EQ(read_file(outside / "sub/deeper/a.txt"), "A");
        EXPECT_FALSE(fs::exists(install_dir_ / "top.txt"));
        const auto lines = sink().take();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "WARN Skipping recorded path outside the installation folder: " +
                                quoted(install_dir_ / "sub/deeper/a.txt")),
                  lines.end());
        // The uninstall removed the record file, so it is put back before the rollback is tried on
        // the same layout.
        ASSERT_TRUE(record.save());
        ASSERT_TRUE(install::rollback_installation(record, UndoJournal(staging_)));
        EXPECT_EQ(read_file(outside / "sub/deeper/a.txt"), "A");
    }
}

TEST_F(Uninstall, RefusesARelativeFolderAndSparesRootAndHome) {
    auto relative = InstallationRecord::make(*vrn_installer::manifest::semver::parse("1.0.0"),
                                             InstallConfig::make("Selvane", "data"));
    relative.add_file("varnel");
    // The three calls run in the order written and their results are kept in the list, so one set
    // of checks covers both kinds of uninstall and the rollback.
    for (auto result : {install::run_uninstall(relative),
                        install::run_uninstall_with_progress(relative, progress_),
                        install::rollback_installation(relative, UndoJournal(staging_))}) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().full_text(),
                  "Installation folder \"Selvane\" is not an absolute path");
    }
    // progress_ was passed to the second call and got nothing, so the path is refused before even
    // Started is sent.
    EXPECT_TRUE(events_.empty());

    // Installed straight into the home folder: its files go, its empty folders stay.
    install_dir_ = home_;
    fs::create_directories(home_ / "Music");
    auto record = install_all({{"varnel", "#!/bin/sh\n"}, {"sub/f", "f"}});
    sink().take();
    ASSERT_TRUE(install::run_uninstall(record));
    EXPECT_FALSE(fs::exists(home_ / "varnel"));
    EXPECT_TRUE(fs::exists(home_ / "Music"));
    // The uninstall emptied this folder itself, yet it stays: under the home folder the whole
    // clean-up is left out, because empty folders there may belong to anything.
    EXPECT_TRUE(fs::exists(home_ / "sub"));
    const auto lines = sink().take();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "WARN Not removing empty folders under " + quoted(home_) +
                            ": it is the root or home folder"),
              lines.end());
}

TEST_F(Uninstall, OptionsAndPathFileAreRespected) {
    auto record = install_all(kRelease);
    // The PATH file now names another installation; only the flags' shortcuts are removed.
    write_file(path_file(), "PATH=${PATH}:/opt/other\n");
    // The desktop shortcut was created above, so it exists while the configuration says it is not
    // ours to remove. It must stay, whereas the Start Menu one goes.
    record.config.add_desktop_shortcut = false;
    ASSERT_TRUE(install::run_uninstall(record));
    EXPECT_FALSE(fs::exists(start_menu_lnk()));
    EXPECT_TRUE(fs::exists(desktop_lnk()));
    // The PATH option is still on here. What protects the file is its content, which names a
    // folder other than this installation.
    EXPECT_EQ(read_file(path_file()), "PATH=${PATH}:/opt/other\n");
    EXPECT_FALSE(fs::exists(record_file())) << "no record file is no error";

    record.config.add_to_path = false;
    // The reverse case: the content names this installation but the option is off, and the file
    // stays. The PATH file is removed only when both agree.
    write_file(path_file(), "PATH=${PATH}:" + install_dir_.string() + "\n");
    ASSERT_TRUE(install::run_uninstall(record));
    EXPECT_TRUE(fs::exists(path_file()));
}

TEST_F(Uninstall, ShortcutAndPathFailuresAreOnlyWarnings) {
    auto record = install_all(kRelease);
    ASSERT_TRUE(record.save());
    fs::remove(start_menu_lnk());
    // A folder with something in it resists both a file removal and a plain folder removal, so the
    // step fails even when the tests run as root. The file has to go first, since
    // create_directories cannot pass through a file.
    fs::create_directories(start_menu_lnk() / "x");
    fs::remove(desktop_lnk());
    fs::create_directories(desktop_lnk() / "x");
    fs::remove(path_file());
    fs::create_directories(path_file() / "x");
    sink().take();
    ASSERT_TRUE(install::run_uninstall(record));
    // The record goes after the three failed steps, so they neither stop the run nor turn its
    // result into an error.
    EXPECT_FALSE(fs::exists(record_file()));
    std::vector<std::string> warnings;
    for (const auto& l : sink().take()) {
        if (l.starts_with("WARN ")) warnings.push_back(l);
    }
    // Compares the full list, which fixes the order Start Menu, desktop, PATH. Each warning joins
    // the step's text and its cause with ": ". The PATH cause is a failed read, because the file's
    // content is checked before the file is removed.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "WARN Failed to remove Start Menu/Dock entry: Failed to remove Start "
                            "Menu shortcut " +
                                quoted(start_menu_lnk()),
                            "WARN Failed to remove desktop shortcut: Failed to remove desktop "
                            "shortcut " +
                                quoted(desktop_lnk()),
                            "WARN Failed to remove PATH entry: Failed to read PATH file " +
                                quoted(path_file()),
                        }));
}

// A repair that finished after the caller read the record: the uninstall removes the
// installation the stored record names, not the entries read before.
TEST_F(Uninstall, RemovesWhatTheStoredRecordNamesWhenAnotherRunChangedIt) {
    auto read_before = install_all({{"same.txt", "A"}, {"only-a/x.txt", "A"}});
    ASSERT_TRUE(read_before.save());
    // Saving this record overwrites the stored one, while read_before keeps its two entries in
    // memory.
    auto repaired = install_all({{"same.txt", "B"}, {"only-b/y.txt", "B"}, {"z.txt", "B"}});
    ASSERT_TRUE(repaired.save());
    // Stands for the repair dropping a file the new release no longer has. The stored record does
    // not name it, so if it were left, the installation folder could not become empty.
    fs::remove_all(install_dir_ / "only-a");

    ASSERT_TRUE(install::run_uninstall_with_progress(read_before, progress_));
    EXPECT_FALSE(fs::exists(install_dir_));
    EXPECT_FALSE(fs::exists(record_file()));
    // Three is the number of entries in the stored record; the record passed in has two.
    EXPECT_EQ(events_.front(), DownloadEvent(DownloadEvent::Started{3}));
}

TEST_F(Uninstall, ARecordFileThatCannotBeRemovedFailsLast) {
    auto record = install_all(kRelease);
    // A folder with content where the record file belongs makes the very last step fail. The
    // checks below show that files, folders and shortcuts were already removed by then.
    fs::create_directories(record_file() / "x");
    auto result = install::run_uninstall(record);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().full_text(), "Failed to remove installation record " +
                                              quoted(record_file()) +
                                              ": Directory not empty (os error 39)");
    EXPECT_FALSE(fs::exists(install_dir_));
    EXPECT_FALSE(fs::exists(start_menu_lnk()));
}

using Rollback = Removal;

TEST_F(Rollback, AFailedFreshRunLeavesOnlyWhatWasThere) {
    write_file(home_ / ".config" / "unrelated.conf", "stays");
    // This journal never notes the record file, so the rollback has no reason to write or remove
    // it, and its text need not even be a valid record.
    write_file(record_file(), "an earlier record stays untouched");
    UndoJournal journal(staging_);
    auto record = install_all(kRelease, &journal);
    sink().take();
    ASSERT_TRUE(install::rollback_installation(record, journal));
    EXPECT_FALSE(fs::exists(install_dir_));
    EXPECT_FALSE(fs::exists(start_menu_lnk()));
    EXPECT_FALSE(fs::exists(desktop_lnk()));
    EXPECT_FALSE(fs::exists(path_file()));
    EXPECT_EQ(read_file(record_file()), "an earlier record stays untouched");
    EXPECT_EQ(read_file(home_ / ".config" / "unrelated.conf"), "stays");
    const auto lines = sink().take();
    ASSERT_GE(lines.size(), 5u);
    // New files are removed first and in recorded order, so the first five lines can be matched by
    // index.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i],
                  "DEBUG Rolled back file: " + quoted(install_dir_ / record.installed_files[i]));
    }
    EXPECT_EQ(lines.back(), "DEBUG Removed desktop shortcut at " + quoted(desktop_lnk()));
}

// A repair over release A that fails puts A back: replaced files, shortcuts and the PATH file.
TEST_F(Rollback, AFailedRepairPutsTheEarlierInstallationBack) {
    auto a = install_all(kRelease);
    ASSERT_TRUE(a.save());
    // Read-only, so the repair has to replace a file that cannot be opened for writing, and the
    // rollback has to bring back the mode as well as the bytes.
    fs::permissions(install_dir_ / "bin/tool.dll", fs::perms(0444));
    write_file(path_file(), "PATH=${PATH}:/opt/where-it-was\n");
    write_file(install_dir_ / "docs/notes/mine.txt", "the user's own");
    write_file(install_dir_ / "bin/varnel.exe", "makes the shortcuts differ");
    const std::string start_menu_before = read_file(start_menu_lnk());
    const std::string record_before = read_file(record_file());
    std::map<std::string, std::string> before;
    // Maps each relative path to its bytes. Comparing two such maps finds lost, changed and
    // left-over files at once, but it says nothing about modes or empty folders, which are checked
    // separately.
    for (const auto& f : files_below(install_dir_)) before[f] = read_file(install_dir_ / f);

    UndoJournal journal(staging_);
    const std::vector<Installed> b = {
        {"varnel", "#!/bin/sh\necho B\n"},        // replaces A's
        {"bin/tool.dll", "tool B"},               // replaces a read-only one
        {"data/table.json", "{\"b\": 1}", true},  // replaces A's compressed one
        {"new/only-in-b.txt", "B"},               // new
    };
    auto record = install_all(b, &journal);
    // If both installs wrote the same shortcut, finding the old bytes after the rollback would
    // prove nothing, so the test stops here in that case.
    ASSERT_NE(read_file(start_menu_lnk()), start_menu_before);
    ASSERT_TRUE(install::rollback_installation(record, journal));

    std::map<std::string, std::string> after;
    for (const auto& f : files_below(install_dir_)) after[f] = read_file(install_dir_ / f);
    EXPECT_EQ(after, before);
    EXPECT_EQ(fs::status(install_dir_ / "bin/tool.dll").permissions() & fs::perms::all,
              fs::perms(0444));
    // files_below lists no folders, so an empty "new" left behind would not show up in the maps.
    EXPECT_FALSE(fs::exists(install_dir_ / "new"));
    EXPECT_EQ(read_file(start_menu_lnk()), start_menu_before);
    EXPECT_TRUE(fs::exists(desktop_lnk()));
    EXPECT_EQ(read_file(path_file()), "PATH=${PATH}:/opt/where-it-was\n");
    EXPECT_EQ(read_file(record_file()), record_before);
    const auto lines = sink().take();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "DEBUG Restored file: " + quoted(install_dir_ / "bin/tool.dll")),
              lines.end());
}

// A run that failed before anything changed (say, during its first download) leaves shortcuts
// and the PATH file as they were, whatever the configuration names, and the user's empty
// folders.
TEST_F(Rollback, ARunThatChangedNothingLeavesShortcutsAlone) {
    // Installs without the journal, so the shortcuts and the PATH file belong to an earlier run
    // and the rollback has no note of them.
    install_all({{"varnel", "#!/bin/sh\n"}});
    fs::create_directories(install_dir_ / "empty/deeper");
    // The configuration asks for the same shortcuts, but this record has no entries and the
    // journal below is empty. The rollback must go by those two and not by the options.
    auto record =
        InstallationRecord::make(*vrn_installer::manifest::semver::parse("2.0.0"), config());
    ASSERT_TRUE(install::rollback_installation(record, UndoJournal(staging_)));
    EXPECT_TRUE(fs::exists(start_menu_lnk()));
    EXPECT_TRUE(fs::exists(desktop_lnk()));
    EXPECT_TRUE(fs::exists(path_file()));
    EXPECT_TRUE(fs::exists(install_dir_ / "varnel"));
    EXPECT_TRUE(fs::is_directory(install_dir_ / "empty/deeper"));
}

// A path listed twice, or once with each separator, is one file: it is put back once and the
// rollback reports no failure.
TEST_F(Rollback, APathListedTwiceIsRestoredOnce) {
    install_all({{"x/y", "old"}});
    UndoJournal journal(staging_);
    // Three installs onto one target. The journal has to put back "old", the content before the
    // first of them; the content replaced by the second is "new 1" and must not win.
    auto record = install_all({{"x/y", "new 1"}, {"x\\y", "new 2"}, {"x/y", "new 3"}}, &journal);
    // The record keeps the repeated entries, so it is the rollback that has to treat them as one
    // file.
    ASSERT_EQ(record.installed_files.size(), 3u);
    auto result = install::rollback_installation(record, journal);
    ASSERT_TRUE(result) << result.error().full_text();
    EXPECT_EQ(read_file(install_dir_ / "x/y"), "old");
    // Restoring goes through a temporary file beside the target; none may be left in the folder.
    EXPECT_EQ(siblings_in(install_dir_ / "x"), std::vector<std::string>{});
}

// A run killed half-way left its journal on disk: the next run's start puts back what that
// run replaced, removes what it added (names with a tab, a line break or a "%" in them too)
// and the folders it made, and brings the earlier record back.
TEST_F(Rollback, TheNextRunRollsBackAJournalLeftOnDisk) {
    // A journal that keeps paths as text has to escape these characters, and the "%" too: a
    // literal "%41" taken for an escape would come back as "A".
    const std::vector<Installed> a = {{"a\tb", "A1"}, {"new\nline/%41", "A2"}};
    auto earlier = install_all(a);
    ASSERT_TRUE(earlier.save());
    const std::string record_before = read_file(record_file());
    std::map<std::string, std::string> before;
    for (const auto& f : files_below(install_dir_)) before[f] = read_file(install_dir_ / f);
    {
        auto journal = UndoJournal::begin_on_disk(*install::journal_file(), install_dir_);
        ASSERT_TRUE(journal) << journal.error().full_text();
        auto record =
            install_all({{"a\tb", "B1"}, {"new\nline/%41", "B2"}, {"only/b/x", "B3"}}, &*journal);
        // Noted before save() overwrites the file, so that a copy of the earlier record exists to
        // be put back.
        ASSERT_TRUE(journal->note_record(record_file()));
        ASSERT_TRUE(record.save());
        // Killed here: the journal is neither finished nor removed.
    }
    sink().take();
    // Starting a run takes the lock and deals with a journal left on disk before it returns, so
    // the checks below see the folder already rolled back.
    auto run = install::begin_exclusive_run();
    ASSERT_TRUE(run) << run.error().full_text();
    EXPECT_TRUE(run->rolled_back());
    std::map<std::string, std::string> after;
    for (const auto& f : files_below(install_dir_)) after[f] = read_file(install_dir_ / f);
    EXPECT_EQ(after, before);
    // The maps compare files only, so the folders made for only/b/x need a check of their own.
    EXPECT_FALSE(fs::exists(install_dir_ / "only"));
    EXPECT_EQ(read_file(record_file()), record_before);
    EXPECT_FALSE(fs::exists(*install::journal_file()));
    const auto lines = sink().take();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.starts_with(
                                    "WARN Rolled back an interrupted installation from ");
                            }),
              1);

    // While that run holds the lock, a second one fails at once; afterwards the lock is free.
    auto second = install::begin_exclusive_run();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().full_text(), "Another installation of Selvane is running");
    // Assigning an error destroys the run held in `run`, and that lets go of the lock.
    run = vrn::fail("released");
    auto third = install::begin_exclusive_run();
    ASSERT_TRUE(third) << third.error().full_text();
    // The first start removed the journal after its rollback, so this one finds nothing to undo.
    EXPECT_FALSE(third->rolled_back());
}

// A run killed after it noted a file but before it replaced it: the copy is the target's own
// file, and putting it back leaves no sibling beside it.
TEST_F(Rollback, ANotedFileThatWasNotReplacedYetLeavesNoSibling) {
    auto earlier = install_all({{"a.txt", "A"}});
    ASSERT_TRUE(earlier.save());
    const std::string record_before = read_file(record_file());
    {
        auto journal = UndoJournal::begin_on_disk(*install::journal_file(), install_dir_);
        ASSERT_TRUE(journal) << journal.error().full_text();
        ASSERT_TRUE(journal->note_record(record_file()));
        // Killed here: the record was noted and kept as a copy, and never written.
    }
    auto run = install::begin_exclusive_run();
    ASSERT_TRUE(run) << run.error().full_text();
    EXPECT_TRUE(run->rolled_back());
    EXPECT_EQ(read_file(record_file()), record_before);
    EXPECT_EQ(siblings_in(record_file().parent_path()), std::vector<std::string>{});
    EXPECT_EQ(read_file(install_dir_ / "a.txt"), "A");
}

// A repair killed while it removed its copies, after it had marked its changes final, stays
// as it finished: the next start only removes the journal and what is left of the copies.
TEST_F(Rollback, TheNextRunKeepsARunThatMarkedItsChangesFinal) {
    auto a = install_all({{"same.txt", "A"}, {"keep.txt", "A keep"}});
    ASSERT_TRUE(a.save());
    fs::path copies;
    std::string record_after;
    {
        auto journal = UndoJournal::begin_on_disk(*install::journal_file(), install_dir_);
        ASSERT_TRUE(journal) << journal.error().full_text();
        auto b = install_all({{"same.txt", "B"}, {"keep.txt", "B keep"}, {"new.txt", "B new"}},
                             &*journal);
        ASSERT_TRUE(journal->note_record(record_file()));
        ASSERT_TRUE(b.save());
        // Read after save(), so it is the new record that has to be found at the end, not the one
        // the journal copied.
        record_after = read_file(record_file());
        // From here the changes are final: a journal found on disk in this state means cleaning
        // up, not rolling back.
        ASSERT_TRUE(journal->commit());
        copies = journal->copies_dir();
        ASSERT_FALSE(copies.empty());
        // Killed while removing the copies: some are gone, the folder and the journal stay.
        fs::remove(copies / "0");
    }
    auto run = install::begin_exclusive_run();
    ASSERT_TRUE(run) << run.error().full_text();
    EXPECT_FALSE(run->rolled_back());
    EXPECT_EQ(read_file(install_dir_ / "same.txt"), "B");
    EXPECT_EQ(read_file(install_dir_ / "keep.txt"), "B keep");
    EXPECT_EQ(read_file(install_dir_ / "new.txt"), "B new");
    EXPECT_EQ(read_file(record_file()), record_after);
    EXPECT_FALSE(fs::exists(copies));
    EXPECT_FALSE(fs::exists(*install::journal_file()));
}

// A fresh run into a folder whose parents were missing too: the rollback at the next start
// removes every folder the run made, and only those.
TEST_F(Rollback, RemovesTheParentsAFreshRunMadeAboveTheFolder) {
    // Exists before the run and must outlast the rollback, even though it ends up empty. The
    // folders "parents" and "inst" below it are the ones the run has to make.
    fs::create_directories(root_ / "new");
    install_dir_ = root_ / "new/parents/inst";
    {
        auto journal = UndoJournal::begin_on_disk(*install::journal_file(), install_dir_);
        ASSERT_TRUE(journal) << journal.error().full_text();
        install_all({{"bin/tool", "B"}}, &*journal);
        // The outermost new folder is noted first. "new" is not listed, because it was there
        // already.
        EXPECT_EQ(journal->created_folders().front(), root_ / "new/parents");
    }
    auto run = install::begin_exclusive_run();
    ASSERT_TRUE(run) << run.error().full_text();
    EXPECT_FALSE(fs::exists(root_ / "new/parents"));
    EXPECT_TRUE(fs::is_directory(root_ / "new"));
}

TEST_F(Rollback, GoesOnPastAFailedRestoreAndReportsTheFirst) {
    install_all({{"a.txt", "A1"}, {"b.txt", "B1"}, {"c.txt", "C1"}});
    // Without the earlier shortcut, the next install creates it as new, so undoing it means
    // removing it and not restoring it.
    fs::remove(desktop_lnk());
    UndoJournal journal(staging_);
    auto record =
        install_all({{"a.txt", "A2"}, {"b.txt", "B2"}, {"c.txt", "C2"}, {"d.txt", "D2"}}, &journal);
    // The copies of a and b are lost.
    fs::remove(*journal.entries()[0].copy);
    fs::remove(*journal.entries()[1].copy);
    sink().take();
    auto result = install::rollback_installation(record, journal);
    ASSERT_FALSE(result);
    // Both a.txt and b.txt fail to come back; the result names the first. The rollback still
    // restores c.txt and removes d.txt after those failures.
    EXPECT_EQ(result.error().full_text(), "Failed to restore file " +
                                              quoted(install_dir_ / "a.txt") +
                                              ": No such file or directory (os error 2)");
    EXPECT_EQ(read_file(install_dir_ / "c.txt"), "C1");
    EXPECT_FALSE(fs::exists(install_dir_ / "d.txt"));
    EXPECT_FALSE(fs::exists(desktop_lnk())) << "shortcuts are still undone";
    // What is left of the copies stays, and the log says where.
    EXPECT_TRUE(fs::is_directory(journal.copies_dir()));
    const auto lines = sink().take();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "WARN Keeping the files from before the installation in " +
                            quoted(journal.copies_dir())),
              lines.end());
}

// A journal left on disk that the next start cannot roll back whole, or cannot read, stays
// with its copies and fails the start; once what stood in the way is gone, a start rolls back.
TEST_F(Rollback, AJournalThatCannotBeUndoneStaysWithItsCopies) {
    install_all({{"a.txt", "A1"}, {"b.txt", "B1"}});
    fs::path copies;
    {
        auto journal = UndoJournal::begin_on_disk(*install::journal_file(), install_dir_);
        ASSERT_TRUE(journal) << journal.error().full_text();
        install_all({{"a.txt", "A2"}, {"b.txt", "B2"}}, &*journal);
        // Kept outside the block, because the journal object is gone by the time the copies are
        // checked.
        copies = journal->copies_dir();
    }
    // Something the rollback cannot replace now stands at a.txt.
    fs::remove(install_dir_ / "a.txt");
    // write_file creates the folders above its target, so a.txt becomes a folder that holds a
    // file, and the old file cannot be moved over it.
    write_file(install_dir_ / "a.txt" / "in-the-way", "x");
    auto run = install::begin_exclusive_run();
    ASSERT_FALSE(run);
    EXPECT_TRUE(
        run.error().full_text().starts_with("Failed to roll back the interrupted installation of "))
        << run.error().full_text();
    EXPECT_TRUE(fs::exists(*install::journal_file()));
    // b.txt comes after the entry that failed and is restored all the same.
    EXPECT_EQ(read_file(install_dir_ / "b.txt"), "B1");
    EXPECT_TRUE(fs::is_directory(copies));

    fs::remove_all(install_dir_ / "a.txt");
    // This start meets b.txt already put back by the failed attempt. It has to accept that as done
    // and finish with a.txt, or the journal could never be cleared.
    run = install::begin_exclusive_run();
    ASSERT_TRUE(run) << run.error().full_text();
    EXPECT_TRUE(run->rolled_back());
    EXPECT_EQ(read_file(install_dir_ / "a.txt"), "A1");
    EXPECT_FALSE(fs::exists(copies));
    EXPECT_FALSE(fs::exists(*install::journal_file()));
    // Lets go of the lock first. In `run = begin_exclusive_run()` the call happens before the old
    // value is destroyed, so it would otherwise fail on the lock and never reach the journal.
    run = vrn::fail("released");

    write_file(*install::journal_file(), "not a journal\n");
    run = install::begin_exclusive_run();
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().full_text(),
              "Failed to read the journal of an interrupted installation " +
                  quoted(*install::journal_file()) + ": Unreadable undo journal");
    // An unreadable journal is left byte for byte, since it may be the only trace of where the
    // earlier files are.
    EXPECT_EQ(read_file(*install::journal_file()), "not a journal\n");
}

TEST_F(Rollback, ShortcutAndPathFailuresAreOnlyWarnings) {
    // The desktop shortcut exists before the run and the other two do not. The rollback therefore
    // restores this one and removes those, which is why the warnings below differ in wording.
    write_file(desktop_lnk(), "an older shortcut");
    UndoJournal journal(staging_);
    auto record = install_all({{"varnel", "#!/bin/sh\n"}}, &journal);
    fs::create_directories(install_dir_ / "plugins");
    // An empty folder entered in the record by hand, so the rollback's folder pass has something
    // to remove.
    record.add_file("plugins");
    // Something the rollback cannot remove or replace now sits at each of them.
    for (const fs::path& p : {start_menu_lnk(), desktop_lnk(), path_file()}) {
        fs::remove(p);
        fs::create_directories(p / "x");
    }
    sink().take();
    // Three steps fail and the result is still success: with shortcuts and the PATH file, unlike
    // with installed files, a failure only warns.
    ASSERT_TRUE(install::rollback_installation(record, journal));
    const auto lines = sink().take();
    std::vector<std::string> warnings;
    for (const auto& l : lines) {
        if (l.starts_with("WARN ")) warnings.push_back(l);
    }
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "WARN Failed to remove Start Menu/Dock entry on rollback: Failed to "
                            "remove Start Menu shortcut " +
                                quoted(start_menu_lnk()),
                            "WARN Failed to restore desktop shortcut on rollback: Failed to write "
                            "shortcut to " +
                                quoted(desktop_lnk()),
                            "WARN Failed to remove PATH entry on rollback: Failed to remove PATH "
                            "file " +
                                quoted(path_file()),
                        }));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "DEBUG Rolled back directory: " + quoted(install_dir_ / "plugins")),
              lines.end());
    EXPECT_FALSE(fs::exists(install_dir_));
    // The shortcut is written to a temporary file beside it before it takes its place. When that
    // last step fails, the temporary file must be removed too.
    EXPECT_EQ(siblings_in(desktop_lnk().parent_path()), std::vector<std::string>{});
}

TEST_F(Rollback, RestoresAcrossFileSystems) {
    struct stat shm {
    }, here{};
    // The test needs two file systems, because a rename works only within one; across them the
    // copies have to be carried over by content. Equal device numbers mean there is just one, and
    // the test is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(root_.c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    // Lies outside the sandbox, so TearDown does not remove it and the test does so itself. The
    // process id keeps parallel runs apart.
    const fs::path other = fs::path("/dev/shm") / ("install-test-" + std::to_string(::getpid()));
    fs::create_directories(other);
    install_all({{"bin/tool", "#!/bin/sh\necho A\n"}});
    write_file(desktop_lnk(), "the user's own desktop link");
    {
        // Places the copies on the other file system. The block ends the journal's life before its
        // folder is deleted.
        UndoJournal journal(other);
        auto record = install_all({{"bin/tool", "B"}}, &journal);
        ASSERT_TRUE(install::rollback_installation(record, journal));
    }
    EXPECT_EQ(read_file(install_dir_ / "bin/tool"), "#!/bin/sh\necho A\n");
    // A file made anew on this side does not get its mode from a rename, so the executable bit is
    // checked as well as the bytes.
    EXPECT_EQ(fs::status(install_dir_ / "bin/tool").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    EXPECT_EQ(read_file(desktop_lnk()), "the user's own desktop link");
    EXPECT_EQ(files_below(install_dir_), std::vector<std::string>{"bin/tool"});
    fs::remove_all(other);
}

using CleanUp = Sandbox;

TEST_F(CleanUp, RemovesEmptyFoldersDeepestFirstAndKeepsThoseWithFiles) {
    for (const char* d : {"a/b/c", "a/d", "e/f", "g", "h/i/j/k"})
        fs::create_directories(install_dir_ / d);
    write_file(install_dir_ / "e/f/file", "x");
    // The link counts as content, so h/i and h stay while h/i/j and h/i/j/k go. Its target is
    // created empty on the next line, and a sweep that followed the link would collect it.
    fs::create_symlink(root_ / "elsewhere", install_dir_ / "h/i/link");
    fs::create_directories(root_ / "elsewhere");

    std::vector<fs::path> collected;
    ASSERT_TRUE(install::collect_empty_dirs(install_dir_, collected));
    std::set<fs::path> as_set(collected.begin(), collected.end());
    EXPECT_EQ(as_set,
              (std::set<fs::path>{install_dir_ / "a/b/c", install_dir_ / "a/b",
                                  install_dir_ / "a/d", install_dir_ / "a", install_dir_ / "g",
                                  install_dir_ / "h/i/j/k", install_dir_ / "h/i/j"}));
    // The set hides repeats, so equal sizes show that no folder was collected twice.
    EXPECT_EQ(collected.size(), as_set.size());
    // Each folder after its sub-folders.
    for (std::size_t i = 0; i < collected.size(); ++i) {
        for (std::size_t j = i + 1; j < collected.size(); ++j) {
            // The added "/" limits the match to real ancestors: without it "a/b" would also match
            // a sibling such as "a/bc".
            EXPECT_FALSE(collected[j].string().starts_with(collected[i].string() + "/"))
                << collected[j] << " comes after its ancestor " << collected[i];
        }
    }

    sink().take();
    ASSERT_TRUE(install::clean_empty_directories(install_dir_));
    // Deepest first; folders of one depth in the order they were collected.
    std::vector<fs::path> by_depth = collected;
    // Counts path components, so h/i/j/k comes first, then a/b/c and h/i/j, then a/b and a/d, and
    // last a and g. The sort is stable because folders of equal depth must keep the order in which
    // they were collected.
    std::stable_sort(by_depth.begin(), by_depth.end(), [](const fs::path& x, const fs::path& y) {
        return std::distance(x.begin(), x.end()) > std::distance(y.begin(), y.end());
    });
    std::vector<std::string> expected;
    for (const auto& d : by_depth)
        expected.push_back("DEBUG Removed empty directory: " + quoted(d));
    EXPECT_EQ(sink().take(), expected);
    EXPECT_TRUE(fs::exists(install_dir_ / "e/f/file"));
    EXPECT_TRUE(fs::is_symlink(install_dir_ / "h/i/link"));
    EXPECT_TRUE(fs::exists(root_ / "elsewhere"));
    EXPECT_FALSE(fs::exists(install_dir_ / "a"));
    EXPECT_FALSE(fs::exists(install_dir_ / "g"));
}

TEST_F(CleanUp, TheRootGoesWhenEmptyAndNothingThereIsNoError) {
    // The installation folder does not exist yet at this point; the call has nothing to do and
    // succeeds.
    ASSERT_TRUE(install::clean_empty_directories(install_dir_));
    fs::create_directories(install_dir_ / "x/y");
    sink().take();
    ASSERT_TRUE(install::clean_empty_directories(install_dir_));
    EXPECT_FALSE(fs::exists(install_dir_));
    // x becomes empty only once x/y is gone, and the root only once x is gone. The root has a
    // message of its own, so the log tells it from the folders below it.
    EXPECT_EQ(sink().take(), (std::vector<std::string>{
                                 "DEBUG Removed empty directory: " + quoted(install_dir_ / "x/y"),
                                 "DEBUG Removed empty directory: " + quoted(install_dir_ / "x"),
                                 "DEBUG Removed install directory: " + quoted(install_dir_),
                             }));
    // A link as the root is not a folder to sweep.
    fs::create_directories(root_ / "target/empty");
    fs::create_symlink(root_ / "target", install_dir_);
    ASSERT_TRUE(install::clean_empty_directories(install_dir_));
    // This folder is empty and would have been removed had the sweep gone through the link.
    EXPECT_TRUE(fs::exists(root_ / "target/empty"));
}

}  // namespace
}  // namespace install_test
