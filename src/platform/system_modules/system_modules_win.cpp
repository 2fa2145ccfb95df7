#include <windows.h>

#include "platform/system_modules/system_modules.h"

namespace vrn::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

ModuleHandle find_loaded_module(const char16_t* name) {
    return GetModuleHandleW(reinterpret_cast<const wchar_t*>(name));
}

// Only from the system folder: a bare name would first search the program's own folder
// (often Downloads), where a planted DLL of that name would be loaded instead.
ModuleHandle load_module(const char16_t* name) {
    return LoadLibraryExW(reinterpret_cast<const wchar_t*>(name), nullptr,
                          LOAD_LIBRARY_SEARCH_SYSTEM32);
}

ProcAddress find_module_function(ModuleHandle module, const char* name) {
    return reinterpret_cast<ProcAddress>(GetProcAddress(static_cast<HMODULE>(module), name));
}

}  // namespace vrn::platform
