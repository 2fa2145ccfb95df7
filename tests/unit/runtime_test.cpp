/*
 * Exercises stop flags, channels, helper threads and task sets through their public behaviour,
 * with real threads. Order between threads comes from a latch, a join or the channel itself, so a
 * result does not hang on how fast a thread starts. Waits that must be ended by an event get a
 * very long limit: a missed wake-up then shows as a stuck test, not as a pass. Jobs often capture
 * locals by reference, so a test joins its threads or drains its set before it reads what they
 * wrote.
 */
#include "utilities/runtime/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread/thread_name.h"
#include "utilities/testing/testing.h"

namespace {

namespace rt = vrn_utilities::runtime;
namespace vt = vrn_utilities::testing;
using namespace std::chrono_literals;

// A one-shot latch for ordering threads in tests without timing.
class Gate {
  public:
    // The flag changes under the mutex; otherwise a waiter could test it as false, miss the
    // notification and then sleep for good.
    void open() {
        {
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // The predicate covers both a gate opened before the call and a spurious wake-up. Nothing
    // closes the gate again, so later calls return at once.
    void wait() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return open_; });
    }
    // Whether the gate opened within `limit`.
    bool wait_for(std::chrono::nanoseconds limit) {
        // The result is the predicate's last value, so a gate that opens just as the limit runs
        // out still counts as opened.
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, limit, [&] { return open_; });
    }

  private:
    // Guards open_; the condition variable must be used with this mutex.
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Used where an event must end the wait; the limit itself is not meant to be reached.
constexpr auto kForever = std::chrono::hours(1);

// ---- StopFlag

TEST(StopFlag, SleepRunsToItsEndWithoutAStop) {
    rt::StopFlag stop;
    EXPECT_FALSE(stop.stop_requested());
    EXPECT_EQ(rt::sleep_for(1ms, stop), rt::Wake::Elapsed);
    // A negative time counts as already over; it must not turn into a huge unsigned wait.
    EXPECT_EQ(rt::sleep_for(-1ms, stop), rt::Wake::Elapsed);
}

TEST(StopFlag, SleepReturnsAtOnceWhenAlreadyStopped) {
    rt::StopFlag stop;
    stop.request_stop();
    EXPECT_TRUE(stop.stop_requested());
    // The stop came before the sleep, so there is no wake-up to catch: the sleep has to look at
    // the flag before it blocks.
    EXPECT_EQ(rt::sleep_for(kForever, stop), rt::Wake::Stopped);
}

TEST(StopFlag, StopWakesASleeperOnAnotherThread) {
    rt::StopFlag stop;
    // Starts as the wrong answer, so a sleeper that never reports a stop fails the check.
    rt::Wake wake = rt::Wake::Elapsed;
    // The sleeper holds a copy, so the test also shows that copies share one stop state. The stop
    // may come before or during the sleep; both orders must give Stopped.
    std::thread sleeper(
        [&, copy = stop] { wake = copy.sleep_for(std::chrono::nanoseconds::max()); });
    stop.request_stop();
    // The join puts the sleeper's write to wake before the read below.
    sleeper.join();
    EXPECT_EQ(wake, rt::Wake::Stopped);
}

// ---- Channel

TEST(Channel, DeliversInSendingOrderThenClosesAfterTheLastSender) {
    auto [tx, rx] = rt::channel<int>();
    // The copy is a second sender on the same channel, which stays open until both are gone.
    auto tx2 = tx;
    ASSERT_TRUE(tx.send(1));
    ASSERT_TRUE(tx2.send(2));
    { auto gone = std::move(tx); }
    // One sender has gone by now, but the value it sent stays queued and still comes first.
    EXPECT_EQ(rx.try_recv(), 1);
    ASSERT_TRUE(tx2.send(3));
    { auto gone = std::move(tx2); }
    // No sender is left, yet 2 and 3 are still queued: closing is reported only after the queue
    // has been drained.
    EXPECT_EQ(rx.recv(), 2);
    EXPECT_EQ(rx.recv_for(kForever), 3);
    EXPECT_EQ(rx.recv(), std::unexpected(rt::RecvError::Closed));
    // A closed channel answers at once, without using up the time-out.
    EXPECT_EQ(rx.recv_for(kForever), std::unexpected(rt::RecvError::Closed));
    EXPECT_EQ(rx.try_recv(), std::unexpected(rt::RecvError::Closed));
}

