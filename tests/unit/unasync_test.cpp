/*
 * Runs work from ordinary blocking callers on a background worker thread and checks what comes
 * back: the output, the work's own error, or a fixed message when the work dies. Most executor
 * tests share one process-wide executor, so a task that broke the worker would disturb the tests
 * after it; those on start-up and self-calls start their own. The later tests cover a byte stream
 * whose producer side sends chunks, an error or an end, and whose reader side takes them with
 * blocking reads. There the number of permits limits how many chunks can wait, which decides
 * whether a test needs a second thread.
 */
#include "utilities/unasync/unasync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread/thread_name.h"
#include "utilities/testing/testing.h"

namespace {

namespace ua = vrn_utilities::unasync;
namespace vt = vrn_utilities::testing;

// Uses EXPECT because ASSERT works only in functions that return void.
const ua::UnasyncExecutor& shared() {
    auto ex = ua::shared_executor();
    EXPECT_TRUE(ex) << ex.error().full_text();
    // The first star opens the result, the second follows the pointer to the executor.
    return **ex;
}

TEST(UnasyncExecutor, GivesBackTheOutput) {
    const auto& ex = shared();
    EXPECT_EQ(ex.block_on([] { return 41 + 1; }), 42);
    EXPECT_EQ(ex.block_on([] { return std::string("text"); }), "text");

    bool ran = false;
    // Capturing by reference is sound here because the call returns after the work has finished.
    EXPECT_TRUE(ex.block_on([&] { ran = true; }));
    EXPECT_TRUE(ran);

    // Work that returns a Result hands back that Result as it is.
    vrn::Result<int> failed =
        ex.block_on([]() -> vrn::Result<int> { return vrn::fail("GET failed"); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().chain(), std::vector<std::string>{"GET failed"});
    EXPECT_EQ(ex.block_on([]() -> vrn::Result<int> { return 3; }), 3);
}

// Records when the work holding it is destroyed; takes a moment, so that a caller that
// returned before the destruction would see it unfinished.
struct DestroyedFlag {
    std::shared_ptr<std::atomic<bool>> destroyed = std::make_shared<std::atomic<bool>>(false);
    DestroyedFlag() = default;
    // Moving empties the source pointer, so just the last holder reports. Declaring this
    // constructor also removes the copy, which makes any closure holding the flag move-only;
    // block_on has to accept such work.
    DestroyedFlag(DestroyedFlag&& other) noexcept : destroyed(std::move(other.destroyed)) {}
    ~DestroyedFlag() {
        // A moved-from flag has nothing to report.
        if (!destroyed) return;
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
        destroyed->store(true);
    }
};

TEST(UnasyncExecutor, DestroysTheWorkBeforeTheCallReturns) {
    const auto& ex = shared();
    for (const bool with_output : {true, false}) {
        DestroyedFlag flag;
        // Kept aside before the flag moves into the closure, as flag.destroyed is null from then
        // on.
        auto destroyed = flag.destroyed;
        if (with_output) {
            EXPECT_EQ(ex.block_on([flag = std::move(flag)] { return 1; }), 1);
        } else {
            EXPECT_TRUE(ex.block_on([flag = std::move(flag)] {}));
        }
        // Read straight after the call with no waiting, so a destruction still under way on the
        // worker would show as false.
        EXPECT_TRUE(destroyed->load()) << "with output: " << with_output;
    }
}

TEST(UnasyncExecutor, RunsOnTheNamedWorkerThread) {
    const auto& ex = shared();
    auto names = ex.block_on([] {
        return std::make_pair(vrn::platform::current_thread_name(),
                              vrn::platform::kernel_thread_name());
    });
    ASSERT_TRUE(names);
    EXPECT_EQ(names->first, "vrn-unasync-worker");
    // The Linux kernel keeps at most 15 characters of a thread name, so the 18 of the full name
    // are cut after "wor".
    EXPECT_EQ(names->second, "vrn-unasync-wor");
    EXPECT_NE(ex.block_on([] { return std::this_thread::get_id(); }), std::this_thread::get_id());
}

TEST(SharedExecutor, IsOneExecutorForEveryThread) {
    std::vector<const ua::UnasyncExecutor*> seen(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // The index is copied, since the loop changes it while the threads run. Each thread writes
        // its own slot, and the slots are read after the joins.
        threads.emplace_back([&seen, i] {
            auto ex = ua::shared_executor();
            ASSERT_TRUE(ex);
            seen[i] = *ex;
        });
    }
    for (auto& t : threads) t.join();
    for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(UnasyncExecutor, EightConcurrentCallersEachGetTheirOwnResult) {
    const auto& ex = shared();
    constexpr int kCallers = 8;
    // The filler text stays in a slot if its caller stores nothing, and the check at the end then
    // prints it.
    std::vector<vrn::Result<std::string>> results(kCallers, vrn::fail("not run"));
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&, i] {
            // The guard must have a name to live through all 20 rounds; the test name belongs to
            // this calling thread.
            auto name = vt::push_current_test_name("unasync_test.caller." + std::to_string(i));
            for (int round = 0; round < 20; ++round) {
                // The task reads the test name on the worker, so caller 3 must get
                // "3/unasync_test.caller.3" even while seven others hand in work.
                results[i] = ex.block_on([i] {
                    return std::to_string(i) + "/" + vt::try_get_current_test_name().value_or("-");
                });
                // Stops at the first error, so a later round cannot overwrite it.
                if (!results[i]) return;
            }
        });
    }
    for (auto& t : callers) t.join();
    for (int i = 0; i < kCallers; ++i) {
        ASSERT_TRUE(results[i]) << results[i].error().full_text();
        EXPECT_EQ(*results[i], std::to_string(i) + "/unasync_test.caller." + std::to_string(i));
    }
}

