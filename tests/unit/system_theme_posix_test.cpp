// The Linux stand-in of the system's colour scheme: the settings tool's answer, and gsettings
// with GLib's keyfile backend in a private configuration folder. Linux only: Windows reads the
// registry (its test runs the real program under Wine).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "utilities/system_theme/system_theme.h"

namespace {

TEST(SystemColorScheme, ReadsTheSettingsToolsAnswer) {
    using vrn::platform::ColorScheme;
    using vrn::platform::parse_color_scheme;
    EXPECT_EQ(parse_color_scheme("'prefer-dark'\n").value(), ColorScheme::Dark);
    EXPECT_EQ(parse_color_scheme("'prefer-light'\n").value(), ColorScheme::Light);
    EXPECT_EQ(parse_color_scheme("'default'\n").value(), ColorScheme::Unspecified);
    for (const char* other : {"", "'dark'\n", "prefer-dark\n", "'prefer-dark' extra\n"}) {
        EXPECT_FALSE(parse_color_scheme(other).has_value()) << other;
    }
}

// The stand-in reads GLib's keyfile backend in a private configuration folder, and fails
// when gsettings cannot be found.
TEST(SystemColorScheme, GsettingsWithTheKeyfileBackend) {
    const char* tmp = std::getenv("VRN_TEST_TMPDIR");
    const std::filesystem::path dir =
        std::filesystem::path(tmp ? tmp : "/tmp") / ("gsettings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "glib-2.0" / "settings");
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    const struct {
        const char* value;
        std::optional<vrn::platform::ColorScheme> want;
    } cases[] = {{"'prefer-dark'", vrn::platform::ColorScheme::Dark},
                 {"'prefer-light'", vrn::platform::ColorScheme::Light},
                 {"'default'", vrn::platform::ColorScheme::Unspecified}};
    for (const auto& c : cases) {
        std::ofstream(dir / "glib-2.0" / "settings" / "keyfile")
            << "[org/gnome/desktop/interface]\ncolor-scheme=" << c.value << "\n";
        const auto got = vrn_utilities::system_theme::read_system_color_scheme();
        ASSERT_TRUE(got.has_value()) << got.error().full_text();
        EXPECT_EQ(*got, *c.want) << c.value;
    }
    ::setenv("PATH", dir.c_str(), 1);
    EXPECT_FALSE(vrn_utilities::system_theme::read_system_color_scheme().has_value());
    ::setenv("PATH", old_path.c_str(), 1);
    ::unsetenv("GSETTINGS_BACKEND");
    std::filesystem::remove_all(dir);
}

}  // namespace
