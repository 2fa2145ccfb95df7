#include <windows.h>
// After windows.h: the shell's folder lookups and the folder identifiers.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/places/places.h"

namespace vrn::platform {
namespace {

namespace fs = std::filesystem;

REFKNOWNFOLDERID folder_id(PlaceFolder folder) {
    switch (folder) {
        case PlaceFolder::Profile:
            return FOLDERID_Profile;
        case PlaceFolder::Desktop:
            return FOLDERID_Desktop;
        case PlaceFolder::Documents:
            return FOLDERID_Documents;
        case PlaceFolder::Downloads:
            return FOLDERID_Downloads;
    }
    return FOLDERID_Profile;
}

}  // namespace

std::int32_t get_known_folder_path(PlaceFolder folder, PathChar** path) {
    return SHGetKnownFolderPath(folder_id(folder), 0, nullptr, path);
}

// Windows has drive letters instead: there are no folders of removable media.
std::vector<fs::path> removable_media_folders() { return {}; }

// The drive letters the system reports (GetLogicalDrives), each kept when its root answers as
// a folder; the media folders are a Linux notion and play no part here.
std::vector<fs::path> list_drive_roots(std::span<const fs::path>) {
    std::vector<fs::path> roots;
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((drives & (1u << i)) == 0) continue;
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', L'\0'};
        const UINT type = GetDriveTypeW(root);
        if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) continue;
        const DWORD attributes = GetFileAttributesW(root);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            continue;
        }
        roots.emplace_back(root);
    }
    return roots;
}

}  // namespace vrn::platform
