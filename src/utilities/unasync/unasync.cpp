/*
 * Runs queued work on a background thread and passes byte chunks from a producer to a blocking
 * reader. A task travels from spawn() through a channel to worker_body, which hands it to
 * run_task; the work sends its own result, so a caller learns of a failed task by its result
 * channel closing. start() returns only after the worker has reported over a second channel. The
 * byte stream's two ends share one state object, whose mutex guards the event queue, the permits
 * and the flags telling each end that the other has gone.
 */
#include "utilities/unasync/unasync.h"

#include "platform/thread/thread_name.h"
#include "utilities/logging/log.h"
#include "utilities/testing/testing.h"

namespace vrn_utilities::unasync {

namespace {

constexpr const char* kLogTarget = "vrn_utilities::unasync";
constexpr const char* kSharedWorkerName = "vrn-unasync-worker";

// The token of the executor whose worker runs on this thread, if any.
thread_local const void* t_worker_token = nullptr;

void run_task(ScheduledTask& task) {
    // Declared outside the try block, so the test context is still set while the handler destroys
    // the failed work and logs the fault.
    auto scope =
        vrn_utilities::testing::scope_optional_test_context(task.test_name, task.test_storage_dir);
    try {
        task.work();
    } catch (...) {
        // The task ends here; its result channel closes when the work is destroyed below,
        // which tells the waiting caller. The worker goes on with the next task.
        const std::string what = vrn::describe_current_exception();
        task.work = nullptr;
        VRN_ERROR(kLogTarget, "Background unasync task failed with a fault: {}", what);
    }
}

// Sends one report, either a setup error or null for a successful start, and takes no task before
// that. The loop then ends when recv() gives nothing, which is how the worker learns that the last
// executor copy is gone.
void worker_body(runtime::Receiver<ScheduledTask> tasks,
                 runtime::Sender<std::unique_ptr<vrn::Error>> report, WorkerSetup setup,
                 std::shared_ptr<const int> token) {
    // Held for the worker's whole life, so no later executor can get the same address.
    t_worker_token = token.get();
    if (setup) {
        vrn::Status built = setup();
        if (!built) {
            (void)report.send(std::make_unique<vrn::Error>(
                std::move(built).error().context("Failed to create background unasync runtime")));
            return;
        }
    }
    if (!report.send(nullptr)) return;
    { auto gone = std::move(report); }
    while (auto task = tasks.recv()) run_task(*task);
    VRN_DEBUG(kLogTarget, "Background unasync worker {} stopped: no sender left",
              vrn::platform::current_thread_name());
}

}  // namespace

namespace detail {
// Threads that are no worker have a null token, so without the null check a null argument would
// match on each of them.
bool is_worker_of(const void* token) noexcept {
    return token != nullptr && t_worker_token == token;
}

vrn::Error stopped_error() { return vrn::Error("Background unasync executor stopped"); }

vrn::Error no_result_error() {
    return vrn::Error("Background unasync task exited without producing a result");
}
}  // namespace detail

vrn::Result<UnasyncExecutor> UnasyncExecutor::start(std::string thread_name) {
    return start(std::move(thread_name), nullptr);
}

vrn::Result<UnasyncExecutor> UnasyncExecutor::start(std::string thread_name, WorkerSetup setup) {
    auto [task_tx, task_rx] = runtime::channel<ScheduledTask>();
    // The start report: nothing for a started worker, else its start error.
    auto [report_tx, report_rx] = runtime::channel<std::unique_ptr<vrn::Error>>();
    // Only the address matters, as the worker's identity; the number is never read.
    auto token = std::make_shared<const int>(0);

    // The token is copied into the closure, not moved, because the executor built at the end needs
    // it too.
    vrn::Status spawned = runtime::spawn_detached(
        std::move(thread_name), [task_rx = std::move(task_rx), report_tx = std::move(report_tx),
                                 setup = std::move(setup), token]() mutable {
            worker_body(std::move(task_rx), std::move(report_tx), std::move(setup),
                        std::move(token));
        });
    if (!spawned) {
        return vrn::fail(
            std::move(spawned).error().context("Failed to spawn background unasync worker thread"));
    }

    // Blocks until the worker reports. No report means the worker ended first, a non-null pointer
    // carries the setup error, and a null pointer means it is running.
    auto report = report_rx.recv();
    if (!report) return vrn::fail("Background unasync worker thread panicked on startup");
    if (*report) return vrn::fail(std::move(**report));
    return UnasyncExecutor(std::move(task_tx), std::move(token));
}

// Success means only that the task is queued; how it ends is not seen here.
vrn::Status UnasyncExecutor::spawn(ScheduledTask task) const {
    if (!tasks_.send(std::move(task))) return vrn::fail(detail::stopped_error());
    return vrn::ok();
}

vrn::Result<const UnasyncExecutor*> ExecutorCell::get() {
    // If the starter throws, call_once does not count the call as done and the next get() runs the
    // starter again; an error it returns is final.
    std::call_once(once_, [&] {
        auto started = starter_();
        if (started) {
            executor_.emplace(std::move(*started));
        } else {
            // Kept as text so that each later call can build its own error from it.
            start_error_ = started.error().full_text();
        }
        starter_ = nullptr;
    });
    // Needs no lock: call_once makes these writes visible to every caller, and nothing changes
    // them afterwards. The pointer is valid as long as the cell lives.
    if (executor_) return &*executor_;
    return vrn::fail(start_error_);
}

vrn::Result<const UnasyncExecutor*> shared_executor() {
    // Never destroyed: the worker must outlive every caller, up to the process's end.
    static ExecutorCell* cell =
        new ExecutorCell([] { return UnasyncExecutor::start(kSharedWorkerName); });
    return cell->get();
}

// ---------------------------------------------------------------------------------------

std::pair<ByteStreamProducer, SyncByteStream> byte_stream(std::size_t max_chunks_in_flight) {
    auto state = std::make_shared<detail::ByteStreamState>();
    // With zero permits the first chunk would wait until the reader went away, so 0 is raised to
    // 1.
    state->permits = max_chunks_in_flight > 0 ? max_chunks_in_flight : 1;
    return {ByteStreamProducer(state), SyncByteStream(state)};
}

ByteStreamProducer::~ByteStreamProducer() {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        // Set under the mutex so that a reader between testing its condition and falling asleep
        // cannot miss the wake-up.
        state_->producer_gone = true;
    }
    state_->cv.notify_all();
}

