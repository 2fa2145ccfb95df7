// The Linux stand-in modules answer as Windows 7 does (which functions are missing, which
// modules are absent); what every system answers is in platform_system_modules_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/last_error/last_error.h"
#include "platform/system_modules/system_modules.h"

namespace {

namespace platform = vrn::platform;

// Loads each module, then looks up one function in it. loaded_at_start set to false only skips the
// first check; it does not claim the module is absent, since an earlier row may have loaded it
// already.
TEST(SystemModules, AnswerAsWindows7) {
    struct Case {
        const char16_t* module;
        bool loaded_at_start;
        const char* function;
        bool exported;
    };
    const Case cases[] = {
        {u"kernel32.dll", true, "CopyFile2", false},
        {u"kernel32.dll", true, "GetCurrentThreadStackLimits", false},
        {u"kernelbase.dll", true, "PathCchSkipRoot", false},
        {u"kernelbase.dll", true, "PathCchStripPrefix", false},
        {u"ws2_32.dll", false, "gethostname", true},
        {u"ws2_32.dll", false, "GetHostNameW", false},
        {u"ole32.dll", false, "CoTaskMemAlloc", true},
        {u"ole32.dll", false, "CoTaskMemFree", true},
        {u"ole32.dll", false, "CoTaskMemRealloc", true},
        {u"ole32.dll", false, "CoInitializeEx", true},
        {u"ole32.dll", false, "CoUninitialize", true},
        {u"ole32.dll", false, "CoCreateFreeThreadedMarshaler", false},
        {u"ole32.dll", false, "CoIncrementMTAUsage", false},
        {u"ole32.dll", false, "RoInitialize", false},
    };
    for (const Case& c : cases) {
        if (c.loaded_at_start) {
            EXPECT_NE(platform::find_loaded_module(c.module), nullptr);
        }
        platform::ModuleHandle m = platform::load_module(c.module);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(platform::find_loaded_module(c.module), m);  // loaded from now on
        // Cleared so that the code read below comes from this lookup and not from an earlier row.
        platform::set_last_error(0);
        EXPECT_EQ(platform::find_module_function(m, c.function) != nullptr, c.exported)
            << c.function;
        // The error code is checked only after a failed lookup; a successful one promises nothing
        // about it here.
        if (!c.exported) {
            EXPECT_EQ(platform::get_last_error(), platform::kErrorProcNotFound);
        }
    }
    // Neither asking for a loaded module nor loading one may produce a handle for these names. The
    // error code is read after load_module, the last of the two calls.
    for (const char16_t* missing :
         {u"combase.dll", u"shlwapi.dll", u"api-ms-win-core-path-l1-1-0.dll",
          u"api-ms-win-core-winrt-error-l1-1-0.dll"}) {
        platform::set_last_error(0);
        EXPECT_EQ(platform::find_loaded_module(missing), nullptr);
        EXPECT_EQ(platform::load_module(missing), nullptr);
        EXPECT_EQ(platform::get_last_error(), platform::kErrorModNotFound);
    }
    // Names match without regard to case, and loading twice gives the same handle.
    EXPECT_EQ(platform::load_module(u"OLE32.DLL"), platform::load_module(u"ole32.dll"));
    // The address of a local variable is a non-null pointer that is no module. The function name
    // is one that ole32.dll does export, so the refusal must come from the handle, with an error
    // code different from that of an unknown function.
    int not_a_module = 0;
    EXPECT_EQ(platform::find_module_function(&not_a_module, "CoTaskMemAlloc"), nullptr);
    EXPECT_EQ(platform::get_last_error(), platform::kErrorInvalidHandle);
}

// Windows refuses a reserved pointer too; Wine accepts it.
TEST(SystemModules, Ole32StandInRefusesAReservedPointer) {
    using Init = std::int32_t (*)(void*, std::uint32_t);
    auto init = reinterpret_cast<Init>(
        platform::find_module_function(platform::load_module(u"ole32.dll"), "CoInitializeEx"));
    int reserved = 0;
    // 0x80070057 is E_INVALIDARG. It does not fit a positive 32-bit signed value, so the cast
    // gives the negative number that init returns.
    EXPECT_EQ(init(&reserved, 0), static_cast<std::int32_t>(0x80070057u));
}

}  // namespace
