// Inside the runtime: the bodies of runtime.h's templates (channel state, blocking tasks, the
// task set's queue and workers) and the helpers they share. Callers include runtime.h, which
// includes this file; nothing here is meant to be called from outside the runtime.
#pragma once

#include <deque>
#include <system_error>

#include "utilities/runtime/runtime.h"

namespace vrn_utilities::runtime {

namespace detail {

// The monotonic time `d` from now; a duration past the clock's range gives its last point,
// which a wait treats as "no time limit". A negative duration gives a point already passed.
std::chrono::steady_clock::time_point deadline_after(std::chrono::nanoseconds d);

// Logs a fault that ended a job or a thread (ERROR, target vrn_utilities::runtime).
void report_fault(const char* where, const std::string& what) noexcept;

// Runs `work` on a thread of the process's pool: an idle one when there is one, else a new
// one. A pool thread that has had nothing to do for a while ends. Nothing on success; the
// system's error when no thread could be started (`work` is then dropped unrun).
std::optional<std::error_code> run_on_worker_thread(std::move_only_function<void()> work);

// Runs `f` and turns a fault or any exception it throws into task_fault_error.
template <typename F>
auto run_catching(F& f) -> vrn::Result<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    try {
        if constexpr (std::is_void_v<R>) {
            f();
            return {};
        } else {
            return vrn::Result<R>(std::in_place, f());
        }
    } catch (...) {
        // The text has to be read inside the handler, while the exception is still the current
        // one.
        std::string what = vrn::describe_current_exception();
        report_fault("task", what);
        return task_fault_error(what);
    }
}

// Shared by the senders and receivers of one channel; the mutex guards the queue and both counts.
// The counts start at 1 for the pair that channel() returns and rise with each copy. Once senders
// is 0 no further message can arrive, and once receivers is 0 send() refuses new ones.
template <typename T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<T> queue;
    std::size_t senders = 1;
    std::size_t receivers = 1;
};

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Channel.

template <typename T>
std::pair<Sender<T>, Receiver<T>> channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

template <typename T>
Sender<T>::Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
}

template <typename T>
bool Sender<T>::send(T value) const {
    if (!state_) return false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->receivers == 0) return false;
        state_->queue.push_back(std::move(value));
    }
    // One message can satisfy one waiter, so a single wake-up is enough. It comes after the unlock
    // so that the woken receiver does not run straight into a held mutex.
    state_->cv.notify_one();
    return true;
}

template <typename T>
bool Sender<T>::is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->receivers == 0;
}

// Gives up this sender's share and leaves it empty, so a second call does nothing. When the last
// sender goes, all blocked receivers must wake to see that the channel has closed, hence
// notify_all.
template <typename T>
void Sender<T>::release() {
    if (!state_) return;
    bool last = false;
    {
        std::lock_guard lock(state_->mutex);
        last = --state_->senders == 0;
    }
    if (last) state_->cv.notify_all();
    state_.reset();
}

template <typename T>
Receiver<T>::Receiver(const Receiver& other) : state_(other.state_) {
    if (state_) {
        std::lock_guard lock(state_->mutex);
        ++state_->receivers;
    }
}

template <typename T>
Receiver<T>::~Receiver() {
    if (!state_) return;
    // Declared before the lock so that it is destroyed after the unlock: a queued value whose
    // destructor uses this same channel would otherwise try to lock a mutex this thread already
    // holds.
    std::deque<T> dropped;  // destroyed outside the lock
    std::lock_guard lock(state_->mutex);
    if (--state_->receivers == 0) dropped.swap(state_->queue);
}

template <typename T>
std::expected<T, RecvError> Receiver<T>::recv() {
    if (!state_) return std::unexpected(RecvError::Closed);
    std::unique_lock lock(state_->mutex);
    state_->cv.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take(lock);
}

