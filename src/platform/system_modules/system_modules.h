// System modules and their functions by name, standing in for GetModuleHandleW, LoadLibraryW
// and GetProcAddress as the Windows 7 compatibility layer uses them. On Windows these are the
// system's own, and a module is loaded from the system folder only (LoadLibraryExW with
// LOAD_LIBRARY_SEARCH_SYSTEM32, or by its full path there where that flag is unknown), never
// from the program's folder. On Linux the modules are a fixed set of our own that answers as
// Windows 7 does for every function the layer asks for:
//
//   "kernel32.dll"    loaded; no CopyFile2, no GetCurrentThreadStackLimits
//   "kernelbase.dll"  loaded; no PathCch functions
//   "ole32.dll"       loadable; CoTaskMemAlloc, CoTaskMemFree, CoTaskMemRealloc (the C heap),
//                     CoInitializeEx and CoUninitialize (a per-thread count) and no other COM
//                     or Windows Runtime function
//   "ws2_32.dll"      loadable; gethostname (the POSIX host name), no GetHostNameW
//
// Every other module ("combase.dll", the api-ms-win-* sets, "shlwapi.dll") is missing. Names
// compare without regard to ASCII case, as Windows compares them, and are taken whole (no
// ".dll" is added). A loaded module stays loaded.
#pragma once

#include <cstdint>

namespace vrn::platform {

using ModuleHandle = void*;
// The generic function type, which every function pointer casts to and from without warnings.
using ProcAddress = void (*)();

// GetModuleHandleW: the module when it is loaded already; loads nothing. Null with last error
// 126 otherwise.
ModuleHandle find_loaded_module(const char16_t* name);

// LoadLibraryW: the module, loading it when it is not loaded yet. Null with last error 126
// when there is no such module.
ModuleHandle load_module(const char16_t* name);

// GetProcAddress: the function the module exports under `name` (cast it to its own type), or
// null with last error 127, or 6 when `module` is no module handle of ours.
ProcAddress find_module_function(ModuleHandle module, const char* name);

}  // namespace vrn::platform
