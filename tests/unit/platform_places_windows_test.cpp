// The picker's places as Windows gives them (run under Wine, whose drives C: and Z: exist):
// the four known folders, each buffer freed with the Windows 7 layer's CoTaskMemFree, and the
// drives with their kinds, probed without waiting on one that does not answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/dir_listing/dir_listing.h"
#include "platform/places/places.h"
#include "win7compat/win7compat.h"

namespace {

namespace fs = std::filesystem;
using vrn::platform::Drive;
using vrn::platform::DriveKind;
using vrn::platform::PlaceFolder;

TEST(WindowsPlaces, KnownFoldersAreFolders) {
    for (PlaceFolder folder : {PlaceFolder::Profile, PlaceFolder::Desktop, PlaceFolder::Documents,
                               PlaceFolder::Downloads}) {
        SCOPED_TRACE(static_cast<int>(folder));
        vrn::platform::PathChar* buffer = nullptr;
        const std::int32_t result = vrn::platform::get_known_folder_path(folder, &buffer);
        std::optional<fs::path> path;
        if (buffer != nullptr) path = fs::path(buffer);
        CoTaskMemFree(buffer);
        ASSERT_EQ(result, vrn::platform::kPlaceSOk);
        ASSERT_TRUE(path.has_value());
        EXPECT_TRUE(path->is_absolute()) << path->string();
        auto metadata = vrn::platform::read_metadata(*path);
        ASSERT_TRUE(metadata.has_value()) << path->string();
        EXPECT_TRUE(metadata->is_directory);
    }
}

TEST(WindowsPlaces, DrivesWithTheirKinds) {
    const std::vector<Drive> drives =
        vrn::platform::list_drives({}, vrn::platform::kDriveProbeTimeout);
    auto find = [&](const fs::path& root) {
        return std::find_if(drives.begin(), drives.end(),
                            [&](const Drive& d) { return d.root == root; });
    };
    for (const char* root : {"C:\\", "Z:\\"}) {
        SCOPED_TRACE(root);
        const auto drive = find(root);
        ASSERT_NE(drive, drives.end());
        EXPECT_TRUE(drive->answered);
    }
    EXPECT_EQ(find("C:\\")->kind, DriveKind::Fixed);
    // In letter order, each root once.
    EXPECT_EQ(std::adjacent_find(drives.begin(), drives.end(),
                                 [](const Drive& a, const Drive& b) { return !(a.root < b.root); }),
              drives.end());
}

TEST(WindowsPlaces, ProbeAnswers) {
    const struct {
        const char* path;
        bool folder;
    } cases[] = {
        {"C:\\", true},
        {"C:\\windows", true},
        {"C:\\windows\\system32\\kernel32.dll", false},
        {"C:\\no such folder", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(vrn::platform::probe_folder(c.path, std::chrono::seconds(10)), c.folder);
    }
}

}  // namespace
