// Pieces the install module's files share: the log target, recorded-path checks and joins,
// the sibling write that every installed file and shortcut goes through, and the journal's
// filling and restoring.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "installer/install/install.h"
#include "platform/file.h"
#include "utilities/error/error.h"

namespace vrn_installer::install {

inline constexpr std::string_view kLogTarget = "vrn_installer::install";
inline constexpr std::string_view kShortcutName = "Selvane.lnk";
inline constexpr std::string_view kPartialSuffix = ".vrn-partial";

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

// "<name>.vrn-partial" beside `target`.
fs::path partial_sibling(const fs::path& target);

// Writes `target` whole or not at all: the sibling (a leftover removed first, then created new
// with `permissions`, links not followed) gets what `write` puts in it and is renamed over the
// target; any failure removes it. With a journal, what was at the target is kept first and
// the change noted once the rename is done. Errors of `write` pass through; those of the
// other steps get `failure` as their context.
vrn::Status write_via_sibling(const fs::path& target, unsigned permissions,
                              std::string_view failure,
                              const std::function<vrn::Status(vrn::platform::File&)>& write,
                              UndoJournal* journal, UndoJournal::Kind kind);

// Puts the entry at `copy` back at `target` (by a rename when both lie on one file system,
// else by a copy through the target's sibling).
vrn::Status restore_copy(const fs::path& copy, const fs::path& target);

// Puts the PATH setting back as the journal found it. Errors: "Failed to resolve data
// directory", "Failed to write PATH file {file:?}", "Failed to remove PATH file {file:?}".
vrn::Status restore_path_state(const UndoJournal::PathState& state);

// What the operations above use of the journal.
struct JournalAccess {
    // Whether the journal already holds the state of `path` from before the run.
    static bool has(const UndoJournal& journal, const fs::path& path);
    // Keeps what is at `path` now: a hard link to it, else a copy, in the journal's folder.
    // Nothing there: no copy. Errors: the operating-system error.
    static vrn::Result<std::optional<fs::path>> keep(UndoJournal& journal, const fs::path& path);
    static void note(UndoJournal& journal, UndoJournal::Kind kind, fs::path path,
                     std::optional<fs::path> copy);
    static void note_path_state(UndoJournal& journal, std::optional<std::string> previous);
};

}  // namespace vrn_installer::install