TEST(Channel, ReportsEmptyAndTimeOutWhileASenderLives) {
    auto [tx, rx] = rt::channel<std::string>();
    EXPECT_EQ(rx.try_recv(), std::unexpected(rt::RecvError::Empty));
    // The live sender makes the difference here: with tx gone the answer would be Closed.
    EXPECT_EQ(rx.recv_for(1ms), std::unexpected(rt::RecvError::TimedOut));
    EXPECT_FALSE(tx.is_closed());
}

TEST(Channel, ATimeOutPastTheClocksRangeWaitsForTheValue) {
    auto [tx, rx] = rt::channel<int>();
    // The pause only makes it likely that the receiver waits before the value comes; the
    // result is the same either way.
    std::thread producer([tx = std::move(tx)] {
        std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(tx.send(5));
    });
    // Adding this limit to the current time overflows the clock's range. A deadline that wrapped
    // round would lie in the past and give TimedOut instead of 5.
    EXPECT_EQ(rx.recv_for(std::chrono::nanoseconds::max()), 5);
    producer.join();
    // The thread's closure owned the only sender, so its end closes the channel and this call does
    // not wait.
    EXPECT_EQ(rx.recv_for(std::chrono::nanoseconds::max()), std::unexpected(rt::RecvError::Closed));
}

TEST(Channel, AWaitingReceiverWakesWhenTheLastSenderGoes) {
    // Both receive forms are run, as each must notice the last sender leaving.
    for (const bool with_timeout : {true, false}) {
        auto [tx, rx] = rt::channel<int>();
        auto tx2 = tx;
        // Starts as a plain value, so the check fails if the receiver never stores its result.
        std::expected<int, rt::RecvError> got = 0;
        std::thread receiver([&, rx = std::move(rx)]() mutable {
            got = with_timeout ? rx.recv_for(kForever) : rx.recv();
        });
        { auto gone = std::move(tx); }
        { auto gone = std::move(tx2); }
        // The senders may go before the receiver starts waiting or after; it must see Closed
        // either way. The join also orders its write to got before the read.
        receiver.join();
        EXPECT_EQ(got, std::unexpected(rt::RecvError::Closed)) << "with time-out: " << with_timeout;
    }
}

TEST(Channel, SendFailsOnceEveryReceiverIsGone) {
    auto [tx, rx] = rt::channel<int>();
    auto rx2 = rx;
    { auto gone = std::move(rx); }
    // One receiver copy is enough for a send to succeed, even if it never reads the value.
    EXPECT_TRUE(tx.send(1));
    { auto gone = std::move(rx2); }
    EXPECT_TRUE(tx.is_closed());
    EXPECT_FALSE(tx.send(2));
}

TEST(Channel, CollectsFromManyProducers) {
    auto [tx, rx] = rt::channel<int>();
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        // Each producer gets its own sender copy. The original is dropped after the loop; if it
        // lived on, the channel would never close and the receive loop below would not end.
        producers.emplace_back([p, tx = tx] {
            for (int i = 0; i < 100; ++i) ASSERT_TRUE(tx.send(p * 100 + i));
        });
    }
    { auto gone = std::move(tx); }
    std::set<int> seen;
    // Starts at -1 because each producer's first item is 0, which must count as greater.
    std::vector<int> last(4, -1);
    while (auto v = rx.recv()) {
        // A value carries its producer and its item: 203 is item 3 of producer 2, as 203 / 100 is
        // 2 and 203 % 100 is 3.
        EXPECT_GT(*v % 100, last[*v / 100]);  // each producer's values keep their order
        last[*v / 100] = *v % 100;
        seen.insert(*v);
    }
    for (auto& t : producers) t.join();
    // The set drops duplicates, so 400 distinct values mean that none of the 4 * 100 was lost or
    // sent twice.
    EXPECT_EQ(seen.size(), 400u);
}

TEST(Channel, ClosesWhenAWorkerThreadEndsByAFault) {
    auto [tx, rx] = rt::channel<int>();
    Gate sent;
    // The closure owns the only sender, so the channel can close only if the fault still destroys
    // the closure.
    auto status = rt::spawn_detached("vrn-test-faulty", [tx = std::move(tx), &sent] {
        EXPECT_TRUE(tx.send(7));
        sent.open();
        vrn::fault("worker invariant broken");
    });
    ASSERT_TRUE(status);
    sent.wait();
    EXPECT_EQ(rx.recv(), 7);
    // Closed arrives only once the closure has dropped its sender, which comes after open() has
    // returned. So the detached thread has finished with the gate before the gate leaves scope.
    EXPECT_EQ(rx.recv(), std::unexpected(rt::RecvError::Closed));
}

