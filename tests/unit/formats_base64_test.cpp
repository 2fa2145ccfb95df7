/*
 * Checks that base64_decode accepts padded standard base64 and that each refusal carries a single
 * prefixed message.
 */
#include <gtest/gtest.h>

#include "formats/kivo/base64_decode.h"

namespace {

using vrn_formats::base64::base64_decode;

TEST(Base64Decode, DecodesStandardBase64) {
    const auto bytes = base64_decode("Zm9vYg==");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "foob");
}

TEST(Base64Decode, PrefixesTheDecodersDescription) {
    // Symbols are given by byte value and offsets count from zero. "Zh==" fails because h leaves a
    // nonzero bit beyond the one decoded byte.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Zm9v!", "Failed to decode base64: Invalid symbol 33, offset 4."},
        {"Zg", "Failed to decode base64: Invalid padding"},
        {"Zm9vY", "Failed to decode base64: Invalid input length: 5"},
        {"Zh==", "Failed to decode base64: Invalid last symbol 104, offset 1."},
        {"Zm-v", "Failed to decode base64: Invalid symbol 45, offset 2."},
    };
    for (const auto& [text, message] : cases) {
        const auto bytes = base64_decode(text);
        ASSERT_FALSE(bytes) << text;
        EXPECT_EQ(bytes.error().own_message(), message);
        // Equal to own_message, so no further cause is chained.
        EXPECT_EQ(bytes.error().full_text(), message);
    }
}

}  // namespace
