// Where a program's late-bound system DLLs come from (a program links this file itself when it
// binds DLLs at the first call into each: vrn_windows_delay_load in cmake/windows.cmake).
//
// The toolchain's helper loads such a DLL with LoadLibraryA and its bare name, a search that
// starts in the program's own folder (often Downloads), where a planted DLL of that name would
// be loaded instead. The helper asks this hook first: it loads the DLL from the system folder
// only, as every other module lookup of the program does, and when that fails it raises the
// helper's own "module not found" exception, so the helper never goes on to the bare name.
//
// The hook is defined as initialised data of the program: the C runtime's library defines the
// same variable empty, and a definition inside a static library of ours would lose to it (the
// helper, and its need of the variable, come into the link only after our libraries).
#include <windows.h>
// After windows.h: the toolchain's delay-load helper and its hooks.
#include <delayimp.h>

#include <cstring>
#include <string>

#include "platform/system_modules/system_modules.h"

namespace {

FARPROC WINAPI load_from_system_folder(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary) return nullptr;
    // DLL names in an import table are ASCII.
    const char* name = info->szDll;
    const std::u16string wide(name, name + std::strlen(name));
    if (vrn::platform::ModuleHandle module = vrn::platform::load_module(wide.c_str())) {
        return reinterpret_cast<FARPROC>(module);
    }
    info->dwLastError = GetLastError();
    // The exception's one argument is the load's description, as the helper raises it.
    ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
    RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &argument);
    return nullptr;
}

}  // namespace

extern "C" {
PfnDliHook __pfnDliNotifyHook2 = load_from_system_folder;
}
