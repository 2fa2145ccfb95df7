/*
 * Checks, with GoogleTest, functions that call through an import cell: the cell starts at a
 * resolver, which normally replaces itself with the system's function or a local fallback, so
 * later calls go straight there. The binding tests install three lookup hooks that answer from a
 * FakeSystem and log what was asked, so a test can compare the search sequence as well as the
 * result. Cells and cached module handles outlive a single test, so the fixtures reset them before
 * and after each one. A second fixture passes a null lookup and runs against the platform's own
 * modules. The remaining tests call the fallbacks directly, several of them with the fake lookup
 * still in place.
 */
#include "win7compat/win7compat.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/last_error/last_error.h"
#include "platform/local_heap/local_heap.h"
#include "platform/system_modules/system_modules.h"
#include "win7compat/win7compat_internal.h"

namespace {

namespace fs = std::filesystem;
using namespace vrn_win7compat;

// Converts unit by unit, with no real UTF-16 decoding, so it is right for ASCII text such as
// module names and test paths, but not beyond.
std::string narrow(std::u16string_view s) { return {s.begin(), s.end()}; }
// The reverse of narrow, with the same limit: each byte becomes one UTF-16 unit, so a multi-byte
// UTF-8 character would not survive.
std::u16string widen(std::string_view s) { return {s.begin(), s.end()}; }

// ---- A fake system: modules by name, each loaded or loadable, recording every query ----

struct FakeModule {
    std::string name;
    bool loaded = false;
    // Lets fake_load succeed for a module that is not loaded yet. A module with both flags false
    // is known by name but is never handed out.
    bool loadable = false;
    std::map<std::string, FARPROC> exports;
};

// The state behind the three lookup hooks. The mutex is needed because the racing test enters the
// hooks and the fake system functions from eight threads at once.
struct FakeSystem {
    std::mutex mutex;
    std::deque<FakeModule> modules;    // handles are addresses, so they must not move
    std::vector<std::string> queries;  // "loaded combase.dll", "load ole32.dll", "ole32.dll!Name"
    // Calls that reached a fake system function, counted by API name. A zero here after an API was
    // called means a fallback answered.
    std::map<std::string, int> system_calls;

    // Takes no lock itself: the hooks call it with the mutex already held, and std::mutex cannot
    // be locked twice by one thread. A test may call it directly while no other thread is running.
    FakeModule* find(const std::string& name) {
        for (FakeModule& m : modules) {
            if (m.name == name) return &m;
        }
        return nullptr;
    }
    // Counts lookups of one function in whichever module was asked. The "!" in the suffix keeps a
    // longer name with the same ending from matching, and comparing the tail keeps
    // "RoOriginateErrorW" out of the count for "RoOriginateError".
    int function_queries(const std::string& api) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const std::string& q : queries) n += q.ends_with("!" + api);
        return n;
    }
    // Returns a copy, in order, of the entries about modules. Function lookups are recognised by
    // their "!" and left out, so a search order can be compared exactly.
    std::vector<std::string> module_queries() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const std::string& q : queries) {
            if (q.find('!') == std::string::npos) out.push_back(q);
        }
        return out;
    }
};

// The hooks are plain function pointers with no context argument, so they reach the current fake
// through this pointer. It does not own the object: SetUp points it at the fixture's member and
// TearDown clears it.
FakeSystem* g_fake = nullptr;

// The handle given out is the address of the FakeModule itself, which fake_find_function casts
// back. The query is logged before the search, so misses show up in the log too.
HMODULE fake_find_loaded(PCWSTR name) {
    std::lock_guard lock(g_fake->mutex);
    g_fake->queries.push_back("loaded " + narrow(name));
    FakeModule* m = g_fake->find(narrow(name));
    return m != nullptr && m->loaded ? m : nullptr;
}

HMODULE fake_load(PCWSTR name) {
    std::lock_guard lock(g_fake->mutex);
    g_fake->queries.push_back("load " + narrow(name));
    FakeModule* m = g_fake->find(narrow(name));
    if (m == nullptr || !(m->loaded || m->loadable)) return nullptr;
    // From now on fake_find_loaded finds the module, as on a real system after a load. The second
    // pass of HelpersSearchInTheirOrder depends on this.
    m->loaded = true;
    return m;
}

FARPROC fake_find_function(HMODULE module, LPCSTR name) {
    std::lock_guard lock(g_fake->mutex);
    // The handle must be a non-null one from fake_find_loaded or fake_load, since it is used as a
    // FakeModule without a check.
    auto* m = static_cast<FakeModule*>(module);
    g_fake->queries.push_back(m->name + "!" + name);
    const auto it = m->exports.find(name);
    return it == m->exports.end() ? nullptr : it->second;
}

constexpr ModuleLookup kFakeLookup{&fake_find_loaded, &fake_load, &fake_find_function};

void record_system_call(const char* api) {
    std::lock_guard lock(g_fake->mutex);
    ++g_fake->system_calls[api];
}

// What the fake system functions return, told apart from every fallback's result.
void* const kSystemPointer = reinterpret_cast<void*>(std::uintptr_t{0x5150});
// Chooses a result by return type: a pointer becomes 0x5150, void returns nothing, and anything
// else becomes 0x515. The braces refuse a narrowing conversion, so a result type too small for
// 0x515 fails to compile instead of being cut short.
template <typename T>
T system_result() {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(kSystemPointer);
    } else if constexpr (!std::is_void_v<T>) {
        return T{0x515};
    }
}

// A "system" implementation of each API that only records its call.
#define FAKE_SYSTEM_FUNCTION(Name, Result, Params, Args, Module) \
    Result system_##Name Params {                                \
        static_cast<void>(std::forward_as_tuple Args);           \
        record_system_call(#Name);                               \
        return system_result<Result>();                          \
    }
// Defines one system_ function for each API in the list. Building a tuple of references from the
// arguments merely uses them, which avoids unused-parameter warnings; output parameters are not
// written.
VRN_WIN7COMPAT_APIS(FAKE_SYSTEM_FUNCTION)

HRESULT system_CoCreateFreeThreadedMarshaler(LPUNKNOWN, LPUNKNOWN* marshaler) {
    // Written by hand because, unlike the generated functions, it must fill its output parameter:
    // a test checks that the pointer set here arrives at the caller.
    record_system_call("CoCreateFreeThreadedMarshaler");
    *marshaler = static_cast<LPUNKNOWN>(kSystemPointer);
    return kSOk;
}

struct CoInitializeCall {
    LPVOID reserved;
    DWORD coinit;
};
// Not covered by the fake's mutex, so only tests that call from a single thread may export
// fake_co_initialize_ex. SetUp empties the list.
std::vector<CoInitializeCall> g_co_initialize_calls;
int g_co_uninitialize_calls = 0;
HRESULT fake_co_initialize_ex(LPVOID reserved, DWORD coinit) {
    g_co_initialize_calls.push_back({reserved, coinit});
    // A value unlike the fallback's own success code, so a test that sees 0x77 knows the result
    // was passed through from here.
    return 0x77;
}
void fake_co_uninitialize() { ++g_co_uninitialize_calls; }