TEST(UnasyncExecutor, AFaultingTaskFailsOnlyItsCaller) {
    const auto& ex = shared();
    // The return type is written out because the body never returns a value to deduce it from.
    auto faulted = ex.block_on([]() -> int { vrn::fault("broken invariant in a task"); });
    ASSERT_FALSE(faulted);
    EXPECT_EQ(faulted.error().full_text(),
              "Background unasync task exited without producing a result");

    // An ordinary exception ends like a fault: the caller gets the same fixed message, without the
    // exception's own text.
    auto threw = ex.block_on([]() -> int { throw std::runtime_error("library failure"); });
    ASSERT_FALSE(threw);
    EXPECT_EQ(threw.error().full_text(),
              "Background unasync task exited without producing a result");

    // The same worker must still serve the next task.
    EXPECT_EQ(ex.block_on([] { return 7; }), 7);
}

TEST(UnasyncExecutor, CarriesTheCallersTestContextIntoTheTask) {
    const auto& ex = shared();
    // Evaluated on the worker, so it returns what a task sees there and not what the caller sees.
    auto context = [] {
        return std::make_pair(vt::try_get_current_test_name(), vt::try_get_test_storage_dir());
    };
    {
        // Both guards end with this block, which takes the context away again before the second
        // half.
        auto name = vt::push_current_test_name("unasync_test.context");
        auto dir = vt::set_test_storage_dir_sync(std::filesystem::path("/tmp/unasync-storage"));
        auto seen = ex.block_on(context);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->first, "unasync_test.context");
        EXPECT_EQ(seen->second, std::filesystem::path("/tmp/unasync-storage"));
    }
    // A caller without a context leaves none behind on the worker.
    std::pair<std::optional<std::string>, std::optional<std::filesystem::path>> bare;
    // A fresh thread carries no context of its own, so a value seen by its task could only be left
    // over from the task before.
    std::thread t([&] {
        auto seen = ex.block_on(context);
        ASSERT_TRUE(seen);
        bare = *seen;
    });
    t.join();
    EXPECT_EQ(bare.first, std::nullopt);
    EXPECT_EQ(bare.second, std::nullopt);
}

TEST(UnasyncExecutor, BlockOnFromItsOwnWorkerIsAFault) {
    auto started = ua::UnasyncExecutor::start("vrn-test-unasync");
    ASSERT_TRUE(started) << started.error().full_text();
    const ua::UnasyncExecutor ex = *started;
    auto inner = ex.block_on([&ex]() -> std::string {
        // Caught inside the task, because a fault that escaped would reach the outer caller as the
        // general "exited without producing a result" message.
        try {
            (void)ex.block_on([] { return 1; });
            return "no fault";
        } catch (const vrn::Fault& f) {
            return f.what();
        }
    });
    ASSERT_TRUE(inner);
    EXPECT_EQ(*inner,
              "block_on called from a task on its own background unasync worker, which would wait "
              "for itself");
    // Another executor's worker may hand work over.
    const auto& other = shared();
    // The two executors have separate workers, so the first can wait while the second runs the
    // inner task.
    EXPECT_EQ(ex.block_on([&other] { return other.block_on([] { return 2; }).value_or(0); }), 2);
}

TEST(UnasyncExecutor, StartFailuresHaveTheirOwnMessages) {
    auto setup_failed = ua::UnasyncExecutor::start(
        "vrn-test-unasync", [] { return vrn::Status(vrn::fail("no timer driver")); });
    ASSERT_FALSE(setup_failed);
    // The chain lists the outer message first and the setup's own error after it.
    EXPECT_EQ(setup_failed.error().chain(),
              (std::vector<std::string>{"Failed to create background unasync runtime",
                                        "no timer driver"}));

    // A fault in the setup must come back as an error from start, with a different message from a
    // setup that returns a failure.
    auto died = ua::UnasyncExecutor::start("vrn-test-unasync",
                                           []() -> vrn::Status { vrn::fault("setup invariant"); });
    ASSERT_FALSE(died);
    EXPECT_EQ(died.error().full_text(), "Background unasync worker thread panicked on startup");
}

