#include <windows.h>

#include "platform/interrupts/interrupts.h"

namespace vrn::platform {

namespace {

std::atomic<std::atomic<bool>*> g_flag{nullptr};

// Set while no watch lives; the close handler waits on it. Made once and never closed: a
// handler may still wait on it when a watch ends.
HANDLE watch_ended() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    return event;
}

// Runs on a thread the system starts for the event.
BOOL WINAPI on_control(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    std::atomic<bool>* flag = g_flag.load();
    // A second interrupt, or none watched: the default handling ends the process.
    if (flag == nullptr || flag->exchange(true)) return FALSE;
    if (type == CTRL_CLOSE_EVENT) WaitForSingleObject(watch_ended(), 4500);
    return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch(std::atomic<bool>* flag) {
    ResetEvent(watch_ended());
    g_flag.store(flag);
    SetConsoleCtrlHandler(on_control, TRUE);
}

InterruptWatch::~InterruptWatch() {
    SetConsoleCtrlHandler(on_control, FALSE);
    g_flag.store(nullptr);
    SetEvent(watch_ended());
}

}  // namespace vrn::platform
