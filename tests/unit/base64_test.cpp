/*
 * Checks the encoder and the strict decoder against fixed pairs, a round trip of all 256 byte
 * values and the exact error text for malformed input.
 */
#include "base64/base64.h"

#include <gtest/gtest.h>

namespace {

// Lengths 0 to 6 cover each remainder modulo 3. "f" is 0x66: its bits split into 25 (Z) and 32
// (g), and two padding signs fill the group.
TEST(Base64, EncodesRfc4648Vectors) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, text] : cases) {
        EXPECT_EQ(vrn_base64::encode(plain), text);
        auto decoded = vrn_base64::decode(text);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    auto decoded = vrn_base64::decode(vrn_base64::encode(all));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, all);
}

// Messages give the symbol's decimal character code and its offset from zero. Five symbols leave
// one over, whose 6 bits cannot make a byte. In "Zh==" the h stands for 33, so unused low bits are
// set and the text is not canonical.
TEST(Base64, RefusesMalformedText) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Zm9v!", "Invalid symbol 33, offset 4."},
        {"Zm 9v", "Invalid symbol 32, offset 2."},
        {"Zm9v\n", "Invalid symbol 10, offset 4."},
        {"Zg=a", "Invalid symbol 61, offset 2."},
        {"Zm9vY", "Invalid input length: 5"},
        {"Zm9vY===", "Invalid input length: 8"},
        {"Zg", "Invalid padding"},
        {"Zg=", "Invalid padding"},
        {"Zm8", "Invalid padding"},
        {"Zm8==", "Invalid padding"},
        {"Zm9v====", "Invalid padding"},
        {"Zh==", "Invalid last symbol 104, offset 1."},
        {"Zm9=", "Invalid last symbol 57, offset 2."},
        {"Zm-v", "Invalid symbol 45, offset 2."},
    };
    for (const auto& [text, message] : cases) {
        auto decoded = vrn_base64::decode(text);
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error().full_text(), message) << text;
    }
}

}  // namespace
