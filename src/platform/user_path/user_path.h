// Where the installer puts a folder on the user's PATH, and in what form. Stand-in for the
// user environment variable Path under HKCU\Environment: the installer's own file
// "varnel-installer-path.conf" in the user's environment.d folder ($XDG_CONFIG_HOME, else
// ~/.config), read by the user's session manager at log-in, holding the one line
// "PATH=${PATH}:<folder>". Only the location and the content are decided here; the caller
// reads, writes and removes the file.
#pragma once

#include <filesystem>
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

// The user's PATH as Windows keeps it: the value Path under HKCU\Environment (REG_EXPAND_SZ
// or REG_SZ, entries separated by ";"), read and written whole, every other entry and the
// value's type kept; after a change, WM_SETTINGCHANGE "Environment" is broadcast (waiting at
// most five seconds for windows that hang) so that new processes see it. Entries compare
// without regard to case, a trailing "\" ignored. A folder holding ";" (the separator) or "%"
// (which would be expanded) is refused (InvalidInput). On Linux the PATH step writes the file
// above instead; these have no Linux twin yet.
//
// Appends `folder` as the last entry unless an entry names it already; true when it was added
// (so that undoing the change means removing it again).
vrn::Result<bool> add_folder_to_user_path(const std::filesystem::path& folder);
// Removes every entry that names `folder`; true when there was one.
vrn::Result<bool> remove_folder_from_user_path(const std::filesystem::path& folder);

}  // namespace vrn::platform
