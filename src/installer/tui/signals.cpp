// Ctrl-C, a closed terminal or a polite kill during a run: the run is cancelled and rolls
// back instead of leaving half an installation without a record; a second signal means the
// user insists, and the process ends at once.

#include <atomic>
#include <csignal>

#include "installer/tui/tui_internal.h"

namespace vrn_installer::tui {

namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// The flag of the run in progress; only lock-free atomics are touched in the handler.
std::atomic<std::atomic<bool>*> g_run_cancel{nullptr};
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void cancel_on_signal(int sig) {
    std::atomic<bool>* cancel = g_run_cancel.load();
    if (cancel != nullptr && !cancel->exchange(true)) return;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

InterruptCancels::InterruptCancels(CancelFlag cancel) : cancel_(std::move(cancel)) {
    g_run_cancel.store(cancel_.get());
    for (int i = 0; i < 3; ++i) {
        previous_[i] = std::signal(kSignals[i], cancel_on_signal);
        // A signal ignored on purpose (nohup) stays ignored.
        if (previous_[i] == SIG_IGN) std::signal(kSignals[i], SIG_IGN);
    }
}

InterruptCancels::~InterruptCancels() {
    for (int i = 0; i < 3; ++i)
        std::signal(kSignals[i], previous_[i] == SIG_ERR ? SIG_DFL : previous_[i]);
    g_run_cancel.store(nullptr);
}

}  // namespace vrn_installer::tui
