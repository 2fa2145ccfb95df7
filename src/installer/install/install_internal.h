// Pieces the install module's files share: the log target, recorded-path checks and joins,
// the sibling write that every installed file and shortcut goes through, and the journal's
// filling and restoring.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"
#include "installer/install/install.h"
#include "platform/file/file.h"

namespace vrn_installer::install {

inline constexpr std::string_view kLogTarget = "vrn_installer::install";
inline constexpr std::string_view kShortcutName = "Selvane.lnk";

// The quoted path form of messages.
std::string quoted(const fs::path& path);

// A manifest path fit to install: not empty, no root, drive or NUL, and only plain name
// components ("/" and "\" both separate them, as on Windows), the last one a name.
bool is_installable_entry_path(std::string_view path);
// A recorded entry that stays inside the installation folder: not empty, no root or drive,
// no NUL, and no "." or ".." component.
bool is_inside_entry(std::string_view path);
// `install_dir` joined with the entry's components ("/" and "\" both separate them).
fs::path join_entry(const fs::path& install_dir, std::string_view entry);

// A new sibling name of ours for a file written in some folder: ".vrn~{pid}~{n}", short
// whatever the target's name, never the same twice in one process.
fs::path next_sibling_name();

// Writes `target` (the entry `target.filename()` in the open `folder`) whole or not at all: a
// new sibling (created new with `permissions`, links not followed) gets what `write` puts in
// it (given the open sibling and its name in `folder`, so it may also rename a finished file
// over the sibling) and is renamed over the target; any failure removes it. With a journal, what
// was at the target is kept and the change noted first. Errors of `write` pass through; those of
// the other steps get `failure` as their context.
vrn::Status write_via_sibling(
    const vrn::platform::File& folder, const fs::path& target, unsigned permissions,
    std::string_view failure,
    const std::function<vrn::Status(vrn::platform::File& sibling, const fs::path& name)>& write,
    UndoJournal* journal, UndoJournal::Kind kind);

// Puts the entry at `copy` back at `name` in `folder` through a sibling (a hard link when both
// lie on one file system, else a copy); the copy stays where it is.
vrn::Status restore_copy(const fs::path& copy, const vrn::platform::File& folder,
                         const fs::path& name);

// Puts the PATH setting back as the journal found it. Errors: "Failed to resolve data
// directory", "Failed to write PATH file {file:?}", "Failed to remove PATH file {file:?}".
vrn::Status restore_path_state(const UndoJournal::PathState& state);

// The error of a folder below the installation folder that is a link.
vrn::Error refusing_link(const fs::path& at);

// What the operations above use of the journal.
struct JournalAccess {
    // Whether the journal already holds the state of `path` from before the run.
    static bool has(const UndoJournal& journal, const fs::path& path);
    // Keeps what is at `name` in `folder` now: a hard link to it, else a copy, in the
    // journal's folder. Nothing there (or a folder): no copy. Errors: the OS error.
    static vrn::Result<std::optional<fs::path>> keep(UndoJournal& journal,
                                                     const vrn::platform::File& folder,
                                                     const fs::path& name);
    // Notes the first change of `path`, about to be written through `sibling`.
    static vrn::Status note(UndoJournal& journal, UndoJournal::Kind kind, fs::path path,
                            fs::path sibling, std::optional<fs::path> copy);
    // Notes a later write of an already noted path through `sibling`.
    static vrn::Status note_sibling(UndoJournal& journal, fs::path sibling);
    // Notes a folder about to be created.
    static vrn::Status note_folder(UndoJournal& journal, fs::path folder);
    static vrn::Status note_path_state(UndoJournal& journal, std::optional<std::string> previous);
    // Appends one line to the journal's file (nothing in memory only).
    static vrn::Status append(UndoJournal& journal, const std::string& line);
};

// Undoes what `journal` holds (and removes the `also_added` entries, relative to
// `install_dir`, that it does not hold), as rollback_installation describes.
vrn::Status rollback_journal(const fs::path& install_dir, const UndoJournal& journal,
                             const std::vector<std::string>& also_added);

}  // namespace vrn_installer::install
