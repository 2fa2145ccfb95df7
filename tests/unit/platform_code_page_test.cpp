#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "platform/code_page/code_page.h"
#include "platform/last_error/last_error.h"

namespace {

namespace platform = vrn::platform;
using platform::kCpAcp;

// Passes the byte count instead of -1, so no terminator is counted. The text must not be empty,
// because a length of 0 is refused.
std::u16string convert(const std::string& text) {
    const int needed = platform::multi_byte_to_wide_char(kCpAcp, 0, text.data(),
                                                         static_cast<int>(text.size()), nullptr, 0);
    std::u16string out(static_cast<std::size_t>(needed), u'\0');
    EXPECT_EQ(platform::multi_byte_to_wide_char(kCpAcp, 0, text.data(),
                                                static_cast<int>(text.size()), out.data(), needed),
              needed);
    return out;
}

TEST(CodePage, ConvertsUtf8AndReplacesEachInvalidPart) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"host-01", u"host-01"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE4\xB8\xAD", u"\u4E2D"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC0\x80", u"\uFFFD\uFFFD"},  // overlong: each byte
        {"\xF0\x9F\x98", u"\uFFFD"},    // a cut sequence: one replacement
    };
    for (const auto& [text, wide] : cases) EXPECT_EQ(convert(text), wide);
}

// One replacement for each maximal part of an ill-formed sequence, as Windows counts them
// (Wine counts some of them otherwise).
TEST(CodePage, StandInReplacesEachMaximalPart) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate is no character
        {"\xF0\x9F"
         "A",
         u"\uFFFDA"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& [text, wide] : cases) EXPECT_EQ(convert(text), wide);
}

TEST(CodePage, NullTerminatedInputCountsTheNull) {
    // The filler is not null, so the string read back ends after three units only if the call
    // wrote the terminator.
    char16_t out[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    EXPECT_EQ(platform::multi_byte_to_wide_char(kCpAcp, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(platform::multi_byte_to_wide_char(kCpAcp, 0, "abc", -1, out, 8), 4);
    EXPECT_EQ(std::u16string(out), u"abc");
}

TEST(CodePage, Failures) {
    char16_t out[3] = {u'#', u'#', u'#'};
    struct Case {
        std::uint32_t code_page, flags;
        const char* text;
        int length;
        char16_t* out;
        int out_length;
        std::uint32_t error;
    };
    const Case cases[] = {
        {kCpAcp, 0, "abcd", -1, out, 3, platform::kErrorInsufficientBuffer},
        {kCpAcp, 0, "abc", 3, out, 2, platform::kErrorInsufficientBuffer},
        {kCpAcp, 0, nullptr, 3, out, 3, platform::kErrorInvalidParameter},
        {kCpAcp, 0, "abc", 0, out, 3, platform::kErrorInvalidParameter},
    };
    for (const Case& c : cases) {
        platform::set_last_error(0);
        EXPECT_EQ(platform::multi_byte_to_wide_char(c.code_page, c.flags, c.text, c.length, c.out,
                                                    c.out_length),
                  0);
        EXPECT_EQ(platform::get_last_error(), c.error)
            << c.code_page << " " << c.flags << " " << c.length << " " << c.out_length;
    }
}

// The stand-in converts only what the program asks of it: the ANSI code page without flags
// (Windows also takes CP_UTF8 and MB_ERR_INVALID_CHARS).
TEST(CodePage, StandInRefusesOtherCodePagesAndFlags) {
    char16_t out[3] = {u'#', u'#', u'#'};
    struct Case {
        std::uint32_t code_page, flags, error;
    };
    const Case cases[] = {
        {kCpAcp, 8, platform::kErrorInvalidFlags},
        {65001, 0, platform::kErrorInvalidParameter},
    };
    for (const Case& c : cases) {
        platform::set_last_error(0);
        EXPECT_EQ(platform::multi_byte_to_wide_char(c.code_page, c.flags, "abc", 3, out, 3), 0);
        EXPECT_EQ(platform::get_last_error(), c.error);
    }
    // A length below -1, a negative room or room without a buffer is a wrong parameter (Wine
    // says "insufficient buffer"), and a short buffer is left as it was (Wine fills it as far
    // as it goes).
    const std::tuple<int, char16_t*, int> wrong[] = {{-2, out, 3}, {3, out, -1}, {3, nullptr, 3}};
    for (const auto& [length, buffer, room] : wrong) {
        platform::set_last_error(0);
        EXPECT_EQ(platform::multi_byte_to_wide_char(kCpAcp, 0, "abc", length, buffer, room), 0);
        EXPECT_EQ(platform::get_last_error(), platform::kErrorInvalidParameter);
    }
    EXPECT_EQ(platform::multi_byte_to_wide_char(kCpAcp, 0, "abcd", -1, out, 3), 0);
    EXPECT_EQ(std::u16string(out, 3), u"###");
}

}  // namespace
