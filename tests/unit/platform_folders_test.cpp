// Known folders, process facts and the random source as every system gives them; the Linux
// stand-ins' own rules are in platform_folders_posix_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/folders/known_folders.h"
#include "platform/folders/process.h"
#include "platform/folders/random.h"

namespace {

namespace fs = std::filesystem;
using vrn::platform::get_known_folder;
using vrn::platform::KnownFolder;

TEST(KnownFolders, AreAbsoluteAndProgramsSitInLocalData) {
    for (const KnownFolder folder : {KnownFolder::RoamingAppData, KnownFolder::LocalAppData,
                                     KnownFolder::Desktop, KnownFolder::Profile}) {
        const auto path = get_known_folder(folder);
        ASSERT_TRUE(path.has_value()) << static_cast<int>(folder);
        EXPECT_TRUE(path->is_absolute()) << path->string();
    }
    // Where the system names no folder for the user's programs, callers use LocalAppData +
    // "Programs"; where it does, that is its default.
    const auto local = get_known_folder(KnownFolder::LocalAppData);
    const auto programs = get_known_folder(KnownFolder::UserProgramFiles);
    ASSERT_TRUE(local.has_value());
    if (programs) {
        EXPECT_EQ(*programs, *local / "Programs");
    }
    const auto fallback = vrn::platform::get_local_data_dir_fallback();
    ASSERT_TRUE(fallback.has_value());
    EXPECT_TRUE(fallback->is_absolute());
}

TEST(Process, IdAndExecutablePath) {
    const std::uint32_t id = vrn::platform::current_process_id();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(vrn::platform::current_process_id(), id);
    EXPECT_TRUE(vrn::platform::process_is_running(id));
    auto exe = vrn::platform::current_exe_path();
    ASSERT_TRUE(exe.has_value());
    EXPECT_TRUE(exe->is_absolute());
    EXPECT_EQ(exe->stem(), "platform_folders_test");
    EXPECT_TRUE(fs::is_regular_file(*exe));
}

TEST(PeakResidentBytes, KeepsABlockThatWasResidentAfterItIsFreed) {
    EXPECT_GT(vrn::platform::peak_resident_bytes(), 0u);
    constexpr std::size_t kSize = 64 << 20;
    {
        // A store to each page makes the block resident. A zero fill would not: the compiler
        // drops one of a block nothing reads, while it keeps volatile stores.
        const auto block = std::make_unique_for_overwrite<volatile unsigned char[]>(kSize);
        for (std::size_t i = 0; i < kSize; i += 4096) block[i] = 1;
    }
    // Measured once the block is gone: only a peak still counts it.
    const std::uint64_t after = vrn::platform::peak_resident_bytes();
    EXPECT_GE(after, kSize) << after;
}

TEST(Random, FillsTheBuffer) {
    // Both arrays start as zeros, so fills that wrote nothing would leave them equal.
    std::array<std::byte, 64> a{}, b{};
    ASSERT_TRUE(vrn::platform::fill_random(a).has_value());
    ASSERT_TRUE(vrn::platform::fill_random(b).has_value());
    EXPECT_NE(a, b);
}

}  // namespace
