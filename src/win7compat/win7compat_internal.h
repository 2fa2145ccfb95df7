// The layer's inside: the call cells, resolvers and fallbacks of each API, the module helpers
// with their caches, and the seam through which every module and function lookup goes. For
// the layer's own sources and its tests; callers use win7compat.h.
#pragma once

#include <atomic>
#include <cstdint>

#include "win7compat/win7compat.h"

extern "C" {
typedef void* HMODULE;
typedef void (*FARPROC)();  // cast to the function's own type before calling
typedef const char* LPCSTR;
}

namespace vrn_win7compat {

// The three lookups every binding is made of. The system's on Windows are GetModuleHandleW,
// LoadLibraryW and GetProcAddress; tests put in tables of their own.
struct ModuleLookup {
    HMODULE (*find_loaded)(PCWSTR name);  // an already loaded module; loads nothing
    HMODULE (*load)(PCWSTR name);         // loads the module when needed
    FARPROC (*find_function)(HMODULE module, LPCSTR name);
};

const ModuleLookup& system_module_lookup();
// The lookups in use: the system's unless a test set others.
const ModuleLookup& module_lookup();

// Test hooks. set_module_lookup_for_testing(nullptr) restores the system's lookups;
// reset_bindings_for_testing puts every cell back to its resolver and empties the caches.
void set_module_lookup_for_testing(const ModuleLookup* lookup);
void reset_bindings_for_testing();

// Module caches: null until a lookup finds the module; every attempt stores its result, so a
// failed search leaves them null and the next call searches again. Loaded modules are never
// released.
extern std::atomic<HMODULE> s_hComMod;
extern std::atomic<HMODULE> s_hWinRt;
extern std::atomic<HMODULE> s_hWs2;

// "combase.dll" loaded, loading it, "ole32.dll" loaded, loading it.
HMODULE get_com_module();
// "api-ms-win-core-winrt-error-l1-1-0.dll" loaded, "combase.dll" loaded, loading the first,
// loading the second.
HMODULE get_winrt_error_module();
// "ws2_32.dll" loaded, loading it.
HMODULE get_sockets_module();
// Not cached: "kernelbase.dll" loaded, "api-ms-win-core-path-l1-1-0.dll" loaded, loading it,
// loading "kernelbase.dll".
HMODULE get_path_module();
// Not cached: "kernel32.dll" when it is loaded; never loads it.
HMODULE get_loaded_kernel32();

// The APIs that have a fallback: name, result, parameters, arguments, the module helper that
// finds the module that holds them.
#define VRN_WIN7COMPAT_APIS(X)                                                                \
    X(CopyFile2, HRESULT,                                                                     \
      (PCWSTR existing, PCWSTR target, COPYFILE2_EXTENDED_PARAMETERS * parameters),           \
      (existing, target, parameters), get_loaded_kernel32)                                    \
    X(GetCurrentThreadStackLimits, void, (PULONG_PTR low, PULONG_PTR high), (low, high),      \
      get_loaded_kernel32)                                                                    \
    X(CoTaskMemAlloc, LPVOID, (SIZE_T size), (size), get_com_module)                          \
    X(CoTaskMemFree, void, (LPVOID block), (block), get_com_module)                           \
    X(CoTaskMemRealloc, LPVOID, (LPVOID block, SIZE_T size), (block, size), get_com_module)   \
    X(CoIncrementMTAUsage, HRESULT, (CO_MTA_USAGE_COOKIE * cookie), (cookie), get_com_module) \
    X(CoDecrementMTAUsage, HRESULT, (CO_MTA_USAGE_COOKIE cookie), (cookie), get_com_module)   \
    X(RoGetAgileReference, HRESULT,                                                           \
      (AgileReferenceOptions options, REFIID riid, IUnknown * unknown,                        \
       IAgileReference * *reference),                                                         \
      (options, riid, unknown, reference), get_com_module)                                    \
    X(RoGetActivationFactory, HRESULT, (HSTRING class_id, REFIID iid, void** factory),        \
      (class_id, iid, factory), get_com_module)                                               \
    X(RoActivateInstance, HRESULT, (HSTRING class_id, IInspectable * *instance),              \
      (class_id, instance), get_com_module)                                                   \
    X(RoInitialize, HRESULT, (RO_INIT_TYPE type), (type), get_com_module)                     \
    X(RoUninitialize, void, (), (), get_com_module)                                           \
    X(RoOriginateError, BOOL, (HRESULT error, HSTRING message), (error, message),             \
      get_winrt_error_module)                                                                 \
    X(RoOriginateErrorW, BOOL, (HRESULT error, UINT length, PCWSTR message),                  \
      (error, length, message), get_winrt_error_module)                                       \
    X(PathCchStripPrefix, HRESULT, (PWSTR path, std::size_t length), (path, length),          \
      get_path_module)                                                                        \
    X(PathCchSkipRoot, HRESULT, (PCWSTR path, PCWSTR * root_end), (path, root_end),           \
      get_path_module)                                                                        \
    X(GetHostNameW, int, (PWSTR name, int length), (name, length), get_sockets_module)

// For each API: its function type, its call cell under the import name `__imp_<Api>` (starts
// out holding the resolver), the resolver and the fallback, all with the API's parameters.
#define VRN_WIN7COMPAT_DECLARE(Name, Result, Params, Args, Module)     \
    using PFN_##Name = Result(*) Params;                               \
    extern std::atomic<PFN_##Name> imp_##Name __asm__("__imp_" #Name); \
    Result resolve_##Name Params;                                      \
    Result fallback_##Name Params;
VRN_WIN7COMPAT_APIS(VRN_WIN7COMPAT_DECLARE)

// The one API without a fallback: its resolver binds only when the COM module has it.
using PFN_CoCreateFreeThreadedMarshaler = HRESULT (*)(LPUNKNOWN outer, LPUNKNOWN* marshaler);
extern std::atomic<PFN_CoCreateFreeThreadedMarshaler> imp_CoCreateFreeThreadedMarshaler __asm__(
    "__imp_CoCreateFreeThreadedMarshaler");
HRESULT resolve_CoCreateFreeThreadedMarshaler(LPUNKNOWN outer, LPUNKNOWN* marshaler);

// What a failed copy of fallback_CopyFile2 returns for the thread's last error: its HRESULT
// form, or E_FAIL when the error is 0 (whose HRESULT form would read as success).
HRESULT hresult_of_copy_failure(DWORD last_error);

// The functions the fallbacks look up in the modules they find.
using PFN_CoInitializeEx = HRESULT (*)(LPVOID reserved, DWORD coinit);
using PFN_CoUninitialize = void (*)();
using PFN_PathSkipRootW = PWSTR (*)(PCWSTR path);
using PFN_gethostname = int (*)(char* name, int length);

}  // namespace vrn_win7compat
