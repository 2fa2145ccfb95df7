#include <windows.h>

#include "platform/thread/thread_stack.h"
#include "platform/win32/win32.h"

namespace vrn::platform {

namespace {

DWORD WINAPI run_body(void* arg) {
    (*static_cast<std::function<void()>*>(arg))();
    return 0;
}

}  // namespace

// The size is the stack's reservation (the system rounds it up to its allocation granularity);
// pages are committed as the stack grows.
vrn::Status run_on_thread_with_stack(std::size_t bytes, std::function<void()> body) {
    const HANDLE thread =
        CreateThread(nullptr, bytes, run_body, &body, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return vrn::fail(win32::last_error());
    const DWORD waited = WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    if (waited != WAIT_OBJECT_0) return vrn::fail(win32::last_error());
    return vrn::ok();
}

}  // namespace vrn::platform
