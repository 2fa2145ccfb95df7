// Putting an installation in place and taking it away: installing one staged file, the
// Start-menu and desktop shortcuts, the PATH step, launching the installed program, uninstall
// (with or without progress), rollback of a failed run, and the empty-folder clean-up. Every
// file is written to a "<name>.vrn-partial" sibling and renamed over its target, so a target
// is always either its old content or the whole new one. A run keeps an UndoJournal of what
// it replaced; rollback puts that back. Nothing here keeps state between calls.
// Log target: "vrn_installer::install".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "installer/download/download.h"
#include "installer/manifest/manifest.h"
#include "installer/record/record.h"
#include "utilities/error/error.h"

namespace vrn_installer::install {

namespace fs = std::filesystem;
using manifest::FileEntry;
using record::InstallationRecord;
using record::InstallConfig;

// ---- Undo journal ---------------------------------------------------------------------------

// What a run changed outside its own temporary folders, so that its rollback can put the
// machine back as it was: for every installed file and shortcut, whether something was there
// before and, if so, a copy of it (a hard link when the file systems allow, else a streamed
// copy) in a folder of its own inside the run's staging folder; and the user's PATH setting
// before the run changed it. The copies live as long as the staging folder, so the run must
// roll back before it removes that folder. Filled by install_file, create_desktop_entry,
// create_desktop_icon and add_to_path; read by rollback_installation. One thread at a time.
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

    // Copies go into a new folder inside `staging_dir`, made when the first one is needed.
    explicit UndoJournal(fs::path staging_dir);
    UndoJournal(UndoJournal&&) noexcept;
    UndoJournal& operator=(UndoJournal&&) noexcept;
    UndoJournal(const UndoJournal&) = delete;
    UndoJournal& operator=(const UndoJournal&) = delete;
    ~UndoJournal();

    // In the order of the changes; one entry per path (the state before its first change).
    const std::vector<Entry>& entries() const { return entries_; }
    // Set once the run has changed the PATH setting.
    const std::optional<PathState>& path_state() const { return path_state_; }
    bool empty() const { return entries_.empty() && !path_state_; }

  private:
    friend struct JournalAccess;
    fs::path staging_dir_;
    fs::path copies_dir_;  // empty until the first copy
    std::uint64_t next_copy_ = 0;
    std::vector<Entry> entries_;
    std::optional<PathState> path_state_;
};

// ---- Installation -----------------------------------------------------------------------------

// Installs the staged file (left in place) at `install_dir` joined with the entry's path, or,
// for an entry marked `gzip_after_install`, as one gzip member (level 6, header 1F 8B 08 00
// 00 00 00 00 00 FF) under its name with ".gz" appended; returns the path written. Content
// that starts with "#!" or the ELF magic is installed executable (0755), other files 0644,
// both less the umask. The file is streamed into "<final name>.vrn-partial" and renamed over
// the target; on any failure the sibling is removed and the target is as it was. With a
// journal, a target that existed is first kept as a copy. Errors: "Invalid file path:
// {path:?}" (nothing created), "Failed to create directory {parent:?}", "Failed to read source
// file {staged:?}", "Failed to write data to gzip encoder", "Failed to finish gzip
// compression", "Failed to write file to {target:?}", "Failed to write compressed file to
// {compressed:?}", each over its cause.
vrn::Result<fs::path> install_file(const FileEntry& entry, const fs::path& staged_path,
                                   const InstallConfig& config, UndoJournal* journal = nullptr);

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

// Removes the recorded files, then the recorded folders (which must be empty), then the empty
// folders under `install_dir` and that folder itself when empty, then the shortcuts and the
// PATH entry the configuration names (their failures are only logged), last the installation
// record. Acts only inside `install_dir`: a relative `install_dir` is refused ("Installation
// folder {path:?} is not an absolute path"); an absolute, empty, "." or ".." entry is skipped
// with a WARN line. Errors: "Failed to remove file {path:?}", "Failed to remove directory
// {path:?}", "Failed to remove empty directory {path:?}", "Failed to remove install directory
// {path:?}", "Failed to remove installation record {path:?}", the storage folder's error.
vrn::Status run_uninstall(const InstallationRecord& record);

// The same, reporting Started, per entry FileStarted and FileCompleted, and Completed; when
// `cancel` is set at the start of an entry it sends Cancelled with the entries handled so far
// and fails with "Installation cancelled" (what was removed stays removed).
vrn::Status run_uninstall_with_progress(const InstallationRecord& record,
                                        const download::ProgressCallback& progress,
                                        const download::CancelFlag& cancel = nullptr);

// Undoes a failed or cancelled run from its in-memory record and journal: every replaced file
// is put back (going on past a failed restore; the first failure is returned), every file that
// did not exist before is removed, then empty folders under `install_dir`; shortcuts and the
// PATH setting are restored or removed as the journal says (their failures are only logged).
// The installation record file is left alone. Same refusals and errors as run_uninstall, plus
// "Failed to restore file {path:?}".
vrn::Status rollback_installation(const InstallationRecord& record, const UndoJournal& journal);

// Removes every folder below `root` that holds no files, deepest first, then `root` when
// empty. Nothing at `root`: success.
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
