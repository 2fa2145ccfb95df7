#include "utilities/runtime/runtime.h"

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

CarriedTestContext::Scope::Scope(const CarriedTestContext& ctx)
    : guards_(new Guards{testing::push_current_test_name(ctx.name()),
                         ctx.storage_dir() ? testing::set_test_storage_dir_sync(ctx.storage_dir())
                                           : testing::BlockingGuard()}) {}

CarriedTestContext::Scope::~Scope() = default;

StopFlag::StopFlag() : state_(std::make_shared<State>()) {}

void StopFlag::request_stop() {
    {
        // Taken so that a waiter between its check and its wait cannot miss the wake-up.
        std::lock_guard lock(state_->mutex);
        state_->stopped.store(true, std::memory_order_release);
    }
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
    const auto room = Clock::time_point::max() - now;
    if (d >= room) return Clock::time_point::max();
    return now + std::chrono::duration_cast<Clock::duration>(d);
}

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
        return vrn::fail(vrn::os_error(e.code().value()));
    }
    return vrn::ok();
}

}  // namespace vrn_utilities::runtime
