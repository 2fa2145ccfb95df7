/*
 * Checks the three functions behind a small file that adds a folder to a user's PATH.
 * user_path_file finds the file's place from the environment, user_path_content builds its single
 * line or refuses the folder, and user_path_names tells whether a text is that line for a given
 * folder. The last two have to agree: a line made for a folder is recognised, and a refused folder
 * is not recognised even in a line built by hand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/user_path/user_path.h"

namespace {

namespace fs = std::filesystem;
using vrn::platform::user_path_content;
using vrn::platform::user_path_file;
using vrn::platform::user_path_names;

TEST(UserPath, FileLiesInTheConfigFoldersEnvironmentD) {
    setenv("HOME", "/home/someone", 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(user_path_file(),
              fs::path("/home/someone/.config/environment.d/varnel-installer-path.conf"));
    // HOME is still set at this point, so the result shows that XDG_CONFIG_HOME wins over
    // HOME/.config when both are present.
    setenv("XDG_CONFIG_HOME", "/elsewhere/cfg", 1);
    EXPECT_EQ(user_path_file(),
              fs::path("/elsewhere/cfg/environment.d/varnel-installer-path.conf"));
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    // With neither variable there is no folder to build on, and the answer is empty rather than a
    // relative path.
    EXPECT_EQ(user_path_file(), std::nullopt);
}

TEST(UserPath, ContentIsOneLineAppendingTheFolder) {
    const struct {
        std::string folder;
        std::string content;
    } cases[] = {
        {"/home/u/.local/share/Programs/Selvane",
         "PATH=${PATH}:/home/u/.local/share/Programs/Selvane\n"},
        {"/opt/Sel vane (x86)/bin", "PATH=${PATH}:/opt/Sel vane (x86)/bin\n"},
        {"/home/u/Jos\xC3\xA9", "PATH=${PATH}:/home/u/Jos\xC3\xA9\n"},
    };
    for (const auto& c : cases) {
        auto content = user_path_content(c.folder);
        ASSERT_TRUE(content) << c.folder;
        EXPECT_EQ(*content, c.content);
        EXPECT_TRUE(user_path_names(*content, c.folder));
        // The match covers the whole text: a folder one letter longer does not count, nor does the
        // right line followed by a second newline.
        EXPECT_FALSE(user_path_names(*content, c.folder + "x"));
        EXPECT_FALSE(user_path_names(*content + "\n", c.folder));
    }
}

TEST(UserPath, RefusesFoldersTheLineCannotHoldLiterally) {
    const struct {
        std::string folder;
        std::string reason;
    } cases[] = {
        {"/a:b", "the folder's path contains \":\", which separates PATH entries"},
        {"/a$HOME", "the folder's path contains \"$\", which would be expanded"},
        {"/a\\b", "the folder's path contains \"\\\", which would escape the next character"},
        {"/a\"b", "the folder's path contains the quote \", which would be interpreted"},
        {"/a'b", "the folder's path contains the quote ', which would be interpreted"},
        {"/a\nPATH=/evil",
         "the folder's path contains the control character U+000A, which would be interpreted"},
        {"/a\tb",
         "the folder's path contains the control character U+0009, which would be interpreted"},
        {"/a\x7f",
         "the folder's path contains the control character U+007F, which would be interpreted"},
    };
    for (const auto& c : cases) {
        auto content = user_path_content(c.folder);
        ASSERT_FALSE(content) << c.folder;
        EXPECT_EQ(content.error().full_text(), c.reason);
        EXPECT_EQ(content.error().kind(), vrn::ErrorKind::InvalidInput);
        // For "/a:b" this line would give PATH two entries, "/a" and "b", so it must not pass as
        // naming the folder.
        EXPECT_FALSE(user_path_names("PATH=${PATH}:" + c.folder + "\n", c.folder));
    }
}

}  // namespace