// Erases the function's type for storage in an export table. The code that looks it up must cast
// it back to the same signature before calling.
template <typename F>
FARPROC proc(F* f) {
    return reinterpret_cast<FARPROC>(f);
}

class Win7CompatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_fake = &fake_;
        g_co_initialize_calls.clear();
        g_co_uninitialize_calls = 0;
        // Drops bindings left by an earlier test before the fake lookup goes in. Otherwise a cell
        // could keep its old target, or a cached handle could point into a FakeSystem that no
        // longer exists.
        reset_bindings_for_testing();
        set_module_lookup_for_testing(&kFakeLookup);
    }
    void TearDown() override {
        // Runs while fake_ is still alive, since the cached handles are addresses of its modules.
        // The lookup is taken out before g_fake becomes null because the hooks dereference that
        // pointer.
        reset_bindings_for_testing();
        set_module_lookup_for_testing(nullptr);
        g_fake = nullptr;
    }
    // The reference stays valid while more modules are added, because push_back on a deque does
    // not move existing elements. Clearing the deque ends its life.
    FakeModule& add(std::string name, bool loaded, bool loadable = false) {
        fake_.modules.push_back({std::move(name), loaded, loadable, {}});
        return fake_.modules.back();
    }
    FakeSystem fake_;
};

// ---- Binding: the first module found decides, with one lookup ----

struct ApiCase {
    const char* name;
    std::vector<std::string> modules;  // search order: the first is found, the others not asked
    // Reads the import cell at the time of the call, so the same case shows the resolver before
    // the first use and the bound function after it.
    FARPROC (*cell)();
    FARPROC fallback;
    FARPROC system;
    // Calls the public entry with harmless arguments and releases whatever it allocated. It has to
    // work whether the system function or the fallback answers.
    std::function<void()> call;
};

const GUID kIid{};

