#include <windows.h>

#include "platform/thread_block/thread_block.h"

namespace vrn::platform {

ThreadStackRecord current_thread_stack_record() {
    const auto* tib = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
    return {tib->StackBase, tib->StackLimit};
}

}  // namespace vrn::platform