TEST(ExecutorCell, RemembersAFailedStartForEveryLaterCall) {
    int starts = 0;
    ua::ExecutorCell cell([&starts] {
        ++starts;
        return ua::UnasyncExecutor::start("vrn-test-unasync",
                                          [] { return vrn::Status(vrn::fail("cannot build")); });
    });
    auto first = cell.get();
    auto second = cell.get();
    ASSERT_FALSE(first);
    ASSERT_FALSE(second);
    // The chain has one entry here: the cell keeps the failure as a single text joined with a
    // colon, where start itself gives two entries.
    EXPECT_EQ(
        first.error().chain(),
        std::vector<std::string>{"Failed to create background unasync runtime: cannot build"});
    EXPECT_EQ(second.error(), first.error());
    // The second get returns the stored error without calling the start function again.
    EXPECT_EQ(starts, 1);
}

TEST(ExecutorCell, GivesTheSameExecutorEachTime) {
    ua::ExecutorCell cell([] { return ua::UnasyncExecutor::start("vrn-test-unasync"); });
    auto first = cell.get();
    ASSERT_TRUE(first);
    auto again = cell.get();
    ASSERT_TRUE(again);
    // Compares the pointers, so an equal but separate executor would not pass.
    EXPECT_EQ(*again, *first);
    EXPECT_EQ((*first)->block_on([] { return 9; }), 9);
}

// ---- SyncByteStream

std::string read_all(ua::SyncByteStream& s, std::size_t step, vrn::Error* error = nullptr) {
    std::string out;
    std::vector<std::uint8_t> buf(step);
    for (;;) {
        auto n = s.read(buf);
        if (!n) {
            if (error) *error = n.error();
            return out;
        }
        if (*n == 0) return out;
        // A read may fill just part of the buffer; the rest still holds older bytes.
        out.append(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*n));
    }
}

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(SyncByteStream, ReadsChunksAcrossSmallBuffersAndSkipsEmptyOnes) {
    auto [producer, stream] = ua::byte_stream(1);
    // With one permit the producer has to wait for the reader, so sending and reading need
    // separate threads.
    std::thread t([p = std::move(producer)]() mutable {
        EXPECT_TRUE(p.send_chunk(bytes("hello ")));
        // An empty chunk must be skipped, because handing it on as a read of 0 would look like the
        // end and lose "world".
        EXPECT_TRUE(p.send_chunk({}));
        EXPECT_TRUE(p.send_chunk(bytes("world")));
        EXPECT_TRUE(p.end());
    });
    // The 6 bytes of "hello " do not fit into the 4-byte buffer, so the rest of a chunk must be
    // kept for the next read.
    EXPECT_EQ(read_all(stream, 4), "hello world");
    t.join();
    std::vector<std::uint8_t> buf(8);
    EXPECT_EQ(stream.read(buf), 0u);
}

TEST(SyncByteStream, FailsWhenTheProducerGoesWithoutAnEnd) {
    auto [producer, stream] = ua::byte_stream(2);
    EXPECT_TRUE(producer.send_chunk(bytes("part")));
    { auto gone = std::move(producer); }
    vrn::Error error("none");
    // The chunk queued before the producer went is delivered first, and the error follows it.
    EXPECT_EQ(read_all(stream, 16, &error), "part");
    EXPECT_EQ(error.full_text(), "Async byte stream terminated before EOF");
    EXPECT_EQ(error.kind(), vrn::ErrorKind::UnexpectedEof);
    std::vector<std::uint8_t> buf(8);
    // The error is given once; later reads return 0.
    EXPECT_EQ(stream.read(buf), 0u);
    EXPECT_EQ(stream.read(buf), 0u);
}

TEST(SyncByteStream, ReturnsTheProducersErrorOnceThenZero) {
    auto [producer, stream] = ua::byte_stream(1);
    // The free permit lets this return before anyone reads, so one thread is enough.
    EXPECT_TRUE(producer.send_error(vrn::Error("connection reset", vrn::ErrorKind::Connect)));
    std::vector<std::uint8_t> buf(8);
    auto r = stream.read(buf);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "connection reset");
    EXPECT_EQ(stream.read(buf), 0u);
}

TEST(SyncByteStream, AnEmptyBufferReadsNothing) {
    auto [producer, stream] = ua::byte_stream(1);
    // Nothing is queued and the producer lives: a read that waited would never return.
    EXPECT_EQ(stream.read(std::span<std::uint8_t>()), 0u);
    // Sending after the read also shows that the producer was still alive during it and that the
    // permit was free.
    EXPECT_TRUE(producer.send_chunk(bytes("x")));
}

TEST(SyncByteStream, DroppingTheReaderReleasesAWaitingProducer) {
    auto [producer, stream] = ua::byte_stream(1);
    EXPECT_TRUE(producer.send_chunk(bytes("fills the only permit")));
    // Starts as true, so the false at the end must come from the refused send.
    std::atomic<bool> second_sent{true};
    std::thread t([&, p = std::move(producer)]() mutable {
        // Whether the reader goes before or during this wait, the send must return false;
        // otherwise the join below would hang.
        second_sent = p.send_chunk(bytes("waits for a permit"));
        EXPECT_TRUE(p.is_cancelled());
    });
    { auto gone = std::move(stream); }
    t.join();
    EXPECT_FALSE(second_sent.load());
}

}  // namespace
