#include <windows.h>

#include "platform/local_heap/local_heap.h"

namespace vrn::platform {

void* local_alloc(std::uint32_t flags, std::size_t bytes) { return LocalAlloc(flags, bytes); }

void* local_free(void* block) { return LocalFree(block); }

void* local_realloc(void* block, std::size_t bytes, std::uint32_t flags) {
    return LocalReAlloc(block, bytes, flags);
}

}  // namespace vrn::platform