TEST(SpawnDetached, NamesTheThread) {
    auto [tx, rx] = rt::channel<std::string>();
    // The name has 21 characters, more than the 15 that Linux keeps for a thread, so it must come
    // back whole and not cut short.
    ASSERT_TRUE(rt::spawn_detached("vrn-test-named-thread", [tx = std::move(tx)] {
        EXPECT_TRUE(tx.send(vrn::platform::current_thread_name()));
    }));
    EXPECT_EQ(rx.recv(), "vrn-test-named-thread");
}

// ---- Test context

TEST(CarriedTestContext, InstallsAndRestoresTheThreadSlots) {
    // Runs on a thread of its own, so that the test runner's thread slots are not touched.
    std::thread t([] {
        // The guards need names: a temporary would end at once and take its value out of the slot.
        auto outer_name = vt::push_current_test_name("outer");
        auto outer_dir = vt::set_test_storage_dir_sync(std::filesystem::path("/outer"));
        {
            rt::CarriedTestContext::Scope scope(
                rt::CarriedTestContext("inner", std::filesystem::path("/inner")));
            EXPECT_EQ(vt::try_get_current_test_name(), "inner");
            EXPECT_EQ(vt::try_get_test_storage_dir(), std::filesystem::path("/inner"));
        }
        EXPECT_EQ(vt::try_get_current_test_name(), "outer");
        EXPECT_EQ(vt::try_get_test_storage_dir(), std::filesystem::path("/outer"));
        {
            // Nothing carried: the name slot is emptied, the folder slot left alone.
            rt::CarriedTestContext::Scope scope{rt::CarriedTestContext()};
            // The scope above is built with braces because, with parentheses, that line would
            // declare a function instead of an object.
            EXPECT_EQ(vt::try_get_current_test_name(), std::nullopt);
            EXPECT_EQ(vt::try_get_test_storage_dir(), std::filesystem::path("/outer"));
        }
        EXPECT_EQ(vt::try_get_current_test_name(), "outer");
    });
    t.join();
}

TEST(SpawnBlocking, RunsWithTheCallersNameAndFolder) {
    auto name = vt::push_current_test_name("runtime_test.spawn_blocking");
    auto dir = vt::set_test_storage_dir_sync(std::filesystem::path("/tmp/runtime-test-dir"));
    // The name and folder are taken from the calling thread at the spawn and put in place on the
    // thread that runs the callable.
    auto handle = rt::spawn_blocking_with_current_test_name([] {
        return std::make_pair(vt::try_get_current_test_name(), vt::try_get_test_storage_dir());
    });
    auto seen = handle.get();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->first, "runtime_test.spawn_blocking");
    EXPECT_EQ(seen->second, std::filesystem::path("/tmp/runtime-test-dir"));
}

TEST(SpawnBlocking, TurnsAFaultIntoAFailedTask) {
    // The return type has to be spelled out: the body never returns, so it would be deduced as
    // void.
    auto handle = rt::spawn_blocking_with_current_test_name([]() -> int { vrn::fault("broken"); });
    auto r = handle.get();
    ASSERT_FALSE(r);
    // The fault's own text is kept after a fixed prefix, and get() returns it as an error instead
    // of throwing.
    EXPECT_EQ(r.error().own_message(), "task failed with a fault: broken");

    auto ok = rt::spawn_blocking_with_current_test_name([] { return 5; });
    EXPECT_EQ(ok.get(), 5);
    auto unit = rt::spawn_blocking_with_current_test_name([] {});
    // A callable that returns nothing still yields a result that tells success from failure.
    EXPECT_TRUE(unit.get());
}

// ---- TaskSet

TEST(TaskSet, IsEmptyWithoutJobs) {
    rt::TaskSet<int> set(2);
    EXPECT_TRUE(set.is_empty());
    // With no jobs left, join_next() returns an empty optional instead of waiting; the draining
    // loops below rely on this to end.
    EXPECT_FALSE(set.join_next().has_value());
}

