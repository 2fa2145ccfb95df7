#include "formats/lnk/lnk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "utilities/strings/strings.h"

namespace {

using vrn_formats::lnk::create_simple_lnk;
using vrn_formats::lnk::split_windowsish_path;
using vrn_utilities::strings::path_from_utf8;

// Reads little-endian, low byte first. The checked at() throws when the offset is past the end, so
// a truncated file fails the test instead of reading stray memory.
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t off) {
    return static_cast<std::uint16_t>(b.at(off) | (b.at(off + 1) << 8));
}
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t off) {
    return static_cast<std::uint32_t>(u16_at(b, off)) |
           (static_cast<std::uint32_t>(u16_at(b, off + 2)) << 16);
}

// The string fields after the header: each a count and that many UTF-16 code units.
std::vector<std::u16string> read_strings(const std::vector<std::uint8_t>& b) {
    std::vector<std::u16string> out;
    // 76 is 0x4C, the header size stored in the first field. The strings begin right there because
    // the link has no target ID list or link info block in between.
    std::size_t off = 76;
    while (off < b.size()) {
        const std::uint16_t count = u16_at(b, off);
        off += 2;
        std::u16string s;
        // Moves two bytes for each code unit. A count larger than the remaining data runs into the
        // bounds check of u16_at.
        for (std::uint16_t i = 0; i < count; ++i, off += 2) s.push_back(u16_at(b, off));
        out.push_back(s);
    }
    EXPECT_EQ(off, b.size());
    return out;
}

TEST(SplitWindowsishPath, CutsAtTheLaterSeparator) {
    struct Case {
        std::string input;
        // Absent when there is no separator, and also when the only one is the first character, so
        // "/app.exe" gives no folder and not an empty one.
        std::optional<std::string> folder;
        // Empty when the input ends in a separator.
        std::string file;
    };
    const Case cases[] = {
        {R"(C:\Apps\Selvane\app.exe)", R"(C:\Apps\Selvane)", "app.exe"},
        {"C:/Apps/app.exe", "C:/Apps", "app.exe"},
        {R"(C:\Apps/sub\app.exe)", R"(C:\Apps/sub)", "app.exe"},
        {R"(C:/Apps\sub/app.exe)", R"(C:/Apps\sub)", "app.exe"},
        {"app.exe", std::nullopt, "app.exe"},
        {R"(\app.exe)", std::nullopt, "app.exe"},
        {"/app.exe", std::nullopt, "app.exe"},
        {R"(C:\Apps\)", R"(C:\Apps)", ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto parts = split_windowsish_path(c.input);
        EXPECT_EQ(parts.folder, c.folder) << c.input;
        EXPECT_EQ(parts.file_name, c.file) << c.input;
    }
}

TEST(CreateSimpleLnk, WritesHeaderAndStringsOfANamedLink) {
    auto bytes = create_simple_lnk(R"(C:\Apps\Selvane\app.exe)", "Selvane");
    ASSERT_TRUE(bytes) << bytes.error().full_text();
    const std::vector<std::uint8_t> b = *bytes;
    // 76 for the header, then 2 bytes of count plus 2 per unit for each string: 16 for the 7 units
    // of the name, 20 for the 9 of the relative path, 32 for the 15 of the folder.
    ASSERT_EQ(b.size(), 144u);

    // The flags 9C are 80 (strings are Unicode) + 10 (working directory) + 08 (relative path) + 04
    // (name). A reader relies on them to know which strings follow, as the strings themselves
    // carry no labels.
    const std::vector<std::uint8_t> expected_header = {
        0x4C, 0x00, 0x00, 0x00,                          // HeaderSize
        0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,  // LinkCLSID
        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46,  //
        0x9C, 0x00, 0x00, 0x00,                          // LinkFlags
        0x80, 0x00, 0x00, 0x00,                          // FileAttributes
    };
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 28), expected_header);
    for (std::size_t i = 28; i < 60; ++i) EXPECT_EQ(b[i], 0) << "byte " << i;  // times, size, icon
    EXPECT_EQ(u32_at(b, 60), 1u);                                              // ShowCommand
    for (std::size_t i = 64; i < 76; ++i) EXPECT_EQ(b[i], 0) << "byte " << i;  // hot key, reserved

    // The count is in code units, not bytes: "Selvane" is 7, although it takes 14 bytes.
    EXPECT_EQ(u16_at(b, 76), 7);
    EXPECT_EQ(read_strings(b),
              (std::vector<std::u16string>{u"Selvane", u".\\app.exe", u"C:\\Apps\\Selvane"}));
}

