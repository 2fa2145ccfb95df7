// Putting an installation in place and taking it away: installing one staged file, the
// Start-menu and desktop shortcuts, the PATH step, launching the installed program, uninstall
// (with or without progress), rollback of a failed run, and the empty-folder clean-up. Every
// file is written to a short sibling of ours (".vrn~{pid}~{n}", created new) and renamed over
// its target, so a target is always either its old content or the whole new one. Below the
// installation folder no link is followed: folders are opened one component at a time. A run
// keeps an UndoJournal of what it changed; rollback puts that back. Nothing here keeps state
// between calls.
// Log target: "vrn_installer::install".
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "error/error.h"
#include "installer/download/download.h"
#include "installer/manifest/manifest.h"
#include "installer/record/record.h"

namespace vrn_installer::install {

namespace fs = std::filesystem;
using manifest::FileEntry;
using record::InstallationRecord;
using record::InstallConfig;

// ---- Undo journal ---------------------------------------------------------------------------

// What a run changed outside its own temporary folders, so that its rollback can put the
// machine back as it was: for every installed file and shortcut, whether something was there
// before and, if so, a copy of it (a hard link when the file systems allow, else a streamed
// copy) in a hidden folder of its own; the siblings it wrote through; the folders it created;
// the user's PATH setting and the installation record before the run changed them. Each change
// is noted before it is made. A journal begun on disk also appends every note to its file as
// it goes, so that the next run can roll back a run that was killed (see
// begin_exclusive_run); that file is flushed to the disk only by sync(). Filled by
// install_file, create_desktop_entry, create_desktop_icon, add_to_path and note_record; read
// by rollback_installation. One thread at a time.
class UndoJournal {
  public:
    enum class Kind : std::uint8_t { InstalledFile, StartMenuShortcut, DesktopShortcut };

    struct Entry {
        Kind kind = Kind::InstalledFile;
        fs::path path;                 // the file the run wrote
        std::optional<fs::path> copy;  // what was there before; none when nothing was
    };

    // The PATH setting before the run changed it (the stand-in's file content; none when the
    // file did not exist).
    struct PathState {
        std::optional<std::string> previous;
    };

    // In memory only; copies go into a new hidden folder inside `copies_parent`, made when the
    // first one is needed.
    explicit UndoJournal(fs::path copies_parent);
    // Also on disk: `file` is created new (nothing may be there) with a first line naming the
    // time and `install_dir`, and flushed to the disk; copies go inside `install_dir`.
    static vrn::Result<UndoJournal> begin_on_disk(fs::path file, fs::path install_dir);
    // Reads what a journal file holds (a last line cut short by a kill is left out); none when
    // no whole first line was written. Errors: the OS error, "Unreadable undo journal".
    static vrn::Result<std::optional<UndoJournal>> read(const fs::path& file);
    UndoJournal(UndoJournal&&) noexcept;
    UndoJournal& operator=(UndoJournal&&) noexcept;
    UndoJournal(const UndoJournal&) = delete;
    UndoJournal& operator=(const UndoJournal&) = delete;
    ~UndoJournal();

    // In the order of the changes; one entry per path (the state before its first change).
    const std::vector<Entry>& entries() const { return entries_; }
    // Set once the run has changed the PATH setting.
    const std::optional<PathState>& path_state() const { return path_state_; }
    // The folders the run created, in the order it created them.
    const std::vector<fs::path>& created_folders() const { return created_folders_; }
    // The temporary siblings the run wrote (each may still be there).
    const std::vector<fs::path>& siblings() const { return siblings_; }
    // Set once the run is about to write the installation record: the earlier record's copy,
    // or none when there was no record.
    const std::optional<std::optional<fs::path>>& record_state() const { return record_state_; }
    // The folder of the copies; empty while there is none.
    const fs::path& copies_dir() const { return copies_dir_; }
    // The first line's time and installation folder (of a journal on disk).
    const std::string& started() const { return started_; }
    const fs::path& install_dir() const { return install_dir_; }
    bool empty() const { return entries_.empty() && !path_state_; }
    // Whether the run's changes were marked final (see commit).
    bool done() const { return done_; }

    // Keeps the installation record as it is now before the run replaces it.
    vrn::Status note_record(const fs::path& record_file);
    // Flushes the journal's file to the disk; nothing for a journal in memory.
    vrn::Status sync();
    // Marks the run's changes final: a journal file that ends so is never rolled back, only
    // removed with its copies. Flushed to the disk; nothing for a journal in memory.
    vrn::Status commit();
    // Commits (or, when that fails, removes the journal's file first), then removes the
    // copies' folder (unless `keep_copies`: a failed rollback may need them) and the journal's
    // file: the run's changes are final.
    vrn::Status finish(bool keep_copies = false);

