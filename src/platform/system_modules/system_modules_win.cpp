#include <windows.h>

#include <string>

#include "platform/system_modules/system_modules.h"

namespace vrn::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

ModuleHandle find_loaded_module(const char16_t* name) {
    return GetModuleHandleW(reinterpret_cast<const wchar_t*>(name));
}

// Only from the system folder: a bare name would first search the program's own folder
// (often Downloads), where a planted DLL of that name would be loaded instead.
ModuleHandle load_module(const char16_t* name) {
    const auto* wide = reinterpret_cast<const wchar_t*>(name);
    if (HMODULE module = LoadLibraryExW(wide, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
    // Windows 7 without update KB2533623 does not know the flag: the module's full path in the
    // system folder then, whose own imports are looked up from that folder first.
    if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring path(folder, length);
    path += L'\\';
    path += wide;
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

ProcAddress find_module_function(ModuleHandle module, const char* name) {
    return reinterpret_cast<ProcAddress>(GetProcAddress(static_cast<HMODULE>(module), name));
}

}  // namespace vrn::platform
