// Plain-thread concurrency for the engine, the HTTPS client and the front ends: stop flags
// with waits that wake at once on stop, an unbounded channel with sender counting, bounded
// task sets whose results come back to the owner, and blocking tasks. Every job runs on one
// thread from start to end and inherits the test context of the thread that started it.
// There is no async framework and no scheduler here beyond "at most N jobs at once".
// The templates' bodies are in runtime_internal.h, which this header includes at its end.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "error/error.h"

namespace vrn_utilities::runtime {

// ---------------------------------------------------------------------------------------
// Test context carried across threads.

// The test name and test storage folder a thread sees, taken from it so that another
// thread can run work with the same view. Outside the test suite both are empty.
class CarriedTestContext {
  public:
    // What the calling thread sees now (try_get_current_test_name, try_get_test_storage_dir).
    static CarriedTestContext capture();

    CarriedTestContext() = default;
    CarriedTestContext(std::optional<std::string> name, std::optional<std::filesystem::path> dir)
        : name_(std::move(name)), storage_dir_(std::move(dir)) {}

    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::filesystem::path>& storage_dir() const { return storage_dir_; }

    // Installs the context on the current thread for its lifetime: the thread's test name is
    // replaced by the carried one (also when that is empty), and the thread's blocking-task
    // storage folder is set when one is carried. The destructor restores the folder slot
    // first, then the name, to what they held before.
    class Scope {
      public:
        explicit Scope(const CarriedTestContext& ctx);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        struct Guards;
        std::unique_ptr<Guards> guards_;
    };

  private:
    std::optional<std::string> name_;
    std::optional<std::filesystem::path> storage_dir_;
};

// ---------------------------------------------------------------------------------------
// Stop flags and interruptible waits.

enum class Wake : std::uint8_t { Elapsed, Stopped };

// A shared stop request. Copies share one state, so a job can hold a copy of its owner's
// flag. Once requested, a stop stays requested. Waits on the flag return at once when a stop
// is requested, also while they sleep.
class StopFlag {
  public:
    StopFlag();

    void request_stop();
    bool stop_requested() const noexcept;

    // Sleeps for `d` (monotonic clock) unless a stop is requested first.
    [[nodiscard]] Wake sleep_for(std::chrono::nanoseconds d) const;
    [[nodiscard]] Wake sleep_until(std::chrono::steady_clock::time_point deadline) const;

  private:
    struct State {
        std::atomic<bool> stopped{false};
        std::mutex mutex;
        std::condition_variable cv;
    };
    std::shared_ptr<State> state_;
};
using StopToken = StopFlag;

// Interruptible sleep: Wake::Stopped as soon as `stop` is requested, else Wake::Elapsed.
[[nodiscard]] inline Wake sleep_for(std::chrono::nanoseconds d, const StopFlag& stop) {
    return stop.sleep_for(d);
}

// ---------------------------------------------------------------------------------------
// Channel: unbounded, many senders, many receivers, first in first out.

enum class RecvError : std::uint8_t {
    Empty,     // try_recv: nothing queued right now
    TimedOut,  // recv_for: nothing arrived within the time-out
    Closed,    // nothing queued and every sender is gone
};

namespace detail {
template <typename T>
struct ChannelState;
}  // namespace detail

template <typename T>
class Sender;
template <typename T>
class Receiver;

// A new channel: its first sender and its first receiver.
template <typename T>
std::pair<Sender<T>, Receiver<T>> channel();

// The sending end. Copies count as further senders; the channel closes for its receivers
// once the last sender is destroyed (also when a thread holding one ends by a fault and
// unwinds). A send never waits.
template <typename T>
class Sender {
  public:
    Sender(const Sender& other);
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { release(); }

    // Queues `value`; false (and the value dropped) when every receiver is gone.
    [[nodiscard]] bool send(T value) const;

    // True when every receiver is gone.
    bool is_closed() const;

  private:
    template <typename U>
    friend std::pair<Sender<U>, Receiver<U>> channel();
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
    void release();

