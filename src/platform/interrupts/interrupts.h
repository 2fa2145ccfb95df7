// The user's interrupts of a console program: Ctrl+C, a request to end and the terminal
// closing. On Linux these are SIGINT, SIGTERM and SIGHUP; on Windows the console control
// handler's CTRL_C_EVENT, CTRL_BREAK_EVENT and CTRL_CLOSE_EVENT.
//
// While an InterruptWatch lives, the first interrupt sets its flag and is otherwise absorbed;
// a second one ends the process as the interrupt would have. Afterwards the earlier
// dispositions are back. One watch at a time. A signal ignored on purpose (nohup) stays
// ignored. On Windows the system ends a process whose console closed shortly after the
// handler returns, so the handler waits for the watch to end (at most 4.5 seconds), which
// gives the cancelled run that time to roll back.
#pragma once

#include <atomic>

namespace vrn::platform {

class InterruptWatch {
  public:
    explicit InterruptWatch(std::atomic<bool>* flag);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
};

}  // namespace vrn::platform
