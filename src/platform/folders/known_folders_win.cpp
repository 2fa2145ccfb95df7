#include <windows.h>
// After windows.h: the shell's folder lookups and the folder identifiers.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/folders/known_folders.h"

namespace vrn::platform {
namespace {

namespace fs = std::filesystem;

// SHGetKnownFolderPath without checking that the folder exists; the buffer it returns is
// freed on success and on failure.
std::optional<fs::path> lookup(REFKNOWNFOLDERID id) {
    PWSTR raw = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &raw);
    std::optional<fs::path> out;
    if (SUCCEEDED(hr) && raw != nullptr) out = fs::path(std::wstring(raw));
    CoTaskMemFree(raw);
    return out;
}

}  // namespace

std::optional<fs::path> get_known_folder(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::RoamingAppData:
            return lookup(FOLDERID_RoamingAppData);
        case KnownFolder::LocalAppData:
            return lookup(FOLDERID_LocalAppData);
        case KnownFolder::UserProgramFiles:
            return lookup(FOLDERID_UserProgramFiles);
        case KnownFolder::Desktop:
            return lookup(FOLDERID_Desktop);
        case KnownFolder::Profile:
            return lookup(FOLDERID_Profile);
    }
    return std::nullopt;
}

std::optional<fs::path> get_local_data_dir_fallback() {
    wchar_t buf[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf))) {
        return std::nullopt;
    }
    return fs::path(std::wstring(buf));
}

}  // namespace vrn::platform