    std::shared_ptr<detail::ChannelState<T>> state_;
};

// The receiving end. Copies count as further receivers; each value goes to one of them.
// Queued values are still delivered after the last sender is gone; Closed follows them.
template <typename T>
class Receiver {
  public:
    Receiver(const Receiver& other);
    Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
    Receiver& operator=(Receiver other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Receiver();

    // Waits without a time limit for the next value.
    std::expected<T, RecvError> recv();
    // Waits at most `timeout` for the next value; a time-out past the clock's range waits
    // without a limit.
    std::expected<T, RecvError> recv_for(std::chrono::nanoseconds timeout);
    // Takes the next value when one is queued, without waiting.
    std::expected<T, RecvError> try_recv();

  private:
    template <typename U>
    friend std::pair<Sender<U>, Receiver<U>> channel();
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}
    std::expected<T, RecvError> take(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<detail::ChannelState<T>> state_;
};

// ---------------------------------------------------------------------------------------
// Failed tasks.

// The error of a job that ended by a fault or an exception instead of returning:
// "task failed with a fault: <what>". The process goes on.
vrn::Error task_fault_error(const std::string& what);
// The error of a job that a stop removed before it started: "task was cancelled"
// (ErrorKind::Cancelled).
vrn::Error task_cancelled_error();

// ---------------------------------------------------------------------------------------
// Named detached threads.

// Starts a detached thread with that name (cut to what the kernel takes; the full name is
// kept for our logs) that runs `body` and ends. A fault or exception leaving `body` is
// logged and ends only that thread; `body` and everything it captured are destroyed first,
// so a Sender it held closes its channel. The thread does not inherit a test context. Fails
// with the operating-system error when no thread can be started.
vrn::Status spawn_detached(std::string name, std::move_only_function<void()> body);

// ---------------------------------------------------------------------------------------
// Blocking tasks.

template <typename R>
class JoinHandle;

// Runs `f` on a thread of its own. On that thread the caller's test name is installed with
// push_current_test_name and, when the caller has a test storage folder, the thread's
// blocking-task folder slot is set to it; both slots are restored after `f` (folder first,
// then name). A thread that cannot be started gives a handle whose get() fails with
// "Failed to start blocking task thread" over the operating-system error.
template <typename F>
auto spawn_blocking_with_current_test_name(F f) -> JoinHandle<std::invoke_result_t<F&>>;

// The handle of a blocking task. get() waits for it and gives its result, or a failed-task
// error when it ended by a fault. The destructor waits for the task when get() was not
// called, so a task never outlives its handle.
template <typename R>
class JoinHandle {
  public:
    JoinHandle(JoinHandle&&) noexcept = default;
    JoinHandle& operator=(JoinHandle&&) = delete;
    JoinHandle(const JoinHandle&) = delete;
    ~JoinHandle() {
        if (thread_.joinable()) thread_.join();
    }

    // Waits for the task. Call once.
    vrn::Result<R> get();

  private:
    template <typename F>
    friend auto spawn_blocking_with_current_test_name(F f) -> JoinHandle<std::invoke_result_t<F&>>;
    JoinHandle() = default;

    std::unique_ptr<std::optional<vrn::Result<R>>> result_ =
        std::make_unique<std::optional<vrn::Result<R>>>();
    std::thread thread_;
};

// ---------------------------------------------------------------------------------------
// Task sets.

// What a job of a TaskSet gets: its set's stop flag, and a way to run code on the owner.
class JobContext {
  public:
    JobContext(StopFlag stop, std::function<void(std::move_only_function<void()>)> post)
        : stop_(std::move(stop)), post_(std::move(post)) {}

    const StopFlag& stop_flag() const { return stop_; }
    bool stop_requested() const { return stop_.stop_requested(); }
    // Interruptible sleep on the set's stop flag.
    [[nodiscard]] Wake sleep_for(std::chrono::nanoseconds d) const { return stop_.sleep_for(d); }

    // Queues `fn` to run on the owning thread, inside its next join_next call (before that
    // call returns a result). Progress events travel this way, so callbacks run only on the
    // owner's thread. Dropped unrun when the set is destroyed first (also from a copy of the
    // context kept after the set is gone).
    void post_to_owner(std::move_only_function<void()> fn) const { post_(std::move(fn)); }

  private:
    StopFlag stop_;
    std::function<void(std::move_only_function<void()>)> post_;
};

// A bounded set of jobs: at most `max_concurrent` run at once, each on a thread of the
// process's worker pool (threads are kept a while for the next set, not started per set), or,
// when it is the set's only job and has not started, on the owner's thread inside join_next;
// the rest wait in spawn order. The owner collects results with join_next in the
// order the jobs finish. abort() requests a stop, which running jobs see at their waiting
// points (JobContext::stop_requested, sleep_for); jobs that had not started are reported as
// task_cancelled_error. A job ending by a fault or exception is reported as
// task_fault_error and never ends the process. The destructor aborts what is left and waits
// until every running job has ended and its captures are gone, so no job outlives the set.
// Jobs inherit the test context of the thread that spawned them. Meant for one owning thread;
// jobs touch the set only via JobContext.
template <typename T>
class TaskSet {
  public:
    using Job = std::move_only_function<T(const JobContext&)>;

    explicit TaskSet(std::size_t max_concurrent);
    TaskSet(const TaskSet&) = delete;
    TaskSet& operator=(const TaskSet&) = delete;
    ~TaskSet();

    // Adds a job. After abort() it is reported as cancelled without running.
    void spawn(Job job);

    // Waits for the next job to finish and gives its result; nullopt when the set holds no
    // job. Runs what jobs posted to the owner while it waits.
    std::optional<vrn::Result<T>> join_next();

    // Requests a stop for every job of the set and removes the jobs that have not started.
    void abort();

    // Jobs spawned and not yet collected by join_next.
    std::size_t len() const;
    bool is_empty() const { return len() == 0; }

    const StopFlag& stop_flag() const;

  private:
    struct Pending;
    struct State;

    void start_worker();
    static JobContext job_context(const std::shared_ptr<State>& shared);
    static vrn::Result<T> run_job(Pending& p, const JobContext& ctx);
    static void work(const std::shared_ptr<State>& shared);

    std::shared_ptr<State> state_;
    std::size_t max_workers_ = 1;
};

}  // namespace vrn_utilities::runtime

#include "utilities/runtime/runtime_internal.h"  // IWYU pragma: export
