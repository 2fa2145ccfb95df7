#include <windows.h>

#include "platform/last_error/last_error.h"
#include "platform/virtual_memory/virtual_memory.h"

namespace vrn::platform {

static_assert(sizeof(MemoryBasicInformation) == sizeof(MEMORY_BASIC_INFORMATION));

std::size_t virtual_query(const void* address, MemoryBasicInformation* info, std::size_t length) {
    if (info == nullptr || length < sizeof(MemoryBasicInformation)) {
        set_last_error(kErrorBadLength);
        return 0;
    }
    MEMORY_BASIC_INFORMATION system{};
    if (VirtualQuery(address, &system, sizeof system) == 0) return 0;
    *info = MemoryBasicInformation{
        .base_address = system.BaseAddress,
        .allocation_base = system.AllocationBase,
        .allocation_protect = system.AllocationProtect,
        .partition_id = 0,
        .region_size = system.RegionSize,
        .state = system.State,
        .protect = system.Protect,
        .type = system.Type,
    };
    return sizeof(MemoryBasicInformation);
}

}  // namespace vrn::platform