TEST(TaskSet, RunsAtMostTheLimitAtOnce) {
    rt::TaskSet<int> set(3);
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    for (int i = 0; i < 12; ++i) {
        set.spawn([&, i](const rt::JobContext&) {
            const int now = ++running;
            int seen = peak.load();
            // Raises peak to now unless another job has already recorded as much. A failed
            // exchange reloads seen: with now at 2 and peak just set to 3, seen becomes 3 and the
            // loop ends.
            while (seen < now && !peak.compare_exchange_weak(seen, now)) {
            }
            // Gives other jobs a chance to overlap with this one, so that breaking the limit could
            // show in peak.
            std::this_thread::yield();
            --running;
            return i;
        });
    }
    // Some jobs may have finished by now; a job counts until join_next() has handed its result
    // over.
    EXPECT_EQ(set.len(), 12u);
    std::set<int> results;
    // The outer optional says whether a job was left, the inner result whether it ran to its end;
    // **r is the job's value.
    while (auto r = set.join_next()) {
        ASSERT_TRUE(*r);
        results.insert(**r);
    }
    EXPECT_EQ(results.size(), 12u);
    EXPECT_LE(peak.load(), 3);
    EXPECT_TRUE(set.is_empty());
}

TEST(TaskSet, HandsResultsBackInCompletionOrder) {
    rt::TaskSet<std::string> set(2);
    Gate first_may_finish;
    // This job stays in one of the two slots until the gate opens, which happens only after the
    // other result was received. If results came in spawning order, the first join_next() would
    // never return.
    set.spawn([&](const rt::JobContext&) {
        first_may_finish.wait();
        return std::string("slow");
    });
    set.spawn([](const rt::JobContext&) { return std::string("fast"); });
    auto first = set.join_next();
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, "fast");
    first_may_finish.open();
    auto second = set.join_next();
    ASSERT_TRUE(second && *second);
    EXPECT_EQ(**second, "slow");
    EXPECT_FALSE(set.join_next().has_value());
}

TEST(TaskSet, ReportsAFaultingJobAsFailedAndGoesOn) {
    // With a limit of one the jobs run one after another in spawning order, so the list of
    // outcomes has a fixed order.
    rt::TaskSet<vrn::Status> set(1);
    set.spawn([](const rt::JobContext&) -> vrn::Status { vrn::fault("chunk invariant"); });
    // An exception from a library is reported just like a fault, with its what() text as the
    // message.
    set.spawn([](const rt::JobContext&) -> vrn::Status { throw std::runtime_error("library"); });
    set.spawn([](const rt::JobContext&) -> vrn::Status { return vrn::fail("ordinary error"); });
    set.spawn([](const rt::JobContext&) -> vrn::Status { return vrn::ok(); });

    std::vector<std::string> outcomes;
    while (auto r = set.join_next()) {
        // Two kinds of failure are kept apart: the job did not run to its end, or it did and
        // returned an error Status of its own.
        if (!*r) {
            outcomes.push_back("failed task: " + r->error().own_message());
        } else if (!**r) {
            outcomes.push_back("error: " + (**r).error().own_message());
        } else {
            outcomes.push_back("ok");
        }
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{
                            "failed task: task failed with a fault: chunk invariant",
                            "failed task: task failed with a fault: library",
                            "error: ordinary error",
                            "ok",
                        }));
}

TEST(TaskSet, AFaultingJobReleasesTheSenderItHeld) {
    auto [tx, rx] = rt::channel<int>();
    rt::TaskSet<int> set(1);
    // The sender moves into the job, so nothing outside the closure keeps the channel open.
    set.spawn([tx = std::move(tx)](const rt::JobContext&) -> int {
        EXPECT_TRUE(tx.send(1));
        vrn::fault("job invariant");
    });
    auto r = set.join_next();
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
    EXPECT_EQ(rx.recv(), 1);
    // The set is still alive here, so the closure must be destroyed when its job ends, not when
    // the set goes.
    EXPECT_EQ(rx.recv(), std::unexpected(rt::RecvError::Closed));
}

