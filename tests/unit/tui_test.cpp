/*
 * Calls the text-mode entry points while filling a table, then checks that each returned a failure
 * with its own message. The argument true selects the unattended variant, which has a different
 * text.
 */
#include "installer/tui/tui.h"

#include <gtest/gtest.h>

namespace {

TEST(TuiEntryPoints, SayTheyAreNotBuiltYet) {
    const struct {
        vrn::Status status;
        const char* message;
    } cases[] = {
        {vrn_installer::tui::run_installer(false), "The text-mode installer is not built yet"},
        {vrn_installer::tui::run_installer(true),
         "The unattended text-mode installer is not built yet"},
        {vrn_installer::tui::run_repair(), "The text-mode repair is not built yet"},
        {vrn_installer::tui::run_uninstall(), "The text-mode uninstaller is not built yet"},
    };
    for (const auto& c : cases) {
        // Stops the test at an unexpected success, before error() is read.
        ASSERT_FALSE(c.status.has_value());
        EXPECT_EQ(c.status.error().full_text(), c.message);
    }
}

}  // namespace