template <typename T>
std::expected<T, RecvError> Receiver<T>::recv_for(std::chrono::nanoseconds timeout) {
    if (!state_) return std::unexpected(RecvError::Closed);
    const auto deadline = detail::deadline_after(timeout);
    std::unique_lock lock(state_->mutex);
    // The result is the predicate's final value, so a message that arrives right at the deadline
    // is still delivered. With a zero or negative timeout this amounts to a check of the current
    // state.
    const bool ready = state_->cv.wait_until(
        lock, deadline, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (!ready) return std::unexpected(RecvError::TimedOut);
    return take(lock);
}

template <typename T>
std::expected<T, RecvError> Receiver<T>::try_recv() {
    if (!state_) return std::unexpected(RecvError::Closed);
    std::unique_lock lock(state_->mutex);
    if (state_->queue.empty() && state_->senders != 0) return std::unexpected(RecvError::Empty);
    return take(lock);
}

// The caller must hold the lock and have seen either a queued message or no senders left. That is
// why an empty queue means Closed here, and why messages sent before the last sender went are
// still handed out first.
template <typename T>
std::expected<T, RecvError> Receiver<T>::take(std::unique_lock<std::mutex>&) {
    if (state_->queue.empty()) return std::unexpected(RecvError::Closed);
    std::expected<T, RecvError> out(std::in_place, std::move(state_->queue.front()));
    state_->queue.pop_front();
    return out;
}

// ---------------------------------------------------------------------------------------
// Blocking tasks.

template <typename R>
vrn::Result<R> JoinHandle<R>::get() {
    // The join also makes the result written by the thread visible here. If the thread could not
    // be started there is nothing to join, and the stored start error is returned below.
    if (thread_.joinable()) thread_.join();
    VRN_ASSERT(result_ && result_->has_value(), "JoinHandle::get called twice");
    vrn::Result<R> out = std::move(**result_);
    result_->reset();
    return out;
}

template <typename F>
auto spawn_blocking_with_current_test_name(F f) -> JoinHandle<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    JoinHandle<R> handle;
    // The thread writes through this pointer to the object that result_ owns, not to the handle
    // itself, so moving the handle to the caller does not disturb it.
    auto* slot = handle.result_.get();
    try {
        // capture() runs on the calling thread while the closure is built; the Scope then takes
        // that context over to the new thread for as long as the job runs.
        handle.thread_ =
            std::thread([slot, ctx = CarriedTestContext::capture(), f = std::move(f)]() mutable {
                CarriedTestContext::Scope scope(ctx);
                slot->emplace(detail::run_catching(f));
            });
    } catch (const std::system_error& e) {
        handle.result_->emplace(vrn::Error(vrn::os_error(e.code().value()))
                                    .context("Failed to start blocking task thread"));
    }
    return handle;
}

// ---------------------------------------------------------------------------------------
// Task sets.

template <typename T>
struct TaskSet<T>::Pending {
    Job job;
    CarriedTestContext ctx;
};

template <typename T>
struct TaskSet<T>::State {
    mutable std::mutex mutex;
    std::condition_variable owner_cv;
    std::deque<Pending> pending;
    std::deque<vrn::Result<T>> done;
    std::deque<std::move_only_function<void()>> posted;
    std::size_t outstanding = 0;  // spawned, not yet returned by join_next
    std::size_t workers = 0;      // loops of this set on pool threads, running a job or about to
    std::size_t running = 0;      // jobs in progress
    StopFlag stop;
};

template <typename T>
TaskSet<T>::TaskSet(std::size_t max_concurrent) : state_(std::make_shared<State>()) {
    VRN_ASSERT(max_concurrent > 0, "TaskSet needs room for at least one job");
    max_workers_ = max_concurrent;
}

template <typename T>
TaskSet<T>::~TaskSet() {
    abort();
    // Every loop of this set ends once it finds nothing pending, after its last job is gone.
    std::unique_lock lock(state_->mutex);
    state_->owner_cv.wait(lock, [&] { return state_->workers == 0; });
}

template <typename T>
void TaskSet<T>::spawn(Job job) {
    std::unique_lock lock(state_->mutex);
    ++state_->outstanding;
    if (state_->stop.stop_requested()) {
        state_->done.push_back(task_cancelled_error());
        return;
    }
    state_->pending.push_back(Pending{std::move(job), CarriedTestContext::capture()});
    // A loop that runs no job takes the next pending one before it ends.
    const bool need_worker = state_->workers < max_workers_ &&
                             state_->workers - state_->running < state_->pending.size();
    if (!need_worker) return;
    ++state_->workers;
    lock.unlock();
    start_worker();
}

