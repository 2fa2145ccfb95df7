#include "installer/gui/gui.h"

#include <gtest/gtest.h>

namespace {

TEST(GuiEntryPoints, SayTheyAreNotBuiltYet) {
    const struct {
        vrn::Status status;
        const char* message;
    } cases[] = {
        {vrn_installer::gui::run_installer(), "The graphical installer is not built yet"},
        {vrn_installer::gui::run_repair(), "The graphical repair is not built yet"},
        {vrn_installer::gui::run_uninstall(), "The graphical uninstaller is not built yet"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.status.has_value());
        EXPECT_EQ(c.status.error().full_text(), c.message);
    }
}

}  // namespace
