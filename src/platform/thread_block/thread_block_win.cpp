#include <windows.h>

#include "platform/thread_block/thread_block.h"

namespace vrn::platform {

// GCC 12 takes the segment-relative read inside NtCurrentTeb for an access past an empty
// array and warns about it; the read is the system's own way to reach the block.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
ThreadStackRecord current_thread_stack_record() {
    const auto* tib = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
    return {tib->StackBase, tib->StackLimit};
}
#pragma GCC diagnostic pop

}  // namespace vrn::platform