template <typename T>
std::optional<vrn::Result<T>> TaskSet<T>::join_next() {
    std::unique_lock lock(state_->mutex);
    for (;;) {
        while (!state_->posted.empty()) {
            auto fn = std::move(state_->posted.front());
            state_->posted.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
        if (!state_->done.empty()) {
            vrn::Result<T> r = std::move(state_->done.front());
            state_->done.pop_front();
            --state_->outstanding;
            return r;
        }
        if (state_->outstanding == 0) return std::nullopt;
        // The set's only job has not started: rather than wait for a pool thread to run it,
        // the owner runs it here, which saves two thread hand-offs. Only then: with more jobs
        // the owner must stay free to collect results and start the next ones.
        if (state_->outstanding == 1 && state_->running == 0 && state_->pending.size() == 1) {
            Pending p = std::move(state_->pending.front());
            state_->pending.pop_front();
            lock.unlock();
            vrn::Result<T> result = run_job(p, job_context(state_));
            lock.lock();
            state_->done.push_back(std::move(result));
            continue;
        }
        state_->owner_cv.wait(lock, [&] {
            return !state_->done.empty() || !state_->posted.empty() || state_->outstanding == 0;
        });
    }
}

// Sets the flag and empties the queue under one lock, so a concurrent spawn either has its job
// dropped here or sees the stop. Each dropped job leaves a cancelled result, which keeps
// outstanding true: with 5 jobs spawned and 2 running, join_next still returns 5 results. Running
// jobs are not interrupted.
template <typename T>
void TaskSet<T>::abort() {
    std::deque<Pending> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stop.request_stop();
        dropped.swap(state_->pending);
        for (std::size_t i = 0; i < dropped.size(); ++i)
            state_->done.push_back(task_cancelled_error());
    }
    state_->owner_cv.notify_all();
}

template <typename T>
std::size_t TaskSet<T>::len() const {
    std::lock_guard lock(state_->mutex);
    // Counts queued and running jobs as well as finished ones whose results have not been
    // collected.
    return state_->outstanding;
}

template <typename T>
const StopFlag& TaskSet<T>::stop_flag() const {
    return state_->stop;
}

template <typename T>
void TaskSet<T>::start_worker() {
    const std::optional<std::error_code> failed =
        detail::run_on_worker_thread([state = state_] { work(state); });
    if (!failed) return;
    std::deque<Pending> dropped;  // destroyed outside the lock
    {
        std::lock_guard lock(state_->mutex);
        --state_->workers;
        // The set's other loops take the queued jobs; with none, nothing ever would: fail them.
        if (state_->workers != 0) return;
        dropped.swap(state_->pending);
        for (std::size_t i = 0; i < dropped.size(); ++i)
            state_->done.push_back(vrn::Error(vrn::os_error(failed->value()))
                                       .context("Failed to start task worker thread"));
    }
    state_->owner_cv.notify_all();
}

// What a job of the set gets: the set's stop flag and a way to post to the owner.
template <typename T>
JobContext TaskSet<T>::job_context(const std::shared_ptr<State>& shared) {
    // A copy of the JobContext may outlive the set: it posts only while the set lives.
    auto post = [weak = std::weak_ptr<State>(shared)](std::move_only_function<void()> fn) {
        const std::shared_ptr<State> alive = weak.lock();
        if (!alive) return;
        {
            std::lock_guard lock(alive->mutex);
            alive->posted.push_back(std::move(fn));
        }
        alive->owner_cv.notify_all();
    };
    return JobContext(shared->stop, std::move(post));
}

template <typename T>
vrn::Result<T> TaskSet<T>::run_job(Pending& p, const JobContext& ctx) {
    std::optional<vrn::Result<T>> result;
    {
        CarriedTestContext::Scope scope(p.ctx);
        auto call = [&]() -> T { return p.job(ctx); };
        result.emplace(detail::run_catching(call));
    }
    p.job = nullptr;  // the job's captures go before its result is handed over
    return std::move(*result);
}

// One loop of the set on a pool thread: runs pending jobs until none is left, then hands the
// thread back to the pool.
template <typename T>
void TaskSet<T>::work(const std::shared_ptr<State>& shared) {
    const JobContext ctx = job_context(shared);
    State& state = *shared;
    std::unique_lock lock(state.mutex);
    while (!state.pending.empty()) {
        Pending p = std::move(state.pending.front());
        state.pending.pop_front();
        ++state.running;
        lock.unlock();
        vrn::Result<T> result = run_job(p, ctx);
        lock.lock();
        --state.running;
        state.done.push_back(std::move(result));
        state.owner_cv.notify_all();
    }
    --state.workers;
    state.owner_cv.notify_all();
}

}  // namespace vrn_utilities::runtime
