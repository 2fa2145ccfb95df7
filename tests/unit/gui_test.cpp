#include "installer/gui/gui.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Without a display SDL would fall back to its offscreen driver; the entries refuse it and
// report the failure of the window under their own message.
TEST(GuiEntryPoints, FailWithoutADisplay) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    const struct {
        vrn::Status (*entry)();
        const char* prefix;
    } cases[] = {
        {vrn_installer::gui::run_installer, "Failed to run installer: "},
        {vrn_installer::gui::run_repair, "Failed to run repair: "},
        {vrn_installer::gui::run_uninstall, "Failed to run uninstaller: "},
    };
    for (const auto& c : cases) {
        const vrn::Status st = c.entry();
        ASSERT_FALSE(st.has_value()) << c.prefix;
        EXPECT_EQ(st.error().own_message().rfind(c.prefix, 0), 0u) << st.error().full_text();
        EXPECT_GT(st.error().own_message().size(), std::string_view(c.prefix).size());
    }
}

}  // namespace