TEST(TaskSet, AbortStopsRunningJobsAndCancelsWaitingOnes) {
    rt::TaskSet<rt::Wake> set(2);
    std::atomic<int> started{0};
    Gate both_started;
    for (int i = 0; i < 2; ++i) {
        set.spawn([&](const rt::JobContext& ctx) {
            // The second job to start opens the gate, so the abort below finds both running; a job
            // that had not started would be cancelled instead of stopped.
            if (++started == 2) both_started.open();
            return ctx.sleep_for(kForever);
        });
    }
    // Both slots are held by sleeping jobs, which leaves this one queued.
    set.spawn([](const rt::JobContext&) { return rt::Wake::Elapsed; });  // never starts
    both_started.wait();
    set.abort();
    EXPECT_TRUE(set.stop_flag().stop_requested());

    int stopped = 0;
    int cancelled = 0;
    while (auto r = set.join_next()) {
        // A running job ends by itself and its value is kept, here Stopped; a job that was still
        // waiting has no value and comes back as an error.
        if (*r) {
            EXPECT_EQ(**r, rt::Wake::Stopped);
            ++stopped;
        } else {
            EXPECT_EQ(r->error().own_message(), "task was cancelled");
            EXPECT_EQ(r->error().kind(), vrn::ErrorKind::Cancelled);
            ++cancelled;
        }
    }
    EXPECT_EQ(stopped, 2);
    EXPECT_EQ(cancelled, 1);

    // After an abort the set still accepts a job and still hands back a result for it, but a
    // failed one.
    set.spawn([](const rt::JobContext&) { return rt::Wake::Elapsed; });
    auto late = set.join_next();
    ASSERT_TRUE(late);
    EXPECT_FALSE(*late);
}

TEST(TaskSet, DestructorStopsAndJoinsRunningJobs) {
    std::atomic<bool> finished{false};
    Gate started;
    {
        rt::TaskSet<void> set(1);
        // Both captured locals are declared outside the set's scope, so they outlive the job that
        // the destructor joins.
        set.spawn([&](const rt::JobContext& ctx) {
            started.open();
            (void)ctx.sleep_for(kForever);
            finished = true;
        });
        // Without this wait the set might be destroyed before the job starts, and finished would
        // stay false.
        started.wait();
    }
    // True only if the destructor both woke the sleeper and waited for the job's last write.
    EXPECT_TRUE(finished.load());
}

// Spawns a job that returns `i` and posts to the owner a note of `i` in `events`, checking
// that the note is made on the thread that spawned the job.
void spawn_posting_job(rt::TaskSet<int>& set, int i, std::vector<int>& events) {
    // The owner's id is computed here, on the spawning thread; inside the body it would be the id
    // of the thread running the job. The job refers to events, so events must outlive it.
    set.spawn([&events, i, owner = std::this_thread::get_id()](const rt::JobContext& ctx) {
        ctx.post_to_owner([&events, i, owner] {
            EXPECT_EQ(std::this_thread::get_id(), owner);
            events.push_back(i);
        });
        return i;
    });
}

TEST(TaskSet, RunsPostedWorkOnTheOwnerThread) {
    rt::TaskSet<int> set(2);
    std::vector<int> events;  // touched only on the owner thread
    for (int i = 0; i < 4; ++i) {
        spawn_posting_job(set, i, events);
    }
    int results = 0;
    while (auto r = set.join_next()) ++results;
    EXPECT_EQ(results, 4);
    // Two jobs may run at once, so the notes can arrive in any order; sorting leaves only the
    // question whether each came once.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<int>{0, 1, 2, 3}));
}

TEST(TaskSet, AJobContextKeptPastItsSetDropsWhatItPosts) {
    std::optional<rt::JobContext> kept;
    {
        rt::TaskSet<int> set(1);
        set.spawn([&kept](const rt::JobContext& ctx) {
            kept.emplace(ctx);
            return 0;
        });
        // Makes sure the job has run, as kept is empty until then and is dereferenced below.
        ASSERT_TRUE(set.join_next());
    }
    bool ran = false;
    // The set is gone and nobody is left to run the work, so it must neither run here nor be kept.
    kept->post_to_owner([&ran] { ran = true; });
    EXPECT_FALSE(ran);
    // Destroying the set leaves its stop flag raised for contexts that outlive it.
    EXPECT_TRUE(kept->stop_requested());
}

TEST(TaskSet, JobsSeeTheSpawningThreadsTestContext) {
    auto name = vt::push_current_test_name("runtime_test.task_set");
    auto dir = vt::set_test_storage_dir_sync(std::filesystem::path("/tmp/task-set-dir"));
    rt::TaskSet<std::pair<std::optional<std::string>, std::optional<std::filesystem::path>>> set(1);
    set.spawn([](const rt::JobContext&) {
        return std::make_pair(vt::try_get_current_test_name(), vt::try_get_test_storage_dir());
    });
    auto r = set.join_next();
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->first, "runtime_test.task_set");
    EXPECT_EQ((*r)->second, std::filesystem::path("/tmp/task-set-dir"));
}

