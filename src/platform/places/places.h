// The folders the folder picker offers as places: four known folders looked up as
// SHGetKnownFolderPath does it (no flags, no user token), and the drive roots, which stand in
// for probing the drive letters A: to Z:. Nothing here is cached; every call asks again.
//
// Linux stand-ins: Profile is $HOME, else the account database's home; Desktop, Documents and
// Downloads are XDG_DESKTOP_DIR, XDG_DOCUMENTS_DIR and XDG_DOWNLOAD_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs), "$HOME/" expanded, else
// ~/Desktop, ~/Documents and ~/Downloads. The drives are "/" and the mount points of removable
// media.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace vrn::platform {

enum class PlaceFolder : std::uint8_t { Profile, Desktop, Documents, Downloads };

using PathChar = std::filesystem::path::value_type;

inline constexpr std::int32_t kPlaceSOk = 0;
inline constexpr std::int32_t kPlaceEFail = static_cast<std::int32_t>(0x80004005u);
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND): the folder is known but not there.
inline constexpr std::int32_t kPlaceEFileNotFound = static_cast<std::int32_t>(0x80070002u);

// SHGetKnownFolderPath(folder, 0, null, &path). Succeeds (S_OK) only when the folder exists as
// a directory, links followed, as the lookup without flags verifies; `*path` is then the
// folder's path as NUL-terminated native path text (the file system's bytes) in a buffer of
// the COM task allocator. On failure `*path` is null and the result is kPlaceEFail (the folder
// cannot be determined) or kPlaceEFileNotFound. Either way the caller passes `*path` to
// CoTaskMemFree, which the Windows 7 compatibility layer binds to that same allocator.
std::int32_t get_known_folder_path(PlaceFolder folder, PathChar** path);

// The folders whose entries are the mount points of removable media: /media/$USER and
// /run/media/$USER ($USER, else the account database's name), in this order.
std::vector<std::filesystem::path> removable_media_folders();

enum class DriveKind : std::uint8_t { Fixed, Removable, Network, Optical, Other };

struct Drive {
    std::filesystem::path root;
    DriveKind kind = DriveKind::Fixed;
    // The root answered as a folder in time. A drive that did not answer (a network share
    // that is asleep, a disc spinning up) is kept all the same, to be shown without contents.
    bool answered = true;
};

// How long the picker waits for a drive's root to answer.
inline constexpr std::chrono::milliseconds kDriveProbeTimeout{300};

// The drives with their kinds. On Windows the letters that GetLogicalDrives reports: every
// root is probed at once, each on a thread of its own with the system's "insert a disk"
// prompts off, and waited for until `timeout` has passed; a root that answers as a folder is
// kept, one that answers otherwise (an empty drive) is left out, one that has not answered is
// kept with `answered` false. On Linux "/" (fixed) first, then, for each folder of
// `media_folders` in turn, each entry directly under it (removable) in name (byte) order; each
// root is probed by one metadata read (links followed) and kept only when that finds a folder,
// and a folder that cannot be listed adds nothing.
std::vector<Drive> list_drives(std::span<const std::filesystem::path> media_folders,
                               std::chrono::milliseconds timeout);

// One metadata read of `path`, waited for at most `timeout` on Windows: whether it answered as
// a folder, or nothing when it has not answered in time. On Linux the read is waited for.
std::optional<bool> probe_folder(const std::filesystem::path& path,
                                 std::chrono::milliseconds timeout);

}  // namespace vrn::platform
