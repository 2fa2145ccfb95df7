// Per-user folders by their Windows known-folder names: on Windows SHGetKnownFolderPath
// (the folder need not exist; UserProgramFiles is nothing where the system cannot give it,
// and callers fall back to LocalAppData + "Programs"). On Linux they come from the XDG base
// and user directories: RoamingAppData = $XDG_CONFIG_HOME (else ~/.config), LocalAppData =
// $XDG_DATA_HOME (else ~/.local/share), UserProgramFiles = LocalAppData + "Programs", and
// Desktop from user-dirs.dirs (else ~/Desktop), Profile = $HOME.
#pragma once

#include <filesystem>
#include <optional>

namespace vrn::platform {

enum class KnownFolder {
    RoamingAppData,
    LocalAppData,
    UserProgramFiles,
    Desktop,
    Profile,
};

// The folder's path, or nothing when it cannot be determined. The folder need not exist.
std::optional<std::filesystem::path> get_known_folder(KnownFolder folder);

// The local application data folder as the general per-user folder lookup reports it, from
// the account database rather than the environment; nothing when that fails too.
std::optional<std::filesystem::path> get_local_data_dir_fallback();

}  // namespace vrn::platform
