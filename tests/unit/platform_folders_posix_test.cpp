// The Linux stand-ins of the known folders (XDG base and user directories) and of the process
// facts; what holds on every system is in platform_folders_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/folders/known_folders.h"
#include "platform/folders/process.h"

namespace fs = std::filesystem;
using vrn::platform::get_known_folder;
using vrn::platform::KnownFolder;

namespace {

// Gives each test its own home folder, named by process id so that parallel runs stay apart. HOME
// points into it and both XDG variables are cleared first, so neither the developer's settings nor
// values set by an earlier test reach the lookups. TearDown removes the folders only; the
// environment keeps what the last test set.
class KnownFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("vrn-folders-test-" + std::to_string(getpid()));
        fs::create_directories(root_ / "home");
        setenv("HOME", (root_ / "home").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

// With neither XDG variable set and no user-dirs.dirs written, every answer must come from HOME
// alone.
TEST_F(KnownFolderTest, DefaultsUnderHome) {
    const fs::path home = root_ / "home";
    const struct {
        KnownFolder folder;
        fs::path path;
    } cases[] = {
        {KnownFolder::RoamingAppData, home / ".config"},
        {KnownFolder::LocalAppData, home / ".local/share"},
        {KnownFolder::UserProgramFiles, home / ".local/share/Programs"},
        {KnownFolder::Desktop, home / "Desktop"},
    };
    for (const auto& c : cases) EXPECT_EQ(get_known_folder(c.folder), c.path);
}

TEST_F(KnownFolderTest, XdgVariablesAndUserDirs) {
    setenv("XDG_CONFIG_HOME", (root_ / "cfg").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    fs::create_directories(root_ / "cfg");
    // The desktop is read from user-dirs.dirs in the config folder: $HOME is expanded, an absolute
    // path is taken as it stands, and a relative one is ignored in favour of the default Desktop
    // under home.
    const struct {
        const char* line;
        fs::path desktop;
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", root_ / "home" / "Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"/srv/desk\"", "/srv/desk"},
        {"XDG_DESKTOP_DIR=\"relative\"", root_ / "home" / "Desktop"},
    };
    for (const auto& c : cases) {
        // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
        // closed before the lookup. Opening truncates it, so each case replaces the last one.
        std::ofstream(root_ / "cfg" / "user-dirs.dirs") << "# comment\n" << c.line << "\n";
        EXPECT_EQ(get_known_folder(KnownFolder::Desktop), c.desktop) << c.line;
    }
    EXPECT_EQ(get_known_folder(KnownFolder::RoamingAppData), root_ / "cfg");
    EXPECT_EQ(get_known_folder(KnownFolder::LocalAppData), root_ / "data");
    EXPECT_EQ(get_known_folder(KnownFolder::UserProgramFiles), root_ / "data" / "Programs");
}

TEST_F(KnownFolderTest, NoHomeNoFolder) {
    unsetenv("HOME");
    EXPECT_EQ(get_known_folder(KnownFolder::RoamingAppData), std::nullopt);
    EXPECT_EQ(get_known_folder(KnownFolder::Desktop), std::nullopt);
    // An empty HOME counts as no HOME, rather than giving a path relative to the current folder.
    setenv("HOME", "", 1);
    EXPECT_EQ(get_known_folder(KnownFolder::LocalAppData), std::nullopt);
    // The account database still knows the home folder.
    auto fallback = vrn::platform::get_local_data_dir_fallback();
    ASSERT_TRUE(fallback.has_value());
    EXPECT_TRUE(fallback->is_absolute());
    EXPECT_EQ(fallback->filename(), "share");
}

TEST(Process, IdIsTheKernels) {
    EXPECT_EQ(vrn::platform::current_process_id(), static_cast<std::uint32_t>(getpid()));
}

// The block runs in a child process, so closing descriptors 1 and 2 leaves the test runner's own
// output alone. POSIX open returns the lowest free descriptor, so a stream left closed would show
// up as fd being 1 or 2.
TEST(StandardStreamsDeathTest, ClosedStreamsAreReopenedOnDevNull) {
    EXPECT_EXIT(
        {
            close(1);
            close(2);
            vrn::platform::ensure_standard_streams_open();
            // A file opened now must not become standard output or error.
            const int fd = open("/dev/null", O_RDONLY);
            const bool ok = fcntl(1, F_GETFD) != -1 && fcntl(2, F_GETFD) != -1 && fd > 2;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
