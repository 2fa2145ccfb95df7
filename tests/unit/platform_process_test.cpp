// Facts about the running process that hold alike on every platform.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/folders/process.h"

namespace {

TEST(PeakResidentBytes, GrowsWithMemoryTouchedAndNeverShrinks) {
    const std::uint64_t before = vrn::platform::peak_resident_bytes();
    EXPECT_GT(before, 0u);
    constexpr std::size_t kSize = 64 << 20;
    {
        const auto block = std::make_unique<volatile unsigned char[]>(kSize);
        // One volatile store per 4096 bytes touches each page, so the whole block becomes
        // resident.
        for (std::size_t i = 0; i < kSize; i += 4096) block[i] = 1;
    }
    const std::uint64_t after = vrn::platform::peak_resident_bytes();
    // The 8 MiB of slack covers a starting peak above what was resident when the block was
    // touched: 64 MiB must raise the peak by at least 56 MiB.
    EXPECT_GE(after, before + kSize - (8 << 20)) << before << " then " << after;
    EXPECT_GE(vrn::platform::peak_resident_bytes(), after) << "a peak stays after the block goes";
}

}  // namespace
