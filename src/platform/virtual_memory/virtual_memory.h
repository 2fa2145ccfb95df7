// The memory region that holds an address, standing in for VirtualQuery. On Linux a region is
// the mapping of /proc/self/maps that holds the address: its start is the allocation base, and
// the region runs from the address's page to the mapping's end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrn::platform {

// The fields and order of the Windows structure (64-bit layout).
struct MemoryBasicInformation {
    void* base_address;
    void* allocation_base;
    std::uint32_t allocation_protect;
    std::uint16_t partition_id;
    std::size_t region_size;
    std::uint32_t state;
    std::uint32_t protect;
    std::uint32_t type;
};

inline constexpr std::uint32_t kMemCommit = 0x1000;
inline constexpr std::uint32_t kMemPrivate = 0x20000;
inline constexpr std::uint32_t kMemMapped = 0x40000;
inline constexpr std::uint32_t kPageNoAccess = 0x01;
inline constexpr std::uint32_t kPageReadOnly = 0x02;
inline constexpr std::uint32_t kPageReadWrite = 0x04;
inline constexpr std::uint32_t kPageExecute = 0x10;
inline constexpr std::uint32_t kPageExecuteRead = 0x20;
inline constexpr std::uint32_t kPageExecuteReadWrite = 0x40;

// Fills `info` for the region that holds `address` and returns the number of bytes written.
// Returns 0 with last error 24 when `length` is below the structure's size or `info` is null,
// and 0 with last error 87 when no mapping holds the address (Windows would describe a free
// region there; the compatibility layer treats both as a failed query).
std::size_t virtual_query(const void* address, MemoryBasicInformation* info, std::size_t length);

}  // namespace vrn::platform
