#include <csignal>

#include "platform/interrupts/interrupts.h"

namespace vrn::platform {

namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// The flag of the watch in progress; only lock-free atomics are touched in the handler.
std::atomic<std::atomic<bool>*> g_flag{nullptr};
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

using Handler = void (*)(int);
Handler g_previous[3] = {};

extern "C" void on_interrupt(int sig) {
    std::atomic<bool>* flag = g_flag.load();
    if (flag != nullptr && !flag->exchange(true)) return;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

InterruptWatch::InterruptWatch(std::atomic<bool>* flag) {
    g_flag.store(flag);
    for (int i = 0; i < 3; ++i) {
        g_previous[i] = std::signal(kSignals[i], on_interrupt);
        if (g_previous[i] == SIG_IGN) std::signal(kSignals[i], SIG_IGN);
    }
}

InterruptWatch::~InterruptWatch() {
    for (int i = 0; i < 3; ++i)
        std::signal(kSignals[i], g_previous[i] == SIG_ERR ? SIG_DFL : g_previous[i]);
    g_flag.store(nullptr);
}

}  // namespace vrn::platform
