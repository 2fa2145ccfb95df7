// Call cells, entries, resolvers and module helpers. A cell is a std::atomic function pointer,
// stored with release and read with acquire: the indivisible pointer-sized store and read the
// lock-free binding needs. Two threads may resolve one API at once; both find the same function
// and store the same value.
#include <initializer_list>

#include "platform/system_modules/system_modules.h"
#include "win7compat/win7compat_internal.h"

namespace vrn_win7compat {
namespace {

constinit std::atomic<const ModuleLookup*> g_lookup{nullptr};

struct SearchStep {
    bool load;  // load the module by name, or only find it when already loaded
    PCWSTR name;
};

// The first module the steps find. With a cache, a cached module answers at once, and every
// step's result (null included) is stored in it.
HMODULE search_modules(std::atomic<HMODULE>* cache, std::initializer_list<SearchStep> steps) {
    if (cache != nullptr) {
        if (HMODULE cached = cache->load(std::memory_order_acquire)) return cached;
    }
    const ModuleLookup& lookup = module_lookup();
    for (const SearchStep& step : steps) {
        HMODULE found = step.load ? lookup.load(step.name) : lookup.find_loaded(step.name);
        if (cache != nullptr) cache->store(found, std::memory_order_release);
        if (found != nullptr) return found;
    }
    return nullptr;
}

// The function `name` of the first module found, else the fallback. Only that one module is
// asked.
template <typename Fn>
Fn bind_function(HMODULE module, LPCSTR name, Fn fallback) {
    if (module == nullptr) return fallback;
    FARPROC found = module_lookup().find_function(module, name);
    return found != nullptr ? reinterpret_cast<Fn>(found) : fallback;
}

constexpr ModuleLookup kSystemLookup{&vrn::platform::find_loaded_module,
                                     &vrn::platform::load_module,
                                     &vrn::platform::find_module_function};

}  // namespace

const ModuleLookup& system_module_lookup() { return kSystemLookup; }

const ModuleLookup& module_lookup() {
    const ModuleLookup* lookup = g_lookup.load(std::memory_order_acquire);
    return lookup != nullptr ? *lookup : kSystemLookup;
}

constinit std::atomic<HMODULE> s_hComMod{nullptr};
constinit std::atomic<HMODULE> s_hWinRt{nullptr};
constinit std::atomic<HMODULE> s_hWs2{nullptr};

HMODULE get_com_module() {
    return search_modules(&s_hComMod, {{false, u"combase.dll"},
                                       {true, u"combase.dll"},
                                       {false, u"ole32.dll"},
                                       {true, u"ole32.dll"}});
}

HMODULE get_winrt_error_module() {
    return search_modules(&s_hWinRt, {{false, u"api-ms-win-core-winrt-error-l1-1-0.dll"},
                                      {false, u"combase.dll"},
                                      {true, u"api-ms-win-core-winrt-error-l1-1-0.dll"},
                                      {true, u"combase.dll"}});
}

HMODULE get_sockets_module() {
    return search_modules(&s_hWs2, {{false, u"ws2_32.dll"}, {true, u"ws2_32.dll"}});
}

HMODULE get_path_module() {
    return search_modules(nullptr, {{false, u"kernelbase.dll"},
                                    {false, u"api-ms-win-core-path-l1-1-0.dll"},
                                    {true, u"api-ms-win-core-path-l1-1-0.dll"},
                                    {true, u"kernelbase.dll"}});
}

HMODULE get_loaded_kernel32() { return search_modules(nullptr, {{false, u"kernel32.dll"}}); }

// Each resolver binds its cell once and continues into the bound function with the caller's
// arguments.
#define VRN_WIN7COMPAT_DEFINE(Name, Result, Params, Args, Module)                              \
    constinit std::atomic<PFN_##Name> imp_##Name{&resolve_##Name};                             \
    Result resolve_##Name Params {                                                             \
        const PFN_##Name bound = bind_function<PFN_##Name>(Module(), #Name, &fallback_##Name); \
        imp_##Name.store(bound, std::memory_order_release);                                    \
        return bound Args;                                                                     \
    }
VRN_WIN7COMPAT_APIS(VRN_WIN7COMPAT_DEFINE)

constinit std::atomic<PFN_CoCreateFreeThreadedMarshaler> imp_CoCreateFreeThreadedMarshaler{
    &resolve_CoCreateFreeThreadedMarshaler};

// Binds only when the COM module has the function; otherwise the cell keeps the resolver, so
// every later call looks again.
HRESULT resolve_CoCreateFreeThreadedMarshaler(LPUNKNOWN outer, LPUNKNOWN* marshaler) {
    HMODULE com = get_com_module();
    FARPROC found = com != nullptr
                        ? module_lookup().find_function(com, "CoCreateFreeThreadedMarshaler")
                        : nullptr;
    if (found == nullptr) {
        if (marshaler != nullptr) *marshaler = nullptr;
        return kENotImpl;
    }
    const auto bound = reinterpret_cast<PFN_CoCreateFreeThreadedMarshaler>(found);
    imp_CoCreateFreeThreadedMarshaler.store(bound, std::memory_order_release);
    return bound(outer, marshaler);
}

void set_module_lookup_for_testing(const ModuleLookup* lookup) {
    g_lookup.store(lookup, std::memory_order_release);
}

void reset_bindings_for_testing() {
#define VRN_WIN7COMPAT_RESET(Name, Result, Params, Args, Module) \
    imp_##Name.store(&resolve_##Name, std::memory_order_release);
    VRN_WIN7COMPAT_APIS(VRN_WIN7COMPAT_RESET)
#undef VRN_WIN7COMPAT_RESET
    imp_CoCreateFreeThreadedMarshaler.store(&resolve_CoCreateFreeThreadedMarshaler,
                                            std::memory_order_release);
    s_hComMod.store(nullptr, std::memory_order_release);
    s_hWinRt.store(nullptr, std::memory_order_release);
    s_hWs2.store(nullptr, std::memory_order_release);
}

}  // namespace vrn_win7compat

// The entries under the API names: a jump through the cell with the arguments unchanged.
#define VRN_WIN7COMPAT_ENTRY(Name, Result, Params, Args, Module)                \
    extern "C" Result Name Params {                                             \
        return vrn_win7compat::imp_##Name.load(std::memory_order_acquire) Args; \
    }
VRN_WIN7COMPAT_APIS(VRN_WIN7COMPAT_ENTRY)

extern "C" HRESULT CoCreateFreeThreadedMarshaler(LPUNKNOWN punkOuter, LPUNKNOWN* ppunkMarshal) {
    return vrn_win7compat::imp_CoCreateFreeThreadedMarshaler.load(std::memory_order_acquire)(
        punkOuter, ppunkMarshal);
}
