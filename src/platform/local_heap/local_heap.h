// The local heap, standing in for LocalAlloc, LocalFree and LocalReAlloc as far as the Windows
// 7 compatibility layer uses them: fixed blocks (no moveable handles, no zero fill) that
// LocalReAlloc may move when asked with LMEM_MOVEABLE.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrn::platform {

inline constexpr std::uint32_t kLmemFixed = 0x0000;
inline constexpr std::uint32_t kLmemMoveable = 0x0002;

// A fixed block of `bytes` bytes (a request for 0 bytes still gives a block of its own). Null
// with last error 8 when memory runs out, or 87 for flags other than kLmemFixed.
void* local_alloc(std::uint32_t flags, std::size_t bytes);

// Frees a block of local_alloc or local_realloc; null (success) also for a null block.
void* local_free(void* block);

// Resizes a block; with kLmemMoveable the block may move, and its contents up to the smaller
// size are kept. Null with last error 8 when memory runs out (the old block stays valid), 6 for
// a null block, or 87 for flags other than kLmemMoveable (growing a fixed block in place is
// not done here).
void* local_realloc(void* block, std::size_t bytes, std::uint32_t flags);

}  // namespace vrn::platform
