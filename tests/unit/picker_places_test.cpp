// The picker's places as the platform layer finds them: the four known folders (with and
// without user-dirs.dirs, missing, files and dangling links in place of folders) and the drive
// roots under a media folder the test supplies. Every buffer a lookup hands out is freed with
// the Windows 7 layer's CoTaskMemFree; the address-sanitizer build checks that each is freed
// exactly once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/places/places.h"
#include "win7compat/win7compat.h"

namespace fs = std::filesystem;
using vrn::platform::PlaceFolder;

namespace {

fs::path test_base() {
    const char* dir = std::getenv("VRN_TEST_TMPDIR");
    return dir != nullptr ? fs::path(dir) : fs::temp_directory_path();
}

struct Lookup {
    std::int32_t result = 0;
    std::optional<fs::path> path;
    bool buffer_null = true;
};

Lookup look_up(PlaceFolder folder) {
    vrn::platform::PathChar* buffer = reinterpret_cast<vrn::platform::PathChar*>(1);
    Lookup out;
    out.result = vrn::platform::get_known_folder_path(folder, &buffer);
    out.buffer_null = buffer == nullptr;
    if (buffer != nullptr) out.path = fs::path(buffer);
    CoTaskMemFree(buffer);
    return out;
}

std::vector<fs::path> drive_roots(std::span<const fs::path> media_folders) {
    std::vector<fs::path> roots;
    for (const vrn::platform::Drive& drive :
         vrn::platform::list_drives(media_folders, vrn::platform::kDriveProbeTimeout)) {
        roots.push_back(drive.root);
    }
    return roots;
}

class PlacesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = test_base() / ("picker-places-" + std::to_string(getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        home_ = root_ / "home";
        fs::create_directories(home_);
        fs::create_directories(root_ / "config");
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write_user_dirs(const std::string& text) {
        std::ofstream(root_ / "config" / "user-dirs.dirs") << text;
    }

    fs::path root_;
    fs::path home_;
};

TEST_F(PlacesTest, KnownFoldersWithoutUserDirs) {
    fs::create_directories(home_ / "Desktop");
    fs::create_directories(home_ / "Downloads");
    // Documents is missing.
    const struct {
        PlaceFolder folder;
        std::optional<fs::path> path;
    } cases[] = {
        {PlaceFolder::Profile, home_},
        {PlaceFolder::Desktop, home_ / "Desktop"},
        {PlaceFolder::Documents, std::nullopt},
        {PlaceFolder::Downloads, home_ / "Downloads"},
    };
    for (const auto& c : cases) {
        const Lookup got = look_up(c.folder);
        EXPECT_EQ(got.path, c.path) << static_cast<int>(c.folder);
        EXPECT_EQ(got.result == vrn::platform::kPlaceSOk, c.path.has_value());
        EXPECT_EQ(got.buffer_null, !c.path.has_value());
    }
    EXPECT_EQ(look_up(PlaceFolder::Documents).result, vrn::platform::kPlaceEFileNotFound);
}

TEST_F(PlacesTest, UserDirsFile) {
    fs::create_directories(home_ / "Schreibtisch");
    fs::create_directories(home_ / "My \"Docs\"");
    fs::create_directories(root_ / "elsewhere");
    fs::create_directories(home_ / "Downloads");
    write_user_dirs(
        "# written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"
        "XDG_DOWNLOAD_DIR=\"relative/ignored\"\n"
        "XDG_MUSIC_DIR=\"" +
        (root_ / "elsewhere").string() + "\"\n");
    EXPECT_EQ(look_up(PlaceFolder::Desktop).path, home_ / "Schreibtisch");
    EXPECT_EQ(look_up(PlaceFolder::Documents).path, home_ / "My \"Docs\"");
    // A value the file's readers ignore leaves the usual folder.
    EXPECT_EQ(look_up(PlaceFolder::Downloads).path, home_ / "Downloads");

    // An absolute value, and "$HOME/" that points at the home folder itself.
    write_user_dirs("XDG_DESKTOP_DIR=\"" + (root_ / "elsewhere").string() +
                    "\"\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n");
    EXPECT_EQ(look_up(PlaceFolder::Desktop).path, root_ / "elsewhere");
    EXPECT_EQ(look_up(PlaceFolder::Documents).path, home_);

    // A folder named by the file that does not exist is not offered, even when the usual one
    // exists.
    fs::create_directories(home_ / "Desktop");
    write_user_dirs("XDG_DESKTOP_DIR=\"$HOME/Gone\"\n");
    EXPECT_EQ(look_up(PlaceFolder::Desktop).path, std::nullopt);
}

TEST_F(PlacesTest, OnlyDirectoriesCount) {
    std::ofstream(home_ / "Desktop") << "a file";
    fs::create_symlink(home_ / "nowhere", home_ / "Documents");
    fs::create_directories(root_ / "real-downloads");
    fs::create_symlink(root_ / "real-downloads", home_ / "Downloads");
    EXPECT_EQ(look_up(PlaceFolder::Desktop).path, std::nullopt);
    EXPECT_EQ(look_up(PlaceFolder::Documents).path, std::nullopt);
    EXPECT_EQ(look_up(PlaceFolder::Downloads).path, home_ / "Downloads");

    setenv("HOME", (root_ / "missing-home").c_str(), 1);
    EXPECT_EQ(look_up(PlaceFolder::Profile).path, std::nullopt);
    EXPECT_EQ(look_up(PlaceFolder::Profile).result, vrn::platform::kPlaceEFileNotFound);
}

TEST_F(PlacesTest, HomeFromAccountDatabaseWithoutHomeVariable) {
    unsetenv("HOME");
    const Lookup got = look_up(PlaceFolder::Profile);
    if (got.path) {
        EXPECT_TRUE(got.path->is_absolute());
        EXPECT_TRUE(fs::is_directory(*got.path));
    } else {
        EXPECT_NE(got.result, vrn::platform::kPlaceSOk);
    }
    // A relative HOME counts as unset.
    setenv("HOME", "relative/home", 1);
    EXPECT_EQ(look_up(PlaceFolder::Profile).path, got.path);
}

TEST_F(PlacesTest, NullOutputIsRefused) {
    EXPECT_EQ(vrn::platform::get_known_folder_path(PlaceFolder::Profile, nullptr),
              vrn::platform::kPlaceEFail);
    CoTaskMemFree(nullptr);  // a null buffer is ignored
}

TEST_F(PlacesTest, DriveRootsUnderMediaFolders) {
    const fs::path media = root_ / "media";
    fs::create_directories(media / "USB");
    fs::create_directories(media / "zip");
    fs::create_directories(root_ / "target");
    fs::create_symlink(root_ / "target", media / "link");
    fs::create_symlink(root_ / "nowhere", media / "dangling");
    std::ofstream(media / "file.img") << "not a mount point";
    std::ofstream(root_ / "media-file") << "not a folder";

    const fs::path folders[] = {media, root_ / "missing", root_ / "media-file"};
    const std::vector<fs::path> expected = {"/", media / "USB", media / "link", media / "zip"};
    EXPECT_EQ(drive_roots(folders), expected);
    EXPECT_EQ(drive_roots({}), std::vector<fs::path>{"/"});
    // "/" is the fixed drive, the media are removable; on Linux every root answers.
    for (const vrn::platform::Drive& drive : vrn::platform::list_drives(folders, {})) {
        EXPECT_EQ(drive.kind, drive.root == "/" ? vrn::platform::DriveKind::Fixed
                                                : vrn::platform::DriveKind::Removable)
            << drive.root;
        EXPECT_TRUE(drive.answered) << drive.root;
    }
}

TEST_F(PlacesTest, RemovableMediaFoldersFollowUser) {
    setenv("USER", "someone", 1);
    const std::vector<fs::path> expected = {"/media/someone", "/run/media/someone"};
    EXPECT_EQ(vrn::platform::removable_media_folders(), expected);
    // A name that would leave the folder is not used; the account database's name is.
    setenv("USER", "../etc", 1);
    for (const fs::path& p : vrn::platform::removable_media_folders()) {
        EXPECT_EQ(p.string().find(".."), std::string::npos) << p;
    }
}

}  // namespace