// Builds one ApiCase for each API in the list by joining the list with two tables keyed by name:
// how to call it, and which modules are searched for it.
std::vector<ApiCase> api_cases() {
    const std::vector<std::string> com = {"combase.dll", "ole32.dll"};
    const std::vector<std::string> winrt = {"api-ms-win-core-winrt-error-l1-1-0.dll",
                                            "combase.dll"};
    const std::vector<std::string> path = {"kernelbase.dll", "api-ms-win-core-path-l1-1-0.dll"};
    const std::vector<std::string> kernel32 = {"kernel32.dll", "kernelbase.dll"};
    std::map<std::string, std::function<void()>> calls = {
        {"CopyFile2",
         [] {
             COPYFILE2_EXTENDED_PARAMETERS p{};  // size 0: the fallback refuses at once
             CopyFile2(u"a", u"b", &p);
         }},
        {"GetCurrentThreadStackLimits",
         [] {
             ULONG_PTR low = 0, high = 0;
             GetCurrentThreadStackLimits(&low, &high);
         }},
        {"CoTaskMemAlloc",
         [] {
             void* p = CoTaskMemAlloc(8);
             // The fake system function returns a marker address that is not heap memory, so
             // freeing it would be an error. Any other result is a real block from the fallback
             // and must be released.
             if (p != kSystemPointer) vrn::platform::local_free(p);
         }},
        {"CoTaskMemFree", [] { CoTaskMemFree(nullptr); }},
        {"CoTaskMemRealloc",
         [] {
             void* p = CoTaskMemRealloc(nullptr, 8);
             if (p != kSystemPointer) vrn::platform::local_free(p);
         }},
        {"CoIncrementMTAUsage",
         [] {
             CO_MTA_USAGE_COOKIE cookie{};
             CoIncrementMTAUsage(&cookie);
         }},
        {"CoDecrementMTAUsage", [] { CoDecrementMTAUsage(nullptr); }},
        {"RoGetAgileReference",
         [] {
             IAgileReference* r = nullptr;
             RoGetAgileReference(AGILEREFERENCE_DEFAULT, kIid, nullptr, &r);
         }},
        {"RoGetActivationFactory",
         [] {
             void* f = nullptr;
             RoGetActivationFactory(nullptr, kIid, &f);
         }},
        {"RoActivateInstance",
         [] {
             IInspectable* i = nullptr;
             RoActivateInstance(nullptr, &i);
         }},
        {"RoInitialize", [] { RoInitialize(RO_INIT_MULTITHREADED); }},
        {"RoUninitialize", [] { RoUninitialize(); }},
        {"RoOriginateError", [] { RoOriginateError(0, nullptr); }},
        {"RoOriginateErrorW", [] { RoOriginateErrorW(0, 0, nullptr); }},
        {"PathCchStripPrefix",
         [] {
             // A writable buffer, because the function edits its argument in place. The length 2
             // counts the terminating null.
             char16_t buf[] = u"x";
             PathCchStripPrefix(buf, 2);
         }},
        {"PathCchSkipRoot",
         [] {
             PCWSTR end = nullptr;
             PathCchSkipRoot(u"C:\\", &end);
         }},
        {"GetHostNameW", [] { GetHostNameW(nullptr, 0); }},
    };
    // APIs missing from this table use the COM order, combase.dll and then ole32.dll.
    std::map<std::string, std::vector<std::string>> modules = {
        {"CopyFile2", kernel32},          {"GetCurrentThreadStackLimits", kernel32},
        {"RoOriginateError", winrt},      {"RoOriginateErrorW", winrt},
        {"PathCchStripPrefix", path},     {"PathCchSkipRoot", path},
        {"GetHostNameW", {"ws2_32.dll"}},
    };
    std::vector<ApiCase> out;
// Looks the call up with at(), which throws for a name without an entry. An API added to the list
// therefore fails these tests until it gets a call above, and it silently takes the COM order
// unless it is also added to the modules table.
#define API_CASE(Name, Result, Params, Args, Module)                            \
    out.push_back({#Name, modules.contains(#Name) ? modules[#Name] : com,       \
                   [] { return reinterpret_cast<FARPROC>(imp_##Name.load()); }, \
                   reinterpret_cast<FARPROC>(&fallback_##Name),                 \
                   reinterpret_cast<FARPROC>(&system_##Name), calls.at(#Name)});
    VRN_WIN7COMPAT_APIS(API_CASE)
#undef API_CASE
    return out;
}

// Every module in the search order exports the function here, so the test would notice if a later
// one were asked instead of, or as well as, the first.
TEST_F(Win7CompatTest, BindsToTheFirstModulesFunctionWithOneLookup) {
    for (const ApiCase& api : api_cases()) {
        SCOPED_TRACE(api.name);
        // One test body covers many APIs, so the fixture is cycled by hand for each. The reset
        // comes before the modules are cleared, so no cached handle outlives the module it points
        // to.
        TearDown();
        fake_.modules.clear();
        fake_.queries.clear();
        fake_.system_calls.clear();
        SetUp();
        for (const std::string& m : api.modules) add(m, true).exports[api.name] = api.system;
        api.call();
        api.call();
        EXPECT_EQ(fake_.system_calls[api.name], 2);
        EXPECT_EQ(api.cell(), api.system);
        // Two calls but a single lookup: the first call resolves and binds, and the second goes
        // through the bound cell.
        EXPECT_EQ(fake_.function_queries(api.name), 1);
        EXPECT_EQ(fake_.queries.front(), "loaded " + api.modules.front());
    }
}

// Finding a module settles the search even if it lacks the function. For a COM API, combase.dll is
// loaded without the export and ole32.dll has it, yet the fallback must be bound.
TEST_F(Win7CompatTest, BindsToTheFallbackWhenTheFirstModuleLacksIt) {
    for (const ApiCase& api : api_cases()) {
        SCOPED_TRACE(api.name);
        TearDown();
        fake_.modules.clear();
        fake_.queries.clear();
        fake_.system_calls.clear();
        SetUp();
        // Loaded but with an empty export table, so the module search stops here and the function
        // lookup fails.
        add(api.modules.front(), true);
        // Later modules of the search have it, but only the first one found is asked.
        for (std::size_t i = 1; i < api.modules.size(); ++i) {
            add(api.modules[i], true).exports[api.name] = api.system;
        }
        api.call();
        api.call();
        EXPECT_EQ(fake_.system_calls[api.name], 0);
        EXPECT_EQ(api.cell(), api.fallback);
        EXPECT_EQ(fake_.function_queries(api.name), 1);
        // The count above shows that there was one lookup; this shows that it went to the first
        // module.
        for (const std::string& q : fake_.queries) {
            if (q.ends_with(std::string("!") + api.name)) {
                EXPECT_EQ(q, api.modules.front() + "!" + api.name);
            }
        }
    }
}

// The public function and its import cell are two ways in. Whichever is used first must leave the
// binding that the other one then uses.
TEST_F(Win7CompatTest, EntryAndImportCellReachTheSameBinding) {
    add("ole32.dll", true).exports["CoTaskMemFree"] = proc(&system_CoTaskMemFree);
    // A caller that calls through the import cell reaches the resolver, which binds the cell.
    imp_CoTaskMemFree.load()(nullptr);
    EXPECT_EQ(imp_CoTaskMemFree.load(), &system_CoTaskMemFree);
    CoTaskMemFree(nullptr);
    EXPECT_EQ(fake_.system_calls["CoTaskMemFree"], 2);
    // Both calls reached the system function, but only the one through the cell had to look it up.
    EXPECT_EQ(fake_.function_queries("CoTaskMemFree"), 1);
}

// ---- The module helpers' search orders ----

struct SearchCase {
    HMODULE (*helper)();
    // Where the helper keeps its result, so the test can read it directly and knows whether a
    // second call may skip the search.
    std::atomic<HMODULE>* cache;                          // null: not cached
    std::vector<std::pair<std::string, bool>> available;  // name, loaded (else loadable)
    // The exact module queries expected on the first call, in order. A list that ends early means
    // the search stopped at a hit.
    std::vector<std::string> queries;
    std::string found;  // empty: none
};

// Two search patterns are checked. The COM search tries "loaded" and then "load" for one module
// before moving to the next. The error and path searches first ask for both modules as loaded, and
// load one only when neither is.
TEST_F(Win7CompatTest, HelpersSearchInTheirOrder) {
    const std::string combase = "combase.dll", ole32 = "ole32.dll";
    const std::string winrt = "api-ms-win-core-winrt-error-l1-1-0.dll";
    const std::string path_set = "api-ms-win-core-path-l1-1-0.dll", kernelbase = "kernelbase.dll";
    const std::vector<std::string> com_all = {"loaded " + combase, "load " + combase,
                                              "loaded " + ole32, "load " + ole32};
    // Here a loaded combase.dll wins over a set that would still have to be loaded, the opposite
    // of the COM order, where loading combase.dll comes before asking for ole32.dll.
    const std::vector<std::string> winrt_all = {"loaded " + winrt, "loaded " + combase,
                                                "load " + winrt, "load " + combase};
    // The order turns round between the two halves: kernelbase.dll is asked for first among loaded
    // modules, but the path set is loaded first.
    const std::vector<std::string> path_all = {"loaded " + kernelbase, "loaded " + path_set,
                                               "load " + path_set, "load " + kernelbase};
    // Shortened lists are prefixes of the full search. With only ole32.dll loaded, the COM search
    // misses combase.dll twice and then hits, so the first three of its four queries are expected.
    // The kernel32 helper never loads: a module that is merely loadable gives null after one
    // query.
    const SearchCase cases[] = {
        {&get_com_module,
         &s_hComMod,
         {{combase, true}, {ole32, true}},
         {"loaded " + combase},
         combase},
        {&get_com_module,
         &s_hComMod,
         {{combase, false}, {ole32, true}},
         {"loaded " + combase, "load " + combase},
         combase},
        {&get_com_module,
         &s_hComMod,
         {{ole32, true}},
         {com_all.begin(), com_all.begin() + 3},
         ole32},
        {&get_com_module, &s_hComMod, {{ole32, false}}, com_all, ole32},
        {&get_com_module, &s_hComMod, {}, com_all, ""},
        {&get_winrt_error_module,
         &s_hWinRt,
         {{winrt, true}, {combase, true}},
         {"loaded " + winrt},
         winrt},
        {&get_winrt_error_module,
         &s_hWinRt,
         {{winrt, false}, {combase, true}},
         {winrt_all.begin(), winrt_all.begin() + 2},
         combase},
        {&get_winrt_error_module,
         &s_hWinRt,
         {{winrt, false}, {combase, false}},
         {winrt_all.begin(), winrt_all.begin() + 3},
         winrt},
        {&get_winrt_error_module, &s_hWinRt, {{combase, false}}, winrt_all, combase},
        {&get_winrt_error_module, &s_hWinRt, {}, winrt_all, ""},
        {&get_sockets_module, &s_hWs2, {{"ws2_32.dll", true}}, {"loaded ws2_32.dll"}, "ws2_32.dll"},
        {&get_sockets_module,
         &s_hWs2,
         {{"ws2_32.dll", false}},
         {"loaded ws2_32.dll", "load ws2_32.dll"},
         "ws2_32.dll"},
        {&get_sockets_module, &s_hWs2, {}, {"loaded ws2_32.dll", "load ws2_32.dll"}, ""},
        {&get_path_module,
         nullptr,
         {{kernelbase, true}, {path_set, true}},
         {"loaded " + kernelbase},
         kernelbase},
        {&get_path_module,
         nullptr,
         {{path_set, true}},
         {path_all.begin(), path_all.begin() + 2},
         path_set},
        {&get_path_module,
         nullptr,
         {{path_set, false}, {kernelbase, false}},
         {path_all.begin(), path_all.begin() + 3},
         path_set},
        {&get_path_module, nullptr, {{kernelbase, false}}, path_all, kernelbase},
        {&get_path_module, nullptr, {}, path_all, ""},
        {&get_loaded_kernel32,
         nullptr,
         {{"kernel32.dll", true}},
         {"loaded kernel32.dll"},
         "kernel32.dll"},
        {&get_loaded_kernel32, nullptr, {{"kernel32.dll", false}}, {"loaded kernel32.dll"}, ""},
    };
    int index = 0;
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(index++);
        TearDown();
        fake_.modules.clear();
        fake_.queries.clear();
        SetUp();
        // A module that is not loaded is made loadable. One that should be out of reach is simply
        // left out of the case.
        for (const auto& [name, loaded] : c.available) add(name, loaded, !loaded);
        HMODULE found = c.helper();
        EXPECT_EQ(fake_.module_queries(), c.queries);
        EXPECT_EQ(found == nullptr ? "" : static_cast<FakeModule*>(found)->name, c.found);
        // Holds for a failed search as well: found is then null, and the cache must be null too.
        if (c.cache != nullptr) {
            EXPECT_EQ(c.cache->load(), found);
        }

        // Again: a cached module answers without a query; a null cache (or none) searches anew,
        // and finds a module it loaded the first time among the loaded ones.
        fake_.queries.clear();
        EXPECT_EQ(c.helper(), found);
        const auto again = fake_.module_queries();
        if (c.cache != nullptr && found != nullptr) {
            EXPECT_TRUE(again.empty());
        } else if (found != nullptr) {
            ASSERT_FALSE(again.empty());
            // The first call may have loaded the module, so the last query is now a "loaded" one.
            // For a loadable path set the second search is "loaded kernelbase.dll" and then
            // "loaded api-ms-win-core-path-l1-1-0.dll", with no load.
            EXPECT_EQ(again.back(), "loaded " + c.found);
        } else {
            // Nothing was found and nothing was loaded, so the whole failed search repeats
            // unchanged.
            EXPECT_EQ(again, c.queries);
        }
    }
}

// A missing module settles the API that asked, whose cell is now bound to its fallback, but not
// the others: the next API searches again and can find a module that has since become available.
TEST_F(Win7CompatTest, AFailedSearchLeavesTheCacheNullForTheNextApi) {
    CoTaskMemFree(nullptr);  // no COM module: the fallback
    EXPECT_EQ(s_hComMod.load(), nullptr);
    EXPECT_EQ(imp_CoTaskMemFree.load(), &fallback_CoTaskMemFree);
    // A loaded query and a load query for each of combase.dll and ole32.dll.
    EXPECT_EQ(fake_.module_queries().size(), 4u);

    // Loadable only, so the search that follows has to load it, which also shows that the earlier
    // failure was not remembered.
    add("ole32.dll", false, true).exports["CoTaskMemAlloc"] = proc(&system_CoTaskMemAlloc);
    EXPECT_EQ(CoTaskMemAlloc(4), kSystemPointer);
    ASSERT_NE(s_hComMod.load(), nullptr);
    EXPECT_EQ(static_cast<FakeModule*>(s_hComMod.load())->name, "ole32.dll");
}

// This API differs from the listed ones: while the system function is missing, its cell stays on
// the resolver, so each call looks again and can pick the function up later.
TEST_F(Win7CompatTest, FreeThreadedMarshalerLooksAgainOnEveryCall) {
    add("ole32.dll", true);
    for (int i = 1; i <= 3; ++i) {
        // Starts as a non-null marker, so the null check below proves that the failing call
        // cleared the output.
        LPUNKNOWN marshaler = static_cast<LPUNKNOWN>(kSystemPointer);
        EXPECT_EQ(CoCreateFreeThreadedMarshaler(nullptr, &marshaler), kENotImpl);
        EXPECT_EQ(marshaler, nullptr);
        EXPECT_EQ(fake_.function_queries("CoCreateFreeThreadedMarshaler"), i);
        // The cell must still hold the resolver. Binding a fallback here would stop the later call
        // from finding the export.
        EXPECT_EQ(imp_CoCreateFreeThreadedMarshaler.load(), &resolve_CoCreateFreeThreadedMarshaler);
    }
    // A null output pointer must be tolerated. This call also performs a lookup, the fourth.
    EXPECT_EQ(CoCreateFreeThreadedMarshaler(nullptr, nullptr), kENotImpl);

    // Once the COM module has it, the next call binds.
    fake_.find("ole32.dll")->exports["CoCreateFreeThreadedMarshaler"] =
        proc(&system_CoCreateFreeThreadedMarshaler);
    LPUNKNOWN marshaler = nullptr;
    EXPECT_EQ(CoCreateFreeThreadedMarshaler(nullptr, &marshaler), kSOk);
    EXPECT_EQ(CoCreateFreeThreadedMarshaler(nullptr, &marshaler), kSOk);
    EXPECT_EQ(marshaler, kSystemPointer);
    // Three lookups in the loop, one with the null output and one that succeeds make five. The
    // last call went through the bound cell and added none.
    EXPECT_EQ(fake_.function_queries("CoCreateFreeThreadedMarshaler"), 5);
}

// With no module to ask, the call still clears its output and reports "not implemented" after the
// full search of four queries.
TEST_F(Win7CompatTest, FreeThreadedMarshalerWithoutAComModule) {
    LPUNKNOWN marshaler = static_cast<LPUNKNOWN>(kSystemPointer);
    EXPECT_EQ(CoCreateFreeThreadedMarshaler(nullptr, &marshaler), kENotImpl);
    EXPECT_EQ(marshaler, nullptr);
    EXPECT_EQ(fake_.module_queries().size(), 4u);
}

// The runtime functions are not exported by the fake ole32.dll, so their fallbacks run and forward
// to CoInitializeEx and CoUninitialize. Both must come from the one module that the first search
// cached.
TEST_F(Win7CompatTest, RoInitializeAndRoUninitializeShareTheComModule) {
    FakeModule& ole32 = add("ole32.dll", false, true);
    ole32.exports["CoInitializeEx"] = proc(&fake_co_initialize_ex);
    ole32.exports["CoUninitialize"] = proc(&fake_co_uninitialize);
    EXPECT_EQ(RoInitialize(RO_INIT_SINGLETHREADED), 0x77);
    ASSERT_EQ(g_co_initialize_calls.size(), 1u);
    EXPECT_EQ(g_co_initialize_calls[0].reserved, nullptr);
    // The caller asked for a single-threaded apartment, but the fallback passes on the
    // multithreaded value whatever the request.
    EXPECT_EQ(g_co_initialize_calls[0].coinit, kCoinitMultithreaded);
    const std::size_t searches = fake_.module_queries().size();
    EXPECT_EQ(searches, 4u);  // once, for the resolver; its fallback found the cache

    RoUninitialize();
    EXPECT_EQ(g_co_uninitialize_calls, 1);
    // Resolving RoUninitialize and finding CoUninitialize both used the cached handle, so the
    // number of module queries has not grown.
    EXPECT_EQ(fake_.module_queries().size(), searches);
    EXPECT_EQ(s_hComMod.load(), &ole32);
}

TEST_F(Win7CompatTest, RoFallbacksWithoutCoInitializeEx) {
    add("ole32.dll", true);
    EXPECT_EQ(RoInitialize(RO_INIT_MULTITHREADED), kSOk);
    RoUninitialize();
    EXPECT_TRUE(g_co_initialize_calls.empty());
    TearDown();
    SetUp();
    EXPECT_EQ(RoInitialize(RO_INIT_MULTITHREADED), kSOk);  // no COM module at all
}

// Resolution takes no turns: several threads may run the resolver at once. That is allowed because
// they arrive at the same function, so it does not matter whose write to the cell comes last.
TEST_F(Win7CompatTest, EightThreadsRaceTheFirstCall) {
    add("ole32.dll", false, true).exports["CoTaskMemAlloc"] = proc(&system_CoTaskMemAlloc);
    constexpr int kThreads = 8;
    // Holds each thread until all eight have arrived, which makes overlapping first calls likely.
    // Without it the first thread could bind the cell before the others had started.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            if (CoTaskMemAlloc(16) == kSystemPointer) ++right;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(right.load(), kThreads);
    EXPECT_EQ(imp_CoTaskMemAlloc.load(), &system_CoTaskMemAlloc);
    EXPECT_GE(fake_.function_queries("CoTaskMemAlloc"), 1);
    // Each thread calls once, so it looks the function up at most once. One lookup means no
    // overlap, and eight means that every thread saw the cell unbound.
    EXPECT_LE(fake_.function_queries("CoTaskMemAlloc"), kThreads);
}

// ---- On the Linux table: Windows 7's answers, so every fallback runs ----
// (Linux only: a real system, Wine's too, exports what Windows 8 added.)

class Win7CompatOnThisSystem : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_bindings_for_testing();
        // A null lookup selects the platform's own module functions instead of hooks. TearDown
        // need not undo this, as the fake fixture also leaves the lookup null.
        set_module_lookup_for_testing(nullptr);
    }
    void TearDown() override { reset_bindings_for_testing(); }
};

// The three memory functions have to be resolved before the loop below, which skips them because
// it expects fallbacks.
TEST_F(Win7CompatOnThisSystem, CoTaskMemBindsToOle32AndTheRestFallsBack) {
    void* block = CoTaskMemAlloc(32);
    ASSERT_NE(block, nullptr);
    // Allocation, resizing and freeing must agree on one allocator. Were one of the three bound to
    // its fallback and the others not, this sequence would mix heaps.
    block = CoTaskMemRealloc(block, 64);
    ASSERT_NE(block, nullptr);
    CoTaskMemFree(block);
    HMODULE ole32 = vrn::platform::find_loaded_module(u"ole32.dll");
    ASSERT_NE(ole32, nullptr);
    EXPECT_EQ(s_hComMod.load(), ole32);
    for (const char* name : {"CoTaskMemAlloc", "CoTaskMemRealloc", "CoTaskMemFree"}) {
        EXPECT_NE(vrn::platform::find_module_function(ole32, name), nullptr) << name;
    }
    EXPECT_EQ(reinterpret_cast<FARPROC>(imp_CoTaskMemAlloc.load()),
              vrn::platform::find_module_function(ole32, "CoTaskMemAlloc"));
    EXPECT_EQ(reinterpret_cast<FARPROC>(imp_CoTaskMemFree.load()),
              vrn::platform::find_module_function(ole32, "CoTaskMemFree"));

    for (const ApiCase& api : api_cases()) {
        const std::string name = api.name;
        // These bind to ole32.dll here, as checked above, so their cells do not hold a fallback.
        if (name.starts_with("CoTaskMem")) continue;
        api.call();
        EXPECT_EQ(api.cell(), api.fallback) << name;
    }
    LPUNKNOWN marshaler = static_cast<LPUNKNOWN>(kSystemPointer);
    EXPECT_EQ(CoCreateFreeThreadedMarshaler(nullptr, &marshaler), kENotImpl);
    EXPECT_EQ(marshaler, nullptr);
}

// Runs on a thread of its own because joining an apartment is a property of the thread. The test
// runner's thread keeps its own state.
TEST_F(Win7CompatOnThisSystem, RoInitializeJoinsTheMultithreadedApartment) {
    std::thread([] {
        EXPECT_EQ(RoInitialize(RO_INIT_SINGLETHREADED), kSOk);
        HMODULE ole32 = vrn::platform::find_loaded_module(u"ole32.dll");
        ASSERT_NE(ole32, nullptr);
        const auto co_initialize_ex = reinterpret_cast<PFN_CoInitializeEx>(
            vrn::platform::find_module_function(ole32, "CoInitializeEx"));
        // The thread is in the multithreaded apartment: asking for it again only counts.
        EXPECT_EQ(co_initialize_ex(nullptr, kCoinitMultithreaded), kSFalse);
        // A failed request to change the mode adds no initialization, so it needs no matching
        // uninitialize below.
        EXPECT_EQ(co_initialize_ex(nullptr, 0x2 /* COINIT_APARTMENTTHREADED */),
                  static_cast<HRESULT>(0x80010106u) /* RPC_E_CHANGED_MODE */);
        // Two calls balance the two that counted: RoInitialize and the repeated request that
        // returned kSFalse.
        RoUninitialize();
        RoUninitialize();
    }).join();
}

// The same race against the platform's modules. Each thread also frees its block at once, so the
// first CoTaskMemFree is raced as well.
TEST_F(Win7CompatOnThisSystem, EightThreadsRaceTheFirstCall) {
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    std::atomic<int> allocated{0};
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            void* block = CoTaskMemAlloc(16);
            if (block != nullptr) ++allocated;
            CoTaskMemFree(block);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(allocated.load(), kThreads);
    HMODULE ole32 = vrn::platform::find_loaded_module(u"ole32.dll");
    EXPECT_EQ(reinterpret_cast<FARPROC>(imp_CoTaskMemAlloc.load()),
              vrn::platform::find_module_function(ole32, "CoTaskMemAlloc"));
}

// ---- Fallbacks ----

TEST(Win7CompatFallbacks, CoTaskMemReallocForms) {
    void* block = fallback_CoTaskMemRealloc(nullptr, 16);
    ASSERT_NE(block, nullptr);
    // Marks the last byte of the 16, so the check after growing to 4096 shows that the whole old
    // block was copied, not just its start.
    static_cast<char*>(block)[15] = 'x';
    block = fallback_CoTaskMemRealloc(block, 4096);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<char*>(block)[15], 'x');
    EXPECT_EQ(fallback_CoTaskMemRealloc(block, 0), nullptr);  // freed (the sanitizers watch)
    fallback_CoTaskMemFree(nullptr);
    // A request for zero bytes still gives a block, which the caller has to free like any other.
    void* other = fallback_CoTaskMemAlloc(0);
    EXPECT_NE(other, nullptr);
    fallback_CoTaskMemFree(other);
}

TEST(Win7CompatFallbacks, ComAndRuntimeFixedResults) {
    CO_MTA_USAGE_COOKIE cookie{};
    EXPECT_EQ(fallback_CoIncrementMTAUsage(&cookie), kSOk);
    // The cookie is a fixed non-null value rather than a real resource, so callers that test it
    // for null see success.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(cookie), 1u);
    EXPECT_EQ(fallback_CoIncrementMTAUsage(nullptr), kSOk);
    EXPECT_EQ(fallback_CoDecrementMTAUsage(cookie), kSOk);
    // Each output is set to a marker before the call, so finding null afterwards shows that the
    // fallback wrote it. A failing call must not leave a stale pointer behind.
    void* out = kSystemPointer;
    EXPECT_EQ(fallback_RoGetAgileReference(AGILEREFERENCE_DEFAULT, kIid, nullptr,
                                           reinterpret_cast<IAgileReference**>(&out)),
              kENotImpl);
    EXPECT_EQ(out, nullptr);
    out = kSystemPointer;
    EXPECT_EQ(fallback_RoGetActivationFactory(nullptr, kIid, &out), kRegdbEClassNotReg);
    EXPECT_EQ(out, nullptr);
    out = kSystemPointer;
    EXPECT_EQ(fallback_RoActivateInstance(nullptr, reinterpret_cast<IInspectable**>(&out)),
              kENotImpl);
    EXPECT_EQ(out, nullptr);
    // The same calls with nowhere to store a result must give the same error without writing
    // through the null pointer.
    EXPECT_EQ(fallback_RoGetAgileReference(AGILEREFERENCE_DEFAULT, kIid, nullptr, nullptr),
              kENotImpl);
    EXPECT_EQ(fallback_RoGetActivationFactory(nullptr, kIid, nullptr), kRegdbEClassNotReg);
    EXPECT_EQ(fallback_RoActivateInstance(nullptr, nullptr), kENotImpl);
    // These return a BOOL, so zero says that no error was originated.
    EXPECT_EQ(fallback_RoOriginateError(kEFail, nullptr), 0);
    EXPECT_EQ(fallback_RoOriginateErrorW(kEFail, 3, u"abc"), 0);
}

// The function edits the buffer in place, so each case checks the result code, the text left
// behind and that the rest of the buffer was not written.
TEST(Win7CompatFallbacks, PathCchStripPrefix) {
    struct Case {
        std::u16string text;
        std::size_t length;  // 0 in the table means the whole buffer, see `zero`
        bool zero;
        HRESULT result;
        std::u16string after;
    };
    // The length limits what may be read and written. The plain prefix takes 4 units, so with
    // length 8 only "C:\d" is left of the path, and with length 4 nothing is. The network prefix
    // takes 8 and leaves two backslashes; with length 5 it is not recognised, so 4 units go and
    // "U" stays.
    const Case cases[] = {
        {uR"(\\?\UNC\server\share)", 64, false, kSOk, uR"(\\server\share)"},
        {uR"(\\?\unc\server\share\dir)", 64, false, kSOk, uR"(\\server\share\dir)"},
        {uR"(\\?\C:\dir\file)", 64, false, kSOk, uR"(C:\dir\file)"},
        {uR"(C:\dir)", 64, false, kSFalse, uR"(C:\dir)"},
        {uR"(\\server\share)", 64, false, kSFalse, uR"(\\server\share)"},
        {u"//?/C:/dir", 64, false, kSFalse, u"//?/C:/dir"},
        {uR"(\\?\UNC/server)", 64, false, kSOk, u"UNC/server"},  // UNC needs a backslash
        {uR"(\\?\C:\dir)", 0, true, kEInvalidArg, uR"(\\?\C:\dir)"},
        {uR"(\\?\C:\dir)", 3, false, kSFalse, uR"(\\?\C:\dir)"},
        {uR"(\\?\C:\dir)", 4, false, kSOk, u""},
        {uR"(\\?\UNC\server)", 8, false, kSOk, uR"(\\)"},
        {uR"(\\?\C:\dir)", 8, false, kSOk, uR"(C:\d)"},
        {uR"(\\?\UNC\server)", 5, false, kSOk, u"U"},  // too short for the network form
        {uR"(\\?\C:\x)", 6, false, kSOk, u"C:"},       // no null within the length
        {uR"(\\?)", 64, false, kSFalse, uR"(\\?)"},
    };
    for (const Case& c : cases) {
        // Filled with a character that none of the cases use, so a write beyond the allowed part
        // shows up below.
        std::vector<char16_t> buf(64, u'#');
        std::copy(c.text.begin(), c.text.end(), buf.begin());
        buf[c.text.size()] = 0;
        const std::size_t length = c.zero ? 0 : c.length;
        EXPECT_EQ(fallback_PathCchStripPrefix(buf.data(), length), c.result)
            << narrow(c.text) << " " << length;
        EXPECT_EQ(std::u16string(buf.data()), c.after) << narrow(c.text) << " " << length;
        // Nothing past the given length is touched.
        for (std::size_t i = std::max(length, c.text.size() + 1); i < buf.size(); ++i) {
            // The check starts after both the given length and the original terminating null,
            // since everything before that may rightly hold text.
            ASSERT_EQ(buf[i], u'#') << narrow(c.text) << " " << i;
        }
    }
    EXPECT_EQ(fallback_PathCchStripPrefix(nullptr, 10), kEInvalidArg);
}

// Uses the fake lookup because this fallback first looks for shlwapi.dll. With no module added,
// the cases below reach the built-in parse.
class Win7CompatPathTest : public Win7CompatTest {};

TEST_F(Win7CompatPathTest, PathCchSkipRootParsesEveryRootForm) {
    struct Case {
        std::u16string path;
        std::size_t root_end;  // npos: the terminating null
        HRESULT result;
    };
    constexpr std::size_t kEnd = std::u16string::npos;
    const Case cases[] = {
        {u"C:", kEnd, kSOk},
        {u"c:dir", 2, kSOk},
        {uR"(C:\dir)", 3, kSOk},
        {u"C:/dir", 3, kSOk},
        {uR"(\dir)", 1, kSOk},
        {u"/dir", 1, kSOk},
        {uR"(\)", kEnd, kSOk},
        {uR"(\\server\share\dir)", 15, kSOk},
        {u"//server/share/dir", 15, kSOk},
        {uR"(\\server\share)", kEnd, kSOk},
        {uR"(\\server)", kEnd, kSOk},
        {uR"(\\)", kEnd, kSOk},
        {uR"(\\?\C:\dir)", 7, kSOk},
        {u"//?/C:/dir", 7, kSOk},
        {uR"(\\?\UNC\server\share\dir)", 21, kSOk},
        {uR"(\\?\unc\server\share\dir)", 21, kSOk},
        {u"//./UNC/server/share/dir", 21, kSOk},
        {uR"(\/?/UNC\srv\sh\x)", 15, kSOk},
        {uR"(\\.\UNC\server\share)", kEnd, kSOk},
        {uR"(\\?\UNC\server)", kEnd, kSOk},
        {uR"(\\.\pipe\name)", 9, kSOk},
        {uR"(dir\file)", 0, kEInvalidArg},
        {u"", 0, kEInvalidArg},
        {u"1:", 0, kEInvalidArg},
    };
    for (const Case& c : cases) {
        PCWSTR end = nullptr;
        EXPECT_EQ(fallback_PathCchSkipRoot(c.path.c_str(), &end), c.result) << narrow(c.path);
        // When the whole path is root, the end is the address of the terminating null. On failure
        // the expected index is 0, so the output points at the start of the path.
        const std::size_t expected = c.root_end == kEnd ? c.path.size() : c.root_end;
        EXPECT_EQ(end, c.path.c_str() + expected) << narrow(c.path);
    }
    // Without shlwapi every case was parsed here, after asking for it each time.
    EXPECT_EQ(fake_.module_queries().front(), "loaded shlwapi.dll");

    // With no path there is no start to point at, so this failure, unlike the ones in the table,
    // leaves the output as it was.
    PCWSTR untouched = u"x";
    EXPECT_EQ(fallback_PathCchSkipRoot(nullptr, &untouched), kEInvalidArg);
    EXPECT_EQ(narrow(untouched), "x");
    EXPECT_EQ(fallback_PathCchSkipRoot(u"C:\\", nullptr), kEInvalidArg);
}

// Claims a root of three units whatever the path. The test uses it on a relative path, which the
// built-in parse rejects, so success can only come from this answer.
PWSTR g_skip_root_answer_offset_3(PCWSTR path) { return const_cast<PWSTR>(path) + 3; }
PWSTR g_skip_root_answer_null(PCWSTR) { return nullptr; }

TEST_F(Win7CompatPathTest, PathCchSkipRootAsksShlwapiFirst) {
    FakeModule& shlwapi = add("shlwapi.dll", false, true);
    shlwapi.exports["PathSkipRootW"] = proc(&g_skip_root_answer_offset_3);
    const std::u16string path = u"relative\\path";
    PCWSTR end = nullptr;
    EXPECT_EQ(fallback_PathCchSkipRoot(path.c_str(), &end), kSOk);
    EXPECT_EQ(end, path.c_str() + 3);
    EXPECT_EQ(fake_.module_queries(),
              (std::vector<std::string>{"loaded shlwapi.dll", "load shlwapi.dll"}));

    // A null answer falls back to the parse here.
    shlwapi.exports["PathSkipRootW"] = proc(&g_skip_root_answer_null);
    // The new export is used at once because the fallback looks PathSkipRootW up on each call. The
    // relative path now reaches the parse and is refused.
    EXPECT_EQ(fallback_PathCchSkipRoot(path.c_str(), &end), kEInvalidArg);
    EXPECT_EQ(end, path.c_str());
    const std::u16string drive = u"C:\\dir";
    EXPECT_EQ(fallback_PathCchSkipRoot(drive.c_str(), &end), kSOk);
    EXPECT_EQ(end, drive.c_str() + 3);
}

// ---- CopyFile2 over the CopyFileExW stand-in ----

class Win7CompatCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The environment variable lets a test run choose where its files go; otherwise the
        // system's temporary folder is used.
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
               ("win7compat-copy-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder name holds the process id and the test name, which keeps parallel runs apart.
        // Ids are reused, so leftovers from an older run are removed first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::u16string path(const std::string& name) const { return widen((dir_ / name).string()); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, so callers that care about the
    // difference check exists() first.
    std::string read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool exists(const std::string& name) const { return fs::exists(dir_ / name); }
    fs::path dir_;
};

// Never expected to run: the copy is refused as soon as a progress routine is present, and this
// only supplies a non-null one.
COPYFILE2_MESSAGE_ACTION progress(const COPYFILE2_MESSAGE*, PVOID) {
    return COPYFILE2_PROGRESS_CONTINUE;
}

TEST_F(Win7CompatCopyTest, CopyFile2Cases) {
    write("src", "source bytes");
    write("existing", "old");
    // Stays zero: a cancel flag that is supplied but not set must let the copy go through.
    BOOL not_cancelled = 0;
    struct Case {
        const char* what;
        std::string target;
        std::optional<COPYFILE2_EXTENDED_PARAMETERS> parameters;
        std::string source;
        HRESULT result;
        std::string target_after;  // empty: no target
    };
    // The cases run in order and share the folder. "t5" is created by the first fail-if-exists
    // case so that the second finds it there. A block is accepted only with size 32, so 24 and 40
    // are refused and "t2" is never created.
    const Case cases[] = {
        {"no block", "t1", std::nullopt, "src", kSOk, "source bytes"},
        {"no block, overwrites", "existing", std::nullopt, "src", kSOk, "source bytes"},
        {"block size 24", "t2", COPYFILE2_EXTENDED_PARAMETERS{24, 0, nullptr, nullptr, nullptr},
         "src", kEInvalidArg, ""},
        {"block size 40", "t2", COPYFILE2_EXTENDED_PARAMETERS{40, 0, nullptr, nullptr, nullptr},
         "src", kEInvalidArg, ""},
        {"progress routine", "t3",
         COPYFILE2_EXTENDED_PARAMETERS{32, 0, nullptr, &progress, nullptr}, "src",
         static_cast<HRESULT>(0x80070032u), ""},
        {"block, flags 0", "t4",
         COPYFILE2_EXTENDED_PARAMETERS{32, 0, &not_cancelled, nullptr, nullptr}, "src", kSOk,
         "source bytes"},
        {"fail if exists, new target", "t5",
         COPYFILE2_EXTENDED_PARAMETERS{32, kCopyFileFailIfExists, nullptr, nullptr, nullptr}, "src",
         kSOk, "source bytes"},
        {"fail if exists", "t5",
         COPYFILE2_EXTENDED_PARAMETERS{32, kCopyFileFailIfExists, nullptr, nullptr, nullptr}, "src",
         static_cast<HRESULT>(0x80070050u), "source bytes"},
        {"missing source", "t6", std::nullopt, "missing", static_cast<HRESULT>(0x80070002u), ""},
        {"missing source folder", "t6", std::nullopt, "nowhere/missing",
         static_cast<HRESULT>(0x80070003u), ""},
    };
    for (const Case& c : cases) {
        // The fallback takes a pointer to a modifiable block, while the case is const, so it gets
        // a copy. A case without parameters passes null.
        std::optional<COPYFILE2_EXTENDED_PARAMETERS> p = c.parameters;
        const HRESULT hr =
            fallback_CopyFile2(path(c.source).c_str(), path(c.target).c_str(), p ? &*p : nullptr);
        EXPECT_EQ(hr, c.result) << c.what;
        // A missing target reads as an empty string, which is how the table states that a refused
        // copy left no file.
        EXPECT_EQ(exists(c.target) ? read(c.target) : "", c.target_after) << c.what;
    }
    EXPECT_EQ(read("src"), "source bytes");
}

// Linux only: Wine's CopyFileExW does not look at a cancel flag set before the copy starts
// (Windows' does, and so does the stand-in).
TEST_F(Win7CompatCopyTest, PresetCancelFlagStopsTheCopy) {
    write("src", "source bytes");
    BOOL cancelled = 1;
    COPYFILE2_EXTENDED_PARAMETERS p{32, 0, &cancelled, nullptr, nullptr};
    EXPECT_EQ(fallback_CopyFile2(path("src").c_str(), path("t7").c_str(), &p),
              static_cast<HRESULT>(0x800704D3u));
    // A cancelled copy must not leave an empty or partial target behind.
    EXPECT_FALSE(exists("t7"));
}

TEST(Win7CompatFallbacks, CopyFailureWithoutAnErrorIsNoSuccess) {
    // Error 0 means that the failed copy left no reason. Converted like the others it would read
    // as success, so a general failure is returned instead.
    EXPECT_EQ(hresult_of_copy_failure(0), kEFail);
    EXPECT_EQ(hresult_of_copy_failure(5), static_cast<HRESULT>(0x80070005u));
    // Only the low 16 bits of an error fit: 0x12345 keeps 0x2345, which is joined to 0x80070000.
    EXPECT_EQ(hresult_of_copy_failure(0x12345), static_cast<HRESULT>(0x80072345u));
    // An error that already reads as an HRESULT stays as it is.
    EXPECT_EQ(hresult_of_copy_failure(0x80070005u), static_cast<HRESULT>(0x80070005u));
}

// ---- Stack limits ----

void expect_local_within_limits(const char* where) {
    // The address of a local is by nature inside the running thread's stack, so it serves as a
    // known point between the two limits.
    int local = 0;
    ULONG_PTR low = 0, high = 0;
    fallback_GetCurrentThreadStackLimits(&low, &high);
    const auto address = reinterpret_cast<ULONG_PTR>(&local);
    EXPECT_LT(low, address) << where;
    EXPECT_GT(high, address) << where;
    ULONG_PTR only_high = 0;
    // Either output may be null, and the other must still be filled with the same value as before.
    fallback_GetCurrentThreadStackLimits(nullptr, &only_high);
    EXPECT_EQ(only_high, high) << where;
    fallback_GetCurrentThreadStackLimits(nullptr, nullptr);
}

TEST(Win7CompatFallbacks, StackLimitsHoldALocalOnTheMainThread) {
    expect_local_within_limits("main thread");
}

// A second thread shows that the limits belong to the calling thread and are not those of the
// process's first stack.
TEST(Win7CompatFallbacks, StackLimitsHoldALocalOnASmallStackThread) {
    constexpr std::size_t kStack = 256 * 1024;
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kStack), 0);
    // Lives on this thread's stack and is filled by the new one. It is read only after
    // pthread_join, which makes the writes visible and the thread's work complete.
    struct Result {
        ULONG_PTR low = 0, high = 0, local = 0;
    } result;
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* arg) -> void* {
                      auto* r = static_cast<Result*>(arg);
                      int local = 0;
                      // Taken inside the new thread, before the limits are asked for, so both
                      // describe the same stack.
                      r->local = reinterpret_cast<ULONG_PTR>(&local);
                      fallback_GetCurrentThreadStackLimits(&r->low, &r->high);
                      return nullptr;
                  },
                  &result),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_LT(result.low, result.local);
    EXPECT_GT(result.high, result.local);
    // The thread's own stack: apart from this thread's, and small (the sanitizers enlarge
    // thread stacks, so not exactly 256 KiB; on Windows the size asked for is committed within
    // the program's default reservation of 2 MiB).
    int local = 0;
    const auto here = reinterpret_cast<ULONG_PTR>(&local);
    // The high limit is the first address past the stack, so an address equal to it counts as
    // outside.
    EXPECT_TRUE(here < result.low || here >= result.high);
    // 2 shifted left by 20 is 2097152 bytes, eight times the 256 KiB asked for.
    EXPECT_LE(result.high - result.low, std::size_t{2} << 20);
}

