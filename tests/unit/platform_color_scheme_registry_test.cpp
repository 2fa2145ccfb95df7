// The apps' theme value in the user's personalisation settings (the Windows build): every form
// it can take read as the system's colour scheme. The test restores the value it found.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/color_scheme/color_scheme.h"
#include "platform/color_scheme/color_scheme_internal.h"

namespace {

namespace platform = vrn::platform;
using platform::ColorScheme;
using platform::color_scheme_internal::StoredThemeValue;

// The type codes that the Windows registry itself stores with a value, so they are fixed numbers
// and not free to change.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegQword = 11;

// Gives the four bytes of a registry DWORD, lowest byte first: dword(2) holds 02 00 00 00.
StoredThemeValue dword(std::uint32_t v) {
    return {kRegDword,
            {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}};
}

class RestoresTheThemeValue : public ::testing::Test {
  protected:
    void SetUp() override {
        auto value = platform::color_scheme_internal::read_stored_theme_value();
        ASSERT_TRUE(value) << value.error().full_text();
        saved_ = *value;
    }
    void TearDown() override {
        EXPECT_TRUE(platform::color_scheme_internal::write_stored_theme_value(saved_));
    }

  private:
    // Empty when the value did not exist. Writing an empty optional leaves the value missing, so
    // TearDown can bring back that state too.
    std::optional<StoredThemeValue> saved_;
};

// Dark needs both the type DWORD and the number 0. Zero bytes stored as binary or QWORD, the text
// "0", any other number in the table and a missing value all read as Light.
TEST_F(RestoresTheThemeValue, EveryFormOfTheValue) {
    const struct {
        const char* what;
        std::optional<StoredThemeValue> stored;
        ColorScheme expected;
    } cases[] = {
        {"missing", std::nullopt, ColorScheme::Light},
        {"DWORD 0", dword(0), ColorScheme::Dark},
        {"DWORD 1", dword(1), ColorScheme::Light},
        {"DWORD 2", dword(2), ColorScheme::Light},
        {"DWORD 0xFFFFFFFF", dword(0xFFFFFFFFu), ColorScheme::Light},
        {"text \"0\"", StoredThemeValue{kRegSz, {'0', 0, 0, 0}}, ColorScheme::Light},
        {"four zero bytes of binary", StoredThemeValue{kRegBinary, {0, 0, 0, 0}},
         ColorScheme::Light},
        {"QWORD 0", StoredThemeValue{kRegQword, std::vector<std::uint8_t>(8, 0)},
         ColorScheme::Light},
        {"empty binary", StoredThemeValue{kRegBinary, {}}, ColorScheme::Light},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(platform::color_scheme_internal::write_stored_theme_value(c.stored));
        // Reading back shows that the write took effect before the scheme is judged. Most cases
        // expect Light, so a value left over from an earlier round could otherwise pass unseen.
        // Only presence is compared here, not type or bytes.
        auto stored = platform::color_scheme_internal::read_stored_theme_value();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->has_value(), c.stored.has_value());
        auto scheme = platform::read_system_color_scheme();
        ASSERT_TRUE(scheme) << scheme.error().full_text();
        EXPECT_EQ(*scheme, c.expected);
    }
}

}  // namespace
