// System modules and their functions as every Windows (7 and later) and the Linux stand-ins
// answer; the stand-ins' Windows 7 answers are in platform_system_modules_posix_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "platform/last_error/last_error.h"
#include "platform/system_modules/system_modules.h"

namespace {

namespace platform = vrn::platform;

// Each row needs three answers: the module loads, the named function is found, and a made-up name
// in the same module fails with the "procedure not found" code.
TEST(SystemModules, FindModulesAndFunctionsByName) {
    const std::pair<const char16_t*, const char*> exported[] = {
        {u"ws2_32.dll", "gethostname"},   {u"ole32.dll", "CoTaskMemAlloc"},
        {u"ole32.dll", "CoTaskMemFree"},  {u"ole32.dll", "CoTaskMemRealloc"},
        {u"ole32.dll", "CoInitializeEx"}, {u"ole32.dll", "CoUninitialize"},
    };
    for (const auto& [module, function] : exported) {
        platform::ModuleHandle m = platform::load_module(module);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(platform::find_loaded_module(module), m);  // loaded from now on
        EXPECT_NE(platform::find_module_function(m, function), nullptr) << function;
        // Cleared first, so the code checked below must have been set by the failing lookup.
        platform::set_last_error(0);
        EXPECT_EQ(platform::find_module_function(m, "VrnNoSuchFunction"), nullptr);
        EXPECT_EQ(platform::get_last_error(), platform::kErrorProcNotFound);
    }
    EXPECT_NE(platform::find_loaded_module(u"kernel32.dll"), nullptr);
    EXPECT_EQ(platform::load_module(u"OLE32.DLL"), platform::load_module(u"ole32.dll"));
    platform::set_last_error(0);
    // Looking for a module that is not loaded must not load it or invent a handle; the error code
    // below is read after load_module has failed too.
    EXPECT_EQ(platform::find_loaded_module(u"vrn-no-such-module.dll"), nullptr);
    EXPECT_EQ(platform::load_module(u"vrn-no-such-module.dll"), nullptr);
    EXPECT_EQ(platform::get_last_error(), platform::kErrorModNotFound);
}

TEST(SystemModules, Ole32FunctionsBehaveAsCom) {
    platform::ModuleHandle ole32 = platform::load_module(u"ole32.dll");
    using Alloc = void* (*)(std::size_t);
    using Realloc = void* (*)(void*, std::size_t);
    using Free = void (*)(void*);
    using Init = std::int32_t (*)(void*, std::uint32_t);
    using Uninit = void (*)();
    auto alloc = reinterpret_cast<Alloc>(platform::find_module_function(ole32, "CoTaskMemAlloc"));
    auto realloc =
        reinterpret_cast<Realloc>(platform::find_module_function(ole32, "CoTaskMemRealloc"));
    auto free = reinterpret_cast<Free>(platform::find_module_function(ole32, "CoTaskMemFree"));
    // A request for zero bytes still gives a valid, non-null block, which can then be grown.
    void* block = alloc(0);
    ASSERT_NE(block, nullptr);
    block = realloc(block, 100);
    ASSERT_NE(block, nullptr);
    // Resizing to zero frees the block and returns null, so block must not be freed again
    // afterwards.
    EXPECT_EQ(realloc(block, 0), nullptr);
    // Freeing null does nothing.
    free(nullptr);

    auto init = reinterpret_cast<Init>(platform::find_module_function(ole32, "CoInitializeEx"));
    auto uninit = reinterpret_cast<Uninit>(platform::find_module_function(ole32, "CoUninitialize"));
    // COM keeps its apartment per thread. A new thread starts uninitialised, and the test runner's
    // own thread is left as it was.
    std::thread([&] {
        EXPECT_EQ(init(nullptr, 2), 0);  // the single-threaded apartment
        EXPECT_EQ(init(nullptr, 2), 1);  // S_FALSE: counted
        // 0x80010106 is RPC_E_CHANGED_MODE: the thread is already in the other kind of apartment.
        // This failed call is not counted, so the two successes above need exactly two uninit
        // calls.
        EXPECT_EQ(init(nullptr, 0), static_cast<std::int32_t>(0x80010106u));
        uninit();
        uninit();
        // Returns 0 and not 1, which shows that the count really went back to zero.
        EXPECT_EQ(init(nullptr, 0), 0);  // uninitialised: any apartment again
        uninit();
    }).join();
}

}  // namespace
