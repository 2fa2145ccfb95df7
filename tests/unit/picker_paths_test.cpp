// The folder picker's path handling on this system's kind of paths: the components that name a
// folder, and the folder a text typed into the path field names. Each table holds the cases of
// one path syntax; the other system's table is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "installer/gui/picker/picker.h"
#include "utilities/strings/strings.h"

namespace {

namespace fs = std::filesystem;
using vrn_installer::gui::picker::path_components;
using vrn_installer::gui::picker::typed_path;
using vrn_utilities::strings::path_from_utf8;
using vrn_utilities::strings::path_to_utf8;

// Known at compile time, but used in a plain if, so both systems' tables are compiled everywhere
// and only one of them is run.
constexpr bool kWindowsPaths = fs::path::preferred_separator == '\\';

std::vector<std::string> component_texts(const fs::path& path) {
    std::vector<std::string> out;
    for (const fs::path& c : path_components(path)) out.push_back(path_to_utf8(c));
    return out;
}

struct ComponentCase {
    const char* path;
    std::vector<std::string> expected;
};

// An expected value of nullopt means that the text is refused. A relative text is taken from the
// working folder, which is passed in, so the process's own is not involved.
struct TypedCase {
    const char* text;
    const char* working_folder;
    std::optional<std::string> expected;
};

void check_components(const std::vector<ComponentCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The tables are UTF-8. Building a path directly from a char string would use the system's
        // code page on Windows and garble the accented names.
        EXPECT_EQ(component_texts(path_from_utf8(c.path)), c.expected);
    }
}

void check_typed(const std::vector<TypedCase>& cases) {
    for (const auto& c : cases) {
        // The quotes make an empty text visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\" in " + c.working_folder);
        const auto got = typed_path(c.text, path_from_utf8(c.working_folder));
        if (!c.expected) {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        // Fatal, because the value is read below. It leaves this function, so the remaining rows
        // are not checked.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(path_to_utf8(*got), *c.expected);
        EXPECT_TRUE(got->is_absolute());
    }
}

// A "." inside the path, doubled separators and a trailing one give no component, while a leading
// "." stays: "/a/./b/" gives "/", "a", "b".
TEST(PickerPaths, ComponentsOfPosixPaths) {
    if (kWindowsPaths) GTEST_SKIP() << "POSIX paths";
    check_components({
        {"/", {"/"}},
        {"/home/u", {"/", "home", "u"}},
        {"/a/./b/", {"/", "a", "b"}},
        {"/a//b", {"/", "a", "b"}},
        {"rel/x", {"rel", "x"}},
        {"./rel", {".", "rel"}},
        {"/caf\xc3\xa9", {"/", "caf\xc3\xa9"}},
    });
}

// The standard iteration splits "C:\" into the drive and the root folder. Here they form one
// component, as "C:" alone would mean the current folder on that drive.
TEST(PickerPaths, ComponentsOfWindowsPaths) {
    if (!kWindowsPaths) GTEST_SKIP() << "Windows paths";
    check_components({
        {"C:\\", {"C:\\"}},
        {"C:/", {"C:\\"}},
        {"C:\\Users\\Jos\xc3\xa9", {"C:\\", "Users", "Jos\xc3\xa9"}},
        {"C:/Users/x/", {"C:\\", "Users", "x"}},
        {"C:\\Users/x\\.\\y", {"C:\\", "Users", "x", "y"}},
        {"Z:\\tmp", {"Z:\\", "tmp"}},
    });
}

// ".." is kept and not worked out from the text: if x is a link, "/w/x/../up" is not the same
// folder as "/w/up".
TEST(PickerPaths, TypedPosixPaths) {
    if (kWindowsPaths) GTEST_SKIP() << "POSIX paths";
    check_typed({
        {"", "/w", std::nullopt},
        {"/home/u", "/w", "/home/u"},
        {"/", "/w", "/"},
        {"docs", "/w", "/w/docs"},
        {"docs/sub", "/w/", "/w/docs/sub"},
        {"../up", "/w/x", "/w/x/../up"},
        {"caf\xc3\xa9", "/w", "/w/caf\xc3\xa9"},
    });
}

// A text that starts with a separator has a root but no drive, so it takes the drive of the
// working folder: "\top" in "C:\w" gives "C:\top". Forward slashes come out as backslashes.
TEST(PickerPaths, TypedWindowsPaths) {
    if (!kWindowsPaths) GTEST_SKIP() << "Windows paths";
    check_typed({
        {"", "C:\\w", std::nullopt},
        {"C:\\Users\\Jos\xc3\xa9", "Z:\\w", "C:\\Users\\Jos\xc3\xa9"},
        {"C:/Users/x", "Z:\\w", "C:\\Users\\x"},
        {"C:\\", "Z:\\w", "C:\\"},
        {"Z:/", "C:\\w", "Z:\\"},
        {"docs", "C:\\w", "C:\\w\\docs"},
        {"docs/sub\\deeper", "C:\\w", "C:\\w\\docs\\sub\\deeper"},
        {"\\top", "C:\\w", "C:\\top"},
        {"/top", "Z:\\w", "Z:\\top"},
        {"caf\xc3\xa9", "C:\\w", "C:\\w\\caf\xc3\xa9"},
    });
}

}  // namespace
