#include <gtest/gtest.h>
#include <windows.h>

#include "platform/console/console_internal.h"

namespace {

namespace console = vrn::platform::console_internal;

// The console's code pages become UTF-8 for the program's run and go back to what the user's
// terminal had, also when the program is asked twice.
TEST(ConsoleCodePages, BecomeUtf8AndGoBack) {
    // Under the test runner the program may have no console: it gets one of its own.
    if (console::code_pages().input == 0) {
        FreeConsole();
        AllocConsole();
    }
    const console::CodePages before = console::code_pages();
    // Wine's console without a window (the test runner's) answers no code page at all.
    if (before.input == 0) GTEST_SKIP() << "this console has no code pages";
    ASSERT_NE(before.output, 65001u);
    console::use_utf8_code_pages();
    console::use_utf8_code_pages();
    EXPECT_EQ(console::code_pages().input, 65001u);
    EXPECT_EQ(console::code_pages().output, 65001u);
    console::restore_code_pages();
    EXPECT_EQ(console::code_pages().input, before.input);
    EXPECT_EQ(console::code_pages().output, before.output);
    console::restore_code_pages();
    EXPECT_EQ(console::code_pages().output, before.output);
}

}  // namespace
