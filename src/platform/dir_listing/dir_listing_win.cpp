/*
 * Lists folders, reads one entry's metadata and creates folders through Win32 calls. A listing
 * takes attributes straight from the search data and calls read_metadata, which opens a handle,
 * only for reparse points. Listing and creation report the last Win32 error, while read_metadata
 * turns a failure into an empty result.
 */
#include <windows.h>

#include "platform/dir_listing/dir_listing.h"
#include "platform/win32/win32.h"

namespace vrn::platform {
namespace {

EntryMetadata metadata_of(DWORD attributes) {
    return EntryMetadata{.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                         .hidden_attribute = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0};
}

// Closes the search however the function leaves.
struct FindCloser {
    HANDLE find;
    ~FindCloser() { FindClose(find); }
};

}  // namespace

bool same_entry_name(const std::filesystem::path& a, const std::filesystem::path& b) {
    return win32::same_name(a.native(), b.native());
}

// Opened without FILE_FLAG_OPEN_REPARSE_POINT, the handle is the link's target.
std::optional<EntryMetadata> read_metadata(const std::filesystem::path& path) {
    // Access 0 is enough to query attributes, and the full share mode keeps this open from getting
    // in the way of other users of the file. Without FILE_FLAG_BACKUP_SEMANTICS a folder could not
    // be opened.
    const HANDLE h =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok) return std::nullopt;
    return metadata_of(info.dwFileAttributes);
}

vrn::Result<std::vector<ListedItem>> list_directory(const std::filesystem::path& dir) {
    WIN32_FIND_DATAW data{};
    const std::filesystem::path pattern = dir / L"*";
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return fail(win32::last_error());
    // Made only after the check above, so FindClose is not handed INVALID_HANDLE_VALUE.
    FindCloser closer{find};
    std::vector<ListedItem> items;
    // FindFirstFileExW has already filled `data` with the first entry, so the body runs before the
    // first FindNextFileW. A `continue` jumps to the loop condition and so still advances.
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        ListedItem item{.name = win32::narrow(name), .metadata = std::nullopt};
        // A link's own entry describes the link: read what it points to.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            item.metadata = read_metadata(dir / std::wstring(name));
        } else {
            item.metadata = metadata_of(data.dwFileAttributes);
        }
        items.push_back(std::move(item));
    } while (FindNextFileW(find, &data));  // the end, or a read error: keep what was read
    return items;
}

vrn::Status create_directory(const std::filesystem::path& path) {
    if (!CreateDirectoryW(path.c_str(), nullptr)) return fail(win32::last_error());
    return vrn::ok();
}

}  // namespace vrn::platform