bool ByteStreamProducer::push(
    std::variant<detail::ByteStreamState::Chunk, vrn::Error, detail::ByteStreamState::End> e) {
    const bool is_chunk = std::holds_alternative<detail::ByteStreamState::Chunk>(e);
    std::unique_lock lock(state_->mutex);
    // Only chunks need a permit, so an error or the end is queued at once even when the stream is
    // full. With two permits, a third chunk waits here until the reader has used up the first or
    // is gone.
    if (is_chunk) {
        state_->cv.wait(lock, [&] { return state_->reader_gone || state_->permits > 0; });
    }
    if (state_->reader_gone) return false;
    if (is_chunk) --state_->permits;
    state_->events.push_back(std::move(e));
    lock.unlock();
    state_->cv.notify_all();
    return true;
}

bool ByteStreamProducer::send_chunk(std::vector<std::uint8_t> bytes) {
    return push(detail::ByteStreamState::Chunk{std::move(bytes)});
}
bool ByteStreamProducer::send_error(vrn::Error error) { return push(std::move(error)); }
bool ByteStreamProducer::end() { return push(detail::ByteStreamState::End{}); }

bool ByteStreamProducer::is_cancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->reader_gone;
}

SyncByteStream::~SyncByteStream() {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->reader_gone = true;
        // Frees the unread chunks now, since the producer may keep the shared state alive much
        // longer.
        state_->events.clear();
    }
    state_->cv.notify_all();
}

vrn::Result<std::size_t> SyncByteStream::read(std::span<std::uint8_t> buf) {
    if (buf.empty() || done_) return std::size_t{0};
    while (!current_) {
        std::unique_lock lock(state_->mutex);
        state_->cv.wait(lock, [&] { return !state_->events.empty() || state_->producer_gone; });
        // Queued events are delivered even after the producer has gone; an empty queue here means
        // it left without an end or an error.
        if (state_->events.empty()) {
            done_ = true;
            return vrn::fail("Async byte stream terminated before EOF",
                             vrn::ErrorKind::UnexpectedEof);
        }
        auto event = std::move(state_->events.front());
        state_->events.pop_front();
        if (std::holds_alternative<detail::ByteStreamState::End>(event)) {
            done_ = true;
            return std::size_t{0};
        }
        if (auto* error = std::get_if<vrn::Error>(&event)) {
            done_ = true;
            return vrn::fail(std::move(*error));
        }
        auto& chunk = std::get<detail::ByteStreamState::Chunk>(event);
        // Returning 0 for an empty chunk would look like the end of the stream, so its permit is
        // given back and the wait starts again.
        if (chunk.bytes.empty()) {
            ++state_->permits;
            lock.unlock();
            state_->cv.notify_all();
            continue;
        }
        current_ = std::move(chunk.bytes);
        position_ = 0;
    }
    // One read never crosses a chunk boundary. A 10-byte chunk read with a 4-byte buffer gives 4,
    // 4 and 2, and the permit goes back on the third read. No lock is needed, as current_ and
    // position_ belong to the reader alone.
    const std::size_t n = std::min(buf.size(), current_->size() - position_);
    std::copy_n(current_->begin() + static_cast<std::ptrdiff_t>(position_), n, buf.begin());
    position_ += n;
    if (position_ == current_->size()) {
        current_.reset();
        {
            std::lock_guard lock(state_->mutex);
            ++state_->permits;
        }
        state_->cv.notify_all();
    }
    return n;
}

}  // namespace vrn_utilities::unasync
