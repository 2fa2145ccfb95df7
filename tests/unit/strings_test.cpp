/*
 * Pins down the exact text made for byte sizes, UUIDs and quoted paths, and the conversions
 * between UTF-8 text and file paths. Most tests run tables of input and expected output, chosen at
 * the edges where rounding, units or encoding rules change. Path tests allow for both path forms:
 * raw bytes on Linux and UTF-16 on Windows.
 */
#include "utilities/strings/strings.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <set>
#include <type_traits>

namespace s = vrn_utilities::strings;

namespace {

// Builds powers too large for a 64-bit literal, such as 10^33. The largest n that fits is 38, as
// 2^128 is about 3.4 * 10^38.
s::u128 pow10(int n) {
    s::u128 v = 1;
    for (int i = 0; i < n; ++i) v *= 10;
    return v;
}

// Below 10 a value keeps one decimal unless that is zero; from 10 up it is whole. Halves round up:
// 10500 gives 11 kB. Rounding may reach the next unit: 999499 is 999 kB, but 999500 is 1 MB. The
// binary part is left out below 1000 bytes. The largest value is cut instead of rounded:
// 340282366.9 prints as 340282366.
TEST(FormatBytesBoth, Table) {
    const struct {
        s::u128 size;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1 kB (1000 B)"},
        {1023, "1 kB (1023 B)"},
        {1024, "1 kB (1 KiB)"},
        {1050, "1.1 kB (1 KiB)"},
        {1536, "1.5 kB (1.5 KiB)"},
        {9949, "9.9 kB (9.7 KiB)"},
        {9950, "10 kB (9.7 KiB)"},
        {10500, "11 kB (10 KiB)"},
        {999499, "999 kB (976 KiB)"},
        {999500, "1 MB (976 KiB)"},
        {1048576, "1 MB (1 MiB)"},
        {1073741824, "1.1 GB (1 GiB)"},
        {5000000000ULL, "5 GB (4.7 GiB)"},
        {pow10(33), "1000 QB (789 QiB)"},
        {std::numeric_limits<s::u128>::max(), "340282366 QB (268435455 QiB)"},
    };
    // The size goes through u128_to_string because standard streams have no output operator for
    // 128-bit integers.
    for (const auto& c : cases) {
        EXPECT_EQ(s::format_bytes_both_u128(c.size), c.text) << s::u128_to_string(c.size);
    }
}

TEST(FormatBytesBoth, SixtyFourBitForm) {
    EXPECT_EQ(s::format_bytes_both(1536), "1.5 kB (1.5 KiB)");
    EXPECT_EQ(s::format_bytes_both(std::numeric_limits<std::uint64_t>::max()), "18 EB (16 EiB)");
}

TEST(FormatBytes, SingleTable) {
    EXPECT_EQ(s::format_bytes(1000, 1000, s::kDecimalUnits), "1 kB");
    EXPECT_EQ(s::format_bytes(1000, 1024, s::kBinaryUnits), "1000 B");
    // The size is 1048552 bytes, or 1023.98 KiB. That rounds to 1024 KiB, which must be shown as 1
    // MiB.
    EXPECT_EQ(s::format_bytes(1023 * 1024 + 1000, 1024, s::kBinaryUnits), "1 MiB");
}

TEST(Uuid, Version4Form) {
    // The fixed 4 is the version digit, and the group after it must start with 8, 9, a or b, which
    // marks the variant.
    const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string u = s::uuid();
        EXPECT_TRUE(std::regex_match(u, form)) << u;
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(QuotedPath, EscapesQuotesBackslashesAndControls) {
    const struct {
        // A std::string, not a char pointer, because one input contains a NUL byte that would end
        // a C string.
        std::string in;
        const char* out;
    } cases[] = {
        {"/home/a b/c", R"("/home/a b/c")"},   {R"(C:\Users\x)", R"("C:\\Users\\x")"},
        {"say \"hi\"", R"("say \"hi\"")"},     {"a\tb\nc\rd", R"("a\tb\nc\rd")"},
        {std::string("n\0l", 3), R"("n\0l")"}, {"esc\x1b", R"("esc\u{1b}")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const auto& c : cases) EXPECT_EQ(s::quoted_path(s::path_from_utf8(c.in)), c.out);
    // Bytes that are not UTF-8 (a Linux file name may hold them; a Windows one cannot).
    EXPECT_EQ(s::quoted_text("bad\xff"), R"("bad\xFF")");
}

TEST(PathUtf8, NonAsciiNamesRoundTripByComponent) {
    // The inputs include characters of two, three and four bytes; the four-byte one needs a
    // surrogate pair in a UTF-16 path.
    const struct {
        std::string text;
        std::string file_name;
    } cases[] = {
        {"docs/Jos\xc3\xa9 \xc3\xbc.txt", "Jos\xc3\xa9 \xc3\xbc.txt"},
        {"\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x93\x81", "\xf0\x9f\x93\x81"},
        {"plain.txt", "plain.txt"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path path = s::path_from_utf8(c.text);
        EXPECT_EQ(s::path_to_utf8(path), c.text);
        EXPECT_EQ(s::path_to_utf8(path.filename()), c.file_name);
        EXPECT_EQ(s::quoted_path(path), "\"" + c.text + "\"");
    }
}

// Bytes that are not UTF-8 stay a Linux name's own; a Windows name is UTF-16 and cannot hold
// them, nor can its UTF-8 text hold an unpaired surrogate: both become U+FFFD there.
TEST(PathUtf8, TextThatTheOtherFormCannotHold) {
    constexpr bool utf16_paths = std::is_same_v<std::filesystem::path::value_type, wchar_t>;
    const std::string bytes = "bad\xff.txt";
    EXPECT_EQ(s::path_to_utf8(s::path_from_utf8(bytes)),
              utf16_paths ? "bad\xef\xbf\xbd.txt" : bytes);
    // Outside a template the branch not taken is still compiled, so this code has to build where
    // paths are made of char as well.
    if constexpr (utf16_paths) {
        const std::wstring lone{L'a', static_cast<wchar_t>(0xD800), L'b'};
        // The expected text is split before b because b is a hex digit and would otherwise become
        // part of the \xbd escape.
        EXPECT_EQ(s::path_to_utf8(std::filesystem::path(lone)),
                  "a\xef\xbf\xbd"
                  "b");
    }
}

TEST(Utf8, ValidityAndLossyDecoding) {
    EXPECT_TRUE(s::is_valid_utf8("plain"));
    EXPECT_TRUE(s::is_valid_utf8("\xf0\x9f\x98\x80"));
    EXPECT_FALSE(s::is_valid_utf8("\xc0\xaf"));          // overlong
    EXPECT_FALSE(s::is_valid_utf8("\xed\xa0\x80"));      // surrogate
    EXPECT_FALSE(s::is_valid_utf8("\xf4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(s::is_valid_utf8("\xe2\x82"));          // cut short
    EXPECT_EQ(s::utf8_lossy("a\xffz"), "a\xef\xbf\xbdz");
    // A truncated sequence is one replacement; each stray byte is one.
    EXPECT_EQ(s::utf8_lossy("\xe2\x82z\x80\x80"), "\xef\xbf\xbdz\xef\xbf\xbd\xef\xbf\xbd");
}

static_assert(s::const_str_eq("abc", "abc"));
static_assert(!s::const_str_eq("abc", "abd"));
// One text is the start of the other here, so comparing only the common part would wrongly call
// them equal.
static_assert(!s::const_str_eq("abc", "ab"));

TEST(Utf8, WellFormedAndMalformedSequences) {
    EXPECT_TRUE(s::is_valid_utf8(""));
    // At 34 bytes this fills four groups of eight and leaves two over, which matters to a check
    // that takes several bytes at a time.
    EXPECT_TRUE(s::is_valid_utf8("plain ascii text longer than eight"));
    // Sequences of two, three and four bytes, ending with U+10FFFF, the highest code point
    // allowed.
    EXPECT_TRUE(s::is_valid_utf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"));
    // In order: a lone continuation byte, an overlong form, a sequence cut short, a three-byte
    // overlong form, a surrogate, a value above U+10FFFF, a lead byte that is never valid, and a
    // lead byte followed by plain ASCII.
    for (std::string_view bad : {"\x80", "\xC0\xAF", "\xC3", "\xE0\x80\xAF", "\xED\xA0\x80",
                                 "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xC3\x28"})
        EXPECT_FALSE(s::is_valid_utf8(bad)) << testing::PrintToString(std::string(bad));
}

}  // namespace
