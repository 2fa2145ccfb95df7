// The background executor: one worker thread, started on first use, that runs work handed to
// it by synchronous callers while they wait for the result. The blocking HTTPS GETs of the
// revocation refresher run their attempts and body reads here. Also a blocking byte reader
// over a stream of body chunks. Tasks run one after another on the worker; nothing here
// stops the shared worker, and a task must never wait for another task of the same worker.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "error/error.h"
#include "utilities/runtime/runtime.h"

namespace vrn_utilities::unasync {

// The unit sent to the worker: the submitting thread's test context and the work, which
// delivers its result itself.
struct ScheduledTask {
    std::optional<std::string> test_name;
    std::optional<std::filesystem::path> test_storage_dir;
    std::move_only_function<void()> work;
};

namespace detail {
// What block_on gives for work returning R: R itself when R is a vrn::Result (the executor's
// own errors share it), else vrn::Result<R>.
template <typename R>
struct BlockOnOutput {
    using Type = vrn::Result<R>;
};
template <typename T>
struct BlockOnOutput<vrn::Result<T>> {
    using Type = vrn::Result<T>;
};
template <>
struct BlockOnOutput<void> {
    using Type = vrn::Status;
};

// True when the calling thread is the worker of the executor that owns `token`.
bool is_worker_of(const void* token) noexcept;

vrn::Error stopped_error();
vrn::Error no_result_error();
}  // namespace detail

template <typename F>
using BlockOnResult = typename detail::BlockOnOutput<std::invoke_result_t<F&>>::Type;

// Runs before a new worker reports that it has started; its error fails the start with
// "Failed to create background unasync runtime". The default does nothing.
using WorkerSetup = std::move_only_function<vrn::Status()>;

// A handle on one worker thread: the sending end of its task queue. Copies share the worker;
// once the last copy is gone the worker finishes what it has queued and ends.
class UnasyncExecutor {
  public:
    // Starts a detached worker thread named `thread_name` and returns once it runs.
    // Errors: "Failed to spawn background unasync worker thread" (over the operating-system
    // error), "Failed to create background unasync runtime" (over the setup's error),
    // "Background unasync worker thread panicked on startup" (the worker ended first).
    static vrn::Result<UnasyncExecutor> start(std::string thread_name);
    static vrn::Result<UnasyncExecutor> start(std::string thread_name, WorkerSetup setup);

    // Runs `f` on the worker with the calling thread's test name and test storage folder in
    // the worker's task slots, and waits without a time limit for its output. Errors of this
    // module: "Background unasync executor stopped" (the worker no longer takes tasks) and
    // "Background unasync task exited without producing a result" (`f` ended by a fault or
    // exception; the worker goes on). When `f` returns a vrn::Result, that is what comes
    // back, with those errors in its place. `f` is destroyed on the worker before the call
    // returns. Calling it from a task on this executor's own worker would wait for itself for
    // ever: that is a fault.
    template <typename F>
    BlockOnResult<F> block_on(F f) const {
        using R = std::invoke_result_t<F&>;
        using Carried = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
        VRN_ASSERT(!detail::is_worker_of(token_.get()),
                   "block_on called from a task on its own background unasync worker, which "
                   "would wait for itself");

        auto [result_tx, result_rx] = runtime::channel<Carried>();
        // `f` and what it captured are destroyed before its output goes back, so the caller
        // never returns while they still live on the worker.
        auto work = [f = std::optional<F>(std::move(f)), tx = std::move(result_tx)]() mutable {
            if constexpr (std::is_void_v<R>) {
                (*f)();
                f.reset();
                (void)tx.send(std::monostate{});
            } else {
                Carried out = (*f)();
                f.reset();
                (void)tx.send(std::move(out));
            }
        };
        runtime::CarriedTestContext ctx = runtime::CarriedTestContext::capture();
        VRN_TRY_VOID(spawn(ScheduledTask{ctx.name(), ctx.storage_dir(), std::move(work)}));

        auto out = result_rx.recv();
        if (!out) return vrn::fail(detail::no_result_error());
        if constexpr (std::is_void_v<R>) {
            return vrn::ok();
        } else if constexpr (std::is_same_v<R, BlockOnResult<F>>) {  // f gives a vrn::Result
            return std::move(*out);
        } else {
            return vrn::Result<R>(std::in_place, std::move(*out));
        }
    }

    // Queues a task; "Background unasync executor stopped" (and the task dropped unrun) when
    // the worker no longer receives.
    vrn::Status spawn(ScheduledTask task) const;