// The set each thread last ran a job of (-1: none yet); trivially destructible, so nothing runs
// at thread end.
thread_local int t_last_set = -1;

TEST(TaskSet, SetsOneAfterAnotherRunOnThreadsOfEarlierSets) {
    // Two jobs a set: join_next runs a set's lone job on the owner's thread itself, so only
    // with two does one of each set surely run on a pool thread.
    const std::thread::id owner = std::this_thread::get_id();
    bool ran_on_an_earlier_sets_thread = false;
    for (int i = 0; i < 20; ++i) {
        rt::TaskSet<bool> set(2);
        for (int j = 0; j < 2; ++j) {
            set.spawn([i, owner](const rt::JobContext&) {
                // Both limits on t_last_set matter: -1 marks a thread that has run no job of this
                // test, and i marks one that ran this same set's other job. In set 3, a pool
                // thread that still holds 2 counts as taken over.
                const bool earlier =
                    std::this_thread::get_id() != owner && t_last_set >= 0 && t_last_set != i;
                t_last_set = i;
                return earlier;
            });
        }
        while (auto r = set.join_next()) {
            ASSERT_TRUE(*r);
            // One hit in 20 rounds is enough, as a round may get a new thread.
            ran_on_an_earlier_sets_thread = ran_on_an_earlier_sets_thread || **r;
        }
    }
    EXPECT_TRUE(ran_on_an_earlier_sets_thread);
}

TEST(TaskSet, AThreadTakenOverFromAnEarlierSetKeepsNoneOfItsTestContext) {
    // Read before the guards below replace them, as these are the values the second set must
    // carry.
    const auto owner_name = vt::try_get_current_test_name();
    const auto owner_dir = vt::try_get_test_storage_dir();
    {
        auto name = vt::push_current_test_name("runtime_test.earlier_set");
        auto dir = vt::set_test_storage_dir_sync(std::filesystem::path("/tmp/earlier-set-dir"));
        rt::TaskSet<int> set(4);
        for (int i = 0; i < 4; ++i) set.spawn([](const rt::JobContext&) { return 0; });
        // Draining the set ends its jobs while the guards still live, so its threads are free to
        // be taken over by the next set.
        while (set.join_next()) {
        }
    }
    rt::TaskSet<std::pair<std::optional<std::string>, std::optional<std::filesystem::path>>> set(4);
    for (int i = 0; i < 4; ++i) {
        set.spawn([](const rt::JobContext&) {
            return std::make_pair(vt::try_get_current_test_name(), vt::try_get_test_storage_dir());
        });
    }
    while (auto r = set.join_next()) {
        ASSERT_TRUE(*r);
        // A name left behind by the earlier set would show up here on a reused thread.
        EXPECT_EQ((*r)->first, owner_name);
        EXPECT_EQ((*r)->second, owner_dir);
    }
}

TEST(TaskSet, ALoneJobsPostedWorkRunsOnTheOwnerBeforeItsResult) {
    rt::TaskSet<int> set(4);
    std::vector<int> events;  // touched only on the owner thread
    std::vector<int> expected;
    for (int i = 0; i < 3; ++i) {
        spawn_posting_job(set, i, events);
        auto r = set.join_next();
        ASSERT_TRUE(r && *r);
        EXPECT_EQ(**r, i);
        expected.push_back(i);
        // After the round with i = 1, events must already be {0, 1}: the note has run by the time
        // join_next() returns the job's result.
        EXPECT_EQ(events, expected);
    }
}

TEST(TaskSet, TwoSetsAtOnceEachRunTheirJobs) {
    // The first set's job waits for the second set's, and the first set is joined first: the
    // owner is held inside (or waiting on) the first job, so the second job must run on a pool
    // thread. Without one the wait runs out and the first job reports it.
    Gate second_ran;
    // Both sets come after the gate, so they are destroyed before it, and no job can use it once
    // it is gone.
    rt::TaskSet<bool> first(1);
    // The limit turns a second job that never runs into a false result rather than a hung test.
    first.spawn([&](const rt::JobContext&) { return second_ran.wait_for(30s); });
    rt::TaskSet<bool> second(1);
    second.spawn([&](const rt::JobContext&) {
        second_ran.open();
        return true;
    });
    auto a = first.join_next();
    auto b = second.join_next();
    ASSERT_TRUE(a && *a && b && *b);
    EXPECT_TRUE(**a) << "the second set's job did not run while the first set's job waited";
    EXPECT_TRUE(**b);
}

}  // namespace
