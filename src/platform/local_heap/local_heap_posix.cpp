#include <cstdlib>

#include "platform/last_error/last_error.h"
#include "platform/local_heap/local_heap.h"

namespace vrn::platform {

void* local_alloc(std::uint32_t flags, std::size_t bytes) {
    if (flags != kLmemFixed) {
        set_last_error(kErrorInvalidParameter);
        return nullptr;
    }
    // malloc(0) may give null, which would read as a failure.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) set_last_error(kErrorNotEnoughMemory);
    return block;
}

void* local_free(void* block) {
    std::free(block);
    return nullptr;
}

void* local_realloc(void* block, std::size_t bytes, std::uint32_t flags) {
    if (flags != kLmemMoveable) {
        set_last_error(kErrorInvalidParameter);
        return nullptr;
    }
    if (block == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return nullptr;
    }
    // realloc(block, 0) may free the block; a resized block must stay a block.
    void* moved = std::realloc(block, bytes == 0 ? 1 : bytes);
    if (moved == nullptr) set_last_error(kErrorNotEnoughMemory);
    return moved;
}

}  // namespace vrn::platform