  private:
    UnasyncExecutor(runtime::Sender<ScheduledTask> tasks, std::shared_ptr<const int> token)
        : tasks_(std::move(tasks)), token_(std::move(token)) {}

    runtime::Sender<ScheduledTask> tasks_;
    std::shared_ptr<const int> token_;  // identifies this executor's worker thread
};

// A once-started executor: the first get() starts it (concurrent first callers wait), and
// every call gives the same executor or, when the start failed, an error with the same
// one-line text (the message and its causes joined by ": "). A failed start is not retried.
class ExecutorCell {
  public:
    using Starter = std::move_only_function<vrn::Result<UnasyncExecutor>()>;
    explicit ExecutorCell(Starter starter) : starter_(std::move(starter)) {}

    vrn::Result<const UnasyncExecutor*> get();

  private:
    std::once_flag once_;
    Starter starter_;
    std::optional<UnasyncExecutor> executor_;
    std::string start_error_;
};

// The process-wide executor with the worker thread "vrn-unasync-worker", started by the
// first call and never stopped.
vrn::Result<const UnasyncExecutor*> shared_executor();

// ---------------------------------------------------------------------------------------
// A blocking reader over a stream of byte chunks.

class ByteStreamProducer;
class SyncByteStream;
std::pair<ByteStreamProducer, SyncByteStream> byte_stream(std::size_t max_chunks_in_flight);

namespace detail {
struct ByteStreamState {
    std::mutex mutex;
    std::condition_variable cv;
    struct Chunk {
        std::vector<std::uint8_t> bytes;
    };
    struct End {};
    std::deque<std::variant<Chunk, vrn::Error, End>> events;
    std::size_t permits = 0;  // chunks the producer may still put in flight
    bool producer_gone = false;
    bool reader_gone = false;
};
}  // namespace detail

// The producing end of a byte stream. A chunk waits for a permit; each permit comes back once
// the reader has used its chunk up. Destroying the producer without end() makes the reader
// fail with "Async byte stream terminated before EOF".
class ByteStreamProducer {
  public:
    ByteStreamProducer(ByteStreamProducer&&) noexcept = default;
    ByteStreamProducer& operator=(ByteStreamProducer&&) = delete;
    ByteStreamProducer(const ByteStreamProducer&) = delete;
    ~ByteStreamProducer();

    // False when the reader is gone (nobody reads any more); the chunk is then dropped.
    bool send_chunk(std::vector<std::uint8_t> bytes);
    bool send_error(vrn::Error error);
    bool end();
    // True once the reader is gone.
    bool is_cancelled() const;

  private:
    friend std::pair<ByteStreamProducer, SyncByteStream> byte_stream(std::size_t);
    explicit ByteStreamProducer(std::shared_ptr<detail::ByteStreamState> s)
        : state_(std::move(s)) {}
    bool push(
        std::variant<detail::ByteStreamState::Chunk, vrn::Error, detail::ByteStreamState::End> e);
    std::shared_ptr<detail::ByteStreamState> state_;
};

// The reading end: read() blocks until bytes, the end or an error arrive. Destroying it tells
// the producer that nobody reads any more.
class SyncByteStream {
  public:
    SyncByteStream(SyncByteStream&&) noexcept = default;
    SyncByteStream& operator=(SyncByteStream&&) = delete;
    SyncByteStream(const SyncByteStream&) = delete;
    ~SyncByteStream();

    // Copies up to buf.size() bytes and gives their count; 0 for an empty buffer, at the end
    // and on every read after the end or an error. The producer's error is returned once; a
    // producer gone without an end fails with "Async byte stream terminated before EOF"
    // (ErrorKind::UnexpectedEof).
    vrn::Result<std::size_t> read(std::span<std::uint8_t> buf);

  private:
    friend std::pair<ByteStreamProducer, SyncByteStream> byte_stream(std::size_t);
    explicit SyncByteStream(std::shared_ptr<detail::ByteStreamState> s) : state_(std::move(s)) {}

    std::shared_ptr<detail::ByteStreamState> state_;
    std::optional<std::vector<std::uint8_t>> current_;  // the chunk being read; holds a permit
    std::size_t position_ = 0;
    bool done_ = false;
};

// A stream whose producer may have at most `max_chunks_in_flight` (at least 1) chunks
// queued or being read.
std::pair<ByteStreamProducer, SyncByteStream> byte_stream(std::size_t max_chunks_in_flight);

}  // namespace vrn_utilities::unasync