// ---- GetHostNameW ----

std::string hostname_command() {
    FILE* p = ::popen("hostname", "r");
    if (p == nullptr) return {};
    char buf[512] = {};
    // Reads at most 511 bytes. The name is then built from the count read, and the trailing
    // newline is stripped so that it can be compared.
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    ::pclose(p);
    std::string name(buf, n);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

TEST_F(Win7CompatOnThisSystem, GetHostNameWGivesTheHostName) {
    const std::string expected = hostname_command();
    ASSERT_FALSE(expected.empty());
    char16_t name[256];
    EXPECT_EQ(GetHostNameW(name, 256), 0);
    EXPECT_EQ(narrow(name), expected);
    EXPECT_EQ(imp_GetHostNameW.load(), &fallback_GetHostNameW);

    // The length given equals that of the name, one short of what is needed with the terminating
    // null.
    EXPECT_EQ(GetHostNameW(name, static_cast<int>(expected.size())),
              kSocketError);  // no room for the null
    // Cleared before each failing call, so the code read afterwards must have been set by that
    // call and not by the one before.
    vrn::platform::set_last_error(0);
    EXPECT_EQ(GetHostNameW(name, 0), kSocketError);
    EXPECT_EQ(vrn::platform::get_last_error(), kWsaeFault);
    vrn::platform::set_last_error(0);
    EXPECT_EQ(GetHostNameW(nullptr, 256), kSocketError);
    EXPECT_EQ(vrn::platform::get_last_error(), kWsaeFault);
    vrn::platform::set_last_error(0);
    // The length is a signed int. A negative one must be refused before it can be turned into a
    // huge unsigned size.
    EXPECT_EQ(GetHostNameW(name, -5), kSocketError);
    EXPECT_EQ(vrn::platform::get_last_error(), kWsaeFault);
}

// Reports success but writes no terminating null, which leaves ending the name to the caller.
int fill_whole_buffer(char* name, int length) {
    std::fill(name, name + length, 'a');
    return 0;
}
int fail_with_11004(char*, int) { return 11004; }

TEST_F(Win7CompatTest, GetHostNameWTerminatesAFullBuffer) {
    add("ws2_32.dll", true).exports["gethostname"] = proc(&fill_whole_buffer);
    char16_t name[300];
    EXPECT_EQ(fallback_GetHostNameW(name, 300), 0);
    // The text stops at 255 characters although the caller's buffer holds 300, so the fallback
    // must bound and terminate the name itself rather than trust the function to do so.
    EXPECT_EQ(std::u16string(name), std::u16string(255, u'a'));
}

TEST_F(Win7CompatTest, GetHostNameWWithoutSocketsOrFunction) {
    // A recognisable value: it must still be there after both failures, which return the socket
    // error without touching the last error.
    vrn::platform::set_last_error(1234);
    char16_t name[16];
    EXPECT_EQ(fallback_GetHostNameW(name, 16), kSocketError);
    EXPECT_EQ(vrn::platform::get_last_error(), 1234u);
    // The module is there now but has no gethostname, and the outcome must be the same as without
    // the module. The earlier failed search left nothing cached, so this one is found.
    FakeModule& ws2 = add("ws2_32.dll", true);
    EXPECT_EQ(fallback_GetHostNameW(name, 16), kSocketError);
    EXPECT_EQ(vrn::platform::get_last_error(), 1234u);
    ws2.exports["gethostname"] = proc(&fail_with_11004);
    // An error from gethostname itself is returned unchanged, not replaced by kSocketError.
    EXPECT_EQ(fallback_GetHostNameW(name, 16), 11004);
}

}  // namespace