TEST(CreateSimpleLnk, OmitsTheNameWhenNoneIsGiven) {
    auto bytes = create_simple_lnk(R"(C:\Apps\Selvane\app.exe)", std::nullopt);
    ASSERT_TRUE(bytes);
    // 16 bytes less than the named link: the count of the name goes too, so no empty string is
    // left behind.
    EXPECT_EQ(bytes->size(), 128u);
    // The flags start at 20, after the 4-byte size and the 16-byte class ID. 98 is 9C without the
    // name bit 04.
    EXPECT_EQ(u32_at(*bytes, 20), 0x98u);
    EXPECT_EQ(read_strings(*bytes),
              (std::vector<std::u16string>{u".\\app.exe", u"C:\\Apps\\Selvane"}));
}

TEST(CreateSimpleLnk, CountsUtf16CodeUnits) {
    struct Case {
        std::string target;
        std::u16string relative;
        std::u16string working;
    };
    const Case cases[] = {
        {"C:/Apps/app.exe", u".\\app.exe", u"C:/Apps"},
        {"app.exe", u".\\app.exe", u"."},
        {"C:\\Users\\Jos\xC3\xA9\\app.exe", u".\\app.exe", u"C:\\Users\\Jos\u00E9"},
        {"C:\\x\\a\xF0\x9F\x98\x80.exe", u".\\a\U0001F600.exe", u"C:\\x"},
        // Bytes that are no UTF-8 become U+FFFD, one per ill-formed sequence.
        {"C:\\x\\a\xFF\xE2\x82.exe", u".\\a\uFFFD\uFFFD.exe", u"C:\\x"},
    };
    // The targets are UTF-8 text, as the program's paths are (a path made from a std::string
    // takes each byte as one character on Windows).
    for (const Case& c : cases) {
        auto bytes = create_simple_lnk(path_from_utf8(c.target), std::nullopt);
        ASSERT_TRUE(bytes) << c.target;
        EXPECT_EQ(read_strings(*bytes), (std::vector<std::u16string>{c.relative, c.working}))
            << c.target;
    }
    auto jose = create_simple_lnk(path_from_utf8("C:\\Users\\Jos\xC3\xA9\\app.exe"), std::nullopt);
    ASSERT_TRUE(jose);
    EXPECT_EQ(u16_at(*jose, 76 + 2 + 18), 13);  // WORKING_DIR count
    auto emoji = create_simple_lnk(path_from_utf8("C:\\x\\a\xF0\x9F\x98\x80.exe"), std::nullopt);
    ASSERT_TRUE(emoji);
    EXPECT_EQ(u16_at(*emoji, 76), 9);  // ".\a" + surrogate pair + ".exe"
}

TEST(CreateSimpleLnk, RefusesAStringLongerThanACountCanSay) {
    const std::string longest(65535 - 2, 'a');  // with ".\" exactly 65,535 units
    EXPECT_TRUE(create_simple_lnk("C:\\x\\" + longest, std::nullopt));

    // One more character makes 65,536 units, which a 16-bit count would wrap to 0.
    auto too_long = create_simple_lnk("C:\\x\\" + longest + "a", std::nullopt);
    ASSERT_FALSE(too_long);
    // The chain runs from the outer context to the cause.
    EXPECT_EQ(too_long.error().chain(),
              (std::vector<std::string>{"Failed to write LNK string data",
                                        "String is too long to be written"}));

    // The limit applies to the name as well. It gets no ".\" in front, so 65,536 characters are
    // already one too many.
    auto long_name = create_simple_lnk("C:\\x\\app.exe", std::string(65536, 'n'));
    ASSERT_FALSE(long_name);
    EXPECT_EQ(long_name.error().own_message(), "Failed to write LNK string data");
}

}  // namespace
