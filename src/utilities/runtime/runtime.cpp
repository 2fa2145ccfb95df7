#include "utilities/runtime/runtime.h"

#include <deque>
#include <system_error>

#include "platform/thread/thread_name.h"
#include "utilities/logging/log.h"
#include "utilities/runtime/runtime_internal.h"
#include "utilities/testing/testing.h"

namespace vrn_utilities::runtime {

namespace testing = vrn_utilities::testing;

CarriedTestContext CarriedTestContext::capture() {
    testing::TestContext ctx = testing::capture_test_context();
    return CarriedTestContext(std::move(ctx.name), std::move(ctx.storage_dir));
}

// Declared in this order so that the folder slot is restored before the name.
struct CarriedTestContext::Scope::Guards {
    testing::TestNameGuard name;
    testing::BlockingGuard dir;
};

// Braced initialisation runs left to right, so the name is pushed before the folder is set;
// destruction runs in reverse. Without a carried folder an empty guard stands in.
CarriedTestContext::Scope::Scope(const CarriedTestContext& ctx)
    : guards_(new Guards{testing::push_current_test_name(ctx.name()),
                         ctx.storage_dir() ? testing::set_test_storage_dir_sync(ctx.storage_dir())
                                           : testing::BlockingGuard()}) {}

// Defined here because the unique_ptr needs the complete Guards type to delete it.
CarriedTestContext::Scope::~Scope() = default;

StopFlag::StopFlag() : state_(std::make_shared<State>()) {}

void StopFlag::request_stop() {
    {
        // Taken so that a waiter between its check and its wait cannot miss the wake-up.
        std::lock_guard lock(state_->mutex);
        state_->stopped.store(true, std::memory_order_release);
    }
    // Notifying after the lock is released spares a woken waiter from blocking on the mutex again.
    state_->cv.notify_all();
}

bool StopFlag::stop_requested() const noexcept {
    return state_->stopped.load(std::memory_order_acquire);
}

Wake StopFlag::sleep_for(std::chrono::nanoseconds d) const {
    return sleep_until(detail::deadline_after(d));
}

Wake StopFlag::sleep_until(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(state_->mutex);
    // The predicate absorbs spurious wake-ups and returns at once if the stop came before the
    // wait.
    const bool stopped = state_->cv.wait_until(
        lock, deadline, [&] { return state_->stopped.load(std::memory_order_acquire); });
    return stopped ? Wake::Stopped : Wake::Elapsed;
}

vrn::Error task_fault_error(const std::string& what) {
    return vrn::Error("task failed with a fault: " + what);
}

vrn::Error task_cancelled_error() {
    return vrn::Error("task was cancelled", vrn::ErrorKind::Cancelled);
}

namespace detail {
std::chrono::steady_clock::time_point deadline_after(std::chrono::nanoseconds d) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (d <= std::chrono::nanoseconds::zero()) return now;
    // Comparing with the room left avoids overflow: a huge duration gives the clock's maximum
    // instead of wrapping into the past.
    const auto room = Clock::time_point::max() - now;
    if (d >= room) return Clock::time_point::max();
    return now + std::chrono::duration_cast<Clock::duration>(d);
}

namespace {

// Threads kept for the jobs of task sets. A set's worker loop runs on one of them and gives it
// back when the set has nothing pending, so a run that makes a task set per file starts
// threads once, not per file. The pool is never destroyed: an idle thread may still wait on it
// while the process exits.
class WorkerPool {
  public:
    std::optional<std::error_code> run(std::move_only_function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            // Every idle thread takes one queued piece of work before it may end.
            if (idle_ > queue_.size()) {
                queue_.push_back(std::move(work));
                cv_.notify_one();
                return std::nullopt;
            }
        }
        try {
            std::thread([this, work = std::move(work)]() mutable {
                work();
                work = nullptr;
                serve();
            }).detach();
        } catch (const std::system_error& e) {
            return e.code();
        }
        return std::nullopt;
    }

  private:
    // Idle time after which a thread ends.
    static constexpr std::chrono::seconds kIdleLimit{10};

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            const bool got = cv_.wait_for(lock, kIdleLimit, [&] { return !queue_.empty(); });
            --idle_;
            if (!got) return;
            std::move_only_function<void()> work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::move_only_function<void()>> queue_;
    std::size_t idle_ = 0;
};

WorkerPool& worker_pool() {
    static WorkerPool* const pool = new WorkerPool();
    return *pool;
}

}  // namespace

std::optional<std::error_code> run_on_worker_thread(std::move_only_function<void()> work) {
    return worker_pool().run(std::move(work));
}

// Must not throw, as it runs in a thread's last handler, where an escaping exception would end the
// process; failures of logging itself are swallowed.
void report_fault(const char* where, const std::string& what) noexcept {
    try {
        VRN_ERROR("vrn_utilities::runtime", "Fault in {} on thread {}: {}", where,
                  vrn::platform::current_thread_name(), what);
    } catch (...) {
    }
}
}  // namespace detail

vrn::Status spawn_detached(std::string name, std::move_only_function<void()> body) {
    try {
        std::thread t([name = std::move(name), body = std::move(body)]() mutable {
            (void)vrn::platform::set_current_thread_name(name);
            try {
                body();
            } catch (...) {
                // Destroy the body's captures before the report, so that channels it held
                // are already closed for whoever waits on them.
                body = nullptr;
                detail::report_fault("thread", vrn::describe_current_exception());
            }
            body = nullptr;
        });
        t.detach();
    } catch (const std::system_error& e) {
        // std::thread reports a failed start by throwing, which becomes an ordinary error status
        // here.
        return vrn::fail(vrn::os_error(e.code().value()));
    }
    return vrn::ok();
}

}  // namespace vrn_utilities::runtime
