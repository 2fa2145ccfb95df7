// The user's PATH: adding and removing a folder, and undoing such a change. On Linux, the
// stand-in for the user environment variable Path under HKCU\Environment is the installer's
// own file
// "varnel-installer-path.conf" in the user's environment.d folder ($XDG_CONFIG_HOME, else
// ~/.config), read by the user's session manager at log-in, holding the one line
// "PATH=${PATH}:<folder>"; its location and content are the three functions below (Linux
// only).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"

namespace vrn::platform {

// The file's path; nothing when no configuration folder can be determined.
std::optional<std::filesystem::path> user_path_file();

// The file's whole content for `folder`. A folder the line cannot hold literally is refused
// (InvalidInput), naming the character: ":" separates PATH entries, and "$", "\", a quote or a
// control character would be interpreted when the file is read.
vrn::Result<std::string> user_path_content(const std::filesystem::path& folder);

// True when `content` is the file's content for `folder`, as user_path_content makes it.
bool user_path_names(std::string_view content, const std::filesystem::path& folder);

// What one change of the user's PATH replaced, so that undoing it puts that back; kept in the
// installer's undo journal. On Linux the file's earlier content, on Windows the earlier text
// of the Path value; none when there was no file or no value.
struct UserPathUndo {
    std::optional<std::string> previous;
};
// Called before the change with what it replaces (to be journalled first); an error stops it
// (as a failed Write).
using BeforeUserPathChange = std::function<vrn::Status(const UserPathUndo&)>;

// The step at which a change of the user's PATH failed, and on Linux the file it concerned,
// for callers that describe the steps in their own words.
enum class UserPathStep : std::uint8_t {
    Folder,  // the folder cannot stand as a PATH entry
    Locate,  // no place for the user's PATH could be found
    Read,
    Write,
    Remove,
};
struct UserPathError {
    UserPathStep step;
    std::optional<std::filesystem::path> file;
    vrn::Error error;
};
template <typename T>
using UserPathResult = std::expected<T, UserPathError>;

// Puts `folder` on the user's PATH; false when it is there already (nothing changed).
//
// On Linux the file above is written with the one line for `folder` (replacing what it held),
// and removal deletes the file when it names `folder`.
//
// On Windows the user's PATH is the value Path under HKCU\Environment (REG_EXPAND_SZ or REG_SZ,
// entries separated by ";"), read and written whole, every other entry and the value's type
// kept; after a change, WM_SETTINGCHANGE "Environment" is broadcast (waiting at most five
// seconds for windows that hang) so that new processes see it. Entries compare without regard
// to case, a trailing "\" ignored. `folder` is appended as the last entry unless an entry names
// it already. A folder holding ";" (the separator) or "%" (which would be expanded) is refused
// (InvalidInput).
UserPathResult<bool> add_folder_to_user_path(const std::filesystem::path& folder,
                                             const BeforeUserPathChange& before_change = nullptr);
// Takes `folder` off the user's PATH (on Windows every entry that names it); false when it was
// not on it.
UserPathResult<bool> remove_folder_from_user_path(const std::filesystem::path& folder);
// Puts back what a change replaced.
UserPathResult<void> undo_user_path_change(const UserPathUndo& undo);

}  // namespace vrn::platform