  private:
    friend struct JournalAccess;
    struct Files;
    vrn::Status remove_file();
    fs::path copies_parent_;
    fs::path copies_dir_;  // empty until the first copy
    std::uint64_t next_copy_ = 0;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;  // path -> entry
    std::vector<fs::path> created_folders_;
    std::vector<fs::path> siblings_;
    std::optional<PathState> path_state_;
    std::optional<std::optional<fs::path>> record_state_;
    std::string started_;
    fs::path install_dir_;
    bool done_ = false;
    std::unique_ptr<Files> files_;  // the open journal file (when on disk) and copies folder
};

// ---- One run at a time --------------------------------------------------------------------

// The exclusive installation lock, held from the start of an install, repair or uninstall run
// until this object goes.
class ExclusiveRun {
  public:
    ExclusiveRun(ExclusiveRun&&) noexcept;
    ExclusiveRun& operator=(ExclusiveRun&&) noexcept;
    ~ExclusiveRun();
    // Whether the start rolled back a run that had been killed.
    bool rolled_back() const { return rolled_back_; }

  private:
    friend vrn::Result<ExclusiveRun> begin_exclusive_run();
    struct Lock;
    ExclusiveRun(std::unique_ptr<Lock> lock, bool rolled_back);
    std::unique_ptr<Lock> lock_;
    bool rolled_back_ = false;
};

// The name every run folder of ours in the system temporary folder starts with:
// "varnel-installer-{kind}-{pid}-{ms}".
inline constexpr std::string_view kRunFolderPrefix = "varnel-installer-";

// Takes the exclusive lock (a lock file in the storage folder; a second run fails at once
// with "Another installation of Selvane is running" and changes nothing), then rolls back the
// journal a killed run left in the storage folder (WARN "Rolled back an interrupted
// installation from {date}"; a journal marked done only goes, with its copies) and removes our
// run folders whose process no longer runs. A journal that cannot be read, or whose rollback
// fails, stays with its copies: "Failed to read the journal of an interrupted installation
// {path:?}", "Failed to roll back the interrupted installation of {date}; its journal {path:?}
// is kept", over the cause.
vrn::Result<ExclusiveRun> begin_exclusive_run();
// The journal file of the run that holds the lock.
vrn::Result<fs::path> journal_file();

// ---- Installation -----------------------------------------------------------------------------

// Installs the staged file (left in place) at `install_dir` joined with the entry's path, or,
// for an entry marked `gzip_after_install`, as one gzip member (level 6, header 1F 8B 08 00
// 00 00 00 00 00 FF) under its name with ".gz" appended; returns the path written. Content
// that starts with "#!" or the ELF magic is installed executable (0755), other files 0644,
// both less the umask. The file is streamed into a sibling and renamed over the target; on any
// failure the sibling is removed and the target is as it was. With a journal, a target that
// existed is first kept as a copy, and the folders made are noted. A link at a folder below
// `install_dir` fails with "{path:?} is a link; refusing to write through it". Errors:
// "Invalid file path: {path:?}" (nothing created), "Failed to create directory {parent:?}",
// "Failed to read source
// file {staged:?}", "Failed to write data to gzip encoder", "Failed to finish gzip
// compression", "Failed to write file to {target:?}", "Failed to write compressed file to
// {compressed:?}", each over its cause.
//
// With StagedFile::Move the staged file (verified, and not needed afterwards) becomes the
// plain target itself where it lies on the target's file system: it is given the sibling's
// permissions and renamed over the sibling, so its bytes are not written a second time; where
// that rename fails it is streamed as above. A gzip entry is always streamed.
enum class StagedFile : std::uint8_t { Keep, Move };
vrn::Result<fs::path> install_file(const FileEntry& entry, const fs::path& staged_path,
                                   const InstallConfig& config, UndoJournal* journal = nullptr,
                                   StagedFile staged = StagedFile::Keep);

// The Start-menu programs folder: the roaming application data folder joined with
// "Microsoft/Windows/Start Menu/Programs". Error: "Failed to resolve data directory".
vrn::Result<fs::path> windows_start_menu_dir();

// The first of "varnel.exe", "bin/varnel.exe", "varnel", "bin/varnel" inside `install_dir`
// that exists (links followed, a folder counts), else `install_dir` joined with "varnel.exe".
fs::path resolve_windows_target_path(const fs::path& install_dir);

// Creates `folder` (and its parents) when missing and writes "Selvane.lnk" for `target`
// there, replacing an existing one whole; returns the shortcut's path. Errors: "Failed to
// create shortcut directory {folder:?}", "Failed to create LNK data", "Failed to write
// shortcut to {shortcut:?}".
vrn::Result<fs::path> write_windows_lnk(const fs::path& folder, const fs::path& target);

// The Start-menu shortcut to the resolved program; returns its path.
vrn::Result<fs::path> create_desktop_entry(const InstallConfig& config,
                                           UndoJournal* journal = nullptr);
// The desktop shortcut to the resolved program; returns its path. Error (besides those of
// write_windows_lnk): "Failed to resolve desktop directory".
vrn::Result<fs::path> create_desktop_icon(const InstallConfig& config,
                                          UndoJournal* journal = nullptr);

// The PATH step: puts `install_dir` on the user's PATH (stand-in: the installer's own file
// $XDG_CONFIG_HOME/environment.d/varnel-installer-path.conf holding the one line
// "PATH=${PATH}:<install_dir>"). Writing it again for the same folder changes nothing. A
// folder PATH cannot hold literally (":", "$", "\", a quote or a control character in it) is
// refused with "Cannot add {install_dir:?} to PATH" before anything is written; other errors:
// "Failed to resolve data directory", "Failed to write PATH file {file:?}".
vrn::Status add_to_path(const fs::path& install_dir, UndoJournal* journal = nullptr);

// Takes `install_dir` off the user's PATH: removes the PATH file when it names that folder,
// leaves it alone otherwise; success when there is none. Errors: "Failed to resolve data
// directory", "Failed to read PATH file {file:?}", "Failed to remove PATH file {file:?}".
vrn::Status remove_from_path(const fs::path& install_dir);

// Starts the resolved program as a new process with no arguments, `install_dir` as its working
// folder, this process's environment and standard streams and no other descriptor, and
// returns as soon as it exists; the child is reaped in the background. Error: "Failed to
// launch installed app at {target}" over the operating-system error.
vrn::Status launch_installed_application(const InstallConfig& config);

// ---- Uninstall, rollback, clean-up ----------------------------------------------------------

// Holds the exclusive lock (see begin_exclusive_run), then reads the record again from the
// storage folder and, when one is stored there (with an absolute folder), removes what that
// one names rather than `record`: another run may have changed it meanwhile. Removes the recorded
// files, then the recorded folders (which must be empty), then the empty folders on the way to
// recorded entries and `install_dir` itself when empty, then the shortcuts and the PATH entry the
// configuration names (their failures are only logged), last the installation record. Acts only
// inside `install_dir`: a relative `install_dir` is refused ("Installation folder {path:?} is not
// an absolute path"); an absolute, empty, "." or ".." entry is skipped with a WARN line, as is one
// below a link. Errors: "Failed to remove file {path:?}", "Failed to remove directory {path:?}",
// "Failed to remove empty directory {path:?}", "Failed to remove install directory {path:?}",
// "Failed to remove installation record {path:?}", the storage folder's error.
vrn::Status run_uninstall(const InstallationRecord& record);

// The same, reporting Started, per entry FileStarted and FileCompleted, and Completed; when
// `cancel` is set at the start of an entry it sends Cancelled with the entries handled so far
// and fails with "Installation cancelled" (what was removed stays removed).
vrn::Status run_uninstall_with_progress(const InstallationRecord& record,
                                        const download::ProgressCallback& progress,
                                        const download::CancelFlag& cancel = nullptr);

// Undoes a failed or cancelled run from its record and journal: every replaced file is put
// back once (going on past a failed restore; the first failure is returned), every file that
// did not exist before is removed, the siblings go, then the empty folders on the way to those
// files and the folders the run created, and `install_dir` when empty; shortcuts, the PATH
// setting and the installation record are restored or removed as the journal says (failures
// of the first two are only logged). Same refusals and errors as run_uninstall, plus "Failed
// to restore file {path:?}".
vrn::Status rollback_installation(const InstallationRecord& record, const UndoJournal& journal);

// Removes every folder below `root` that holds no files, deepest first, then `root` when
// empty. Nothing at `root`: success. Uninstall and rollback do not use it: they remove only
// the empty folders on the way to their own entries.
vrn::Status clean_empty_directories(const fs::path& root);

// Appends every folder at or below `folder` whose whole subtree holds no files, each after its
// sub-folders, in listing order. A link counts as a file.
vrn::Status collect_empty_dirs(const fs::path& folder, std::vector<fs::path>& list);

// Removes "Selvane.lnk" from the Start-menu folder when it is there. Errors: "Failed to
// resolve data directory", "Failed to remove Start Menu shortcut {path:?}".
vrn::Status remove_desktop_entry();
// Removes "Selvane.lnk" from the desktop when it is there; no desktop folder is no error.
// Error: "Failed to remove desktop shortcut {path:?}".
vrn::Status remove_desktop_icon();

}  // namespace vrn_installer::install
