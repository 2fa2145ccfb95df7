/*
 * Checks how a process learns that it is a test run, how a thread carries a test name and storage
 * folder, and the buffer that mock writers share. Names and folders are held by guards, so the
 * inner blocks mark where a value must end and the outer one return. This context belongs to one
 * thread and reaches another only by being captured and opened there as a scope. The test mark
 * belongs to the process and outlasts its guard, so the test that needs an unmarked process works
 * in a child.
 */
#include "utilities/testing/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace vt = vrn_utilities::testing;
namespace fs = std::filesystem;

namespace {

// Skipped when started by hand, because the answer would then depend on whether a named test had
// already run in this process.
TEST(IsInTest, TrueUnderCTest) {
    // CTest sets VRN_TEST_THREADS and VRN_TEST_TMPDIR for every registered test.
    if (std::getenv("VRN_TEST_THREADS") == nullptr) GTEST_SKIP() << "not run by CTest";
    EXPECT_TRUE(vt::is_in_test());
}

TEST(IsInTest, ExecutablePathRule) {
    // A path counts when both target and deps are among the folders above the executable, in
    // either order. The last component does not count, so /src/app/target/deps is no test run.
    const struct {
        const char* path;
        bool marks;
    } cases[] = {
        {"/src/app/target/debug/deps/installer-1234", true},
        {"/x/deps/y/target/z", true},
        {"/src/app/target/debug/installer", false},
        {"/opt/deps/installer", false},
        {"/home/tester/test/installer", false},
        {"/src/app/target/deps", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::path_marks_test_run(c.path), c.marks) << c.path;
}

TEST(TestName, PushAndRestore) {
    EXPECT_EQ(vt::try_get_current_test_name(), std::nullopt);
    {
        auto outer = vt::push_current_test_name("outer");
        EXPECT_EQ(vt::try_get_current_test_name(), "outer");
        {
            // Pushing no name hides the outer one instead of leaving it visible; the end of the
            // guard brings it back.
            auto none = vt::push_current_test_name(std::nullopt);
            EXPECT_EQ(vt::try_get_current_test_name(), std::nullopt);
        }
        EXPECT_EQ(vt::try_get_current_test_name(), "outer");
        EXPECT_TRUE(vt::is_in_test());
    }
    EXPECT_EQ(vt::try_get_current_test_name(), std::nullopt);
    // Once a named test registered, the process stays in test mode.
    EXPECT_TRUE(vt::is_in_test());
}

TEST(TestName, IsPerThread) {
    auto guard = vt::push_current_test_name("main-thread");
    // Starts with a value, so the empty result below can only come from the assignment in the
    // thread.
    std::optional<std::string> seen = "unset";
    std::thread([&] { seen = vt::try_get_current_test_name(); }).join();
    EXPECT_EQ(seen, std::nullopt);
}

TEST(TaskContext, ScopesAndLookupOrder) {
    // Empty at the start and again at the end, so no guard here or in an earlier test on this
    // thread has leaked its folder.
    EXPECT_EQ(vt::try_get_test_storage_dir(), std::nullopt);
    {
        auto sync = vt::set_test_storage_dir_sync(fs::path("/sync"));
        EXPECT_EQ(vt::try_get_test_storage_dir(), fs::path("/sync"));
        {
            auto task = vt::scope_optional_test_context("task-name", fs::path("/task"));
            // The task's folder comes first; the thread's name comes before the task's.
            EXPECT_EQ(vt::try_get_test_storage_dir(), fs::path("/task"));
            EXPECT_EQ(vt::try_get_current_test_name(), "task-name");
            auto name = vt::push_current_test_name("thread-name");
            EXPECT_EQ(vt::try_get_current_test_name(), "thread-name");
        }
        EXPECT_EQ(vt::try_get_test_storage_dir(), fs::path("/sync"));
        EXPECT_EQ(vt::try_get_current_test_name(), std::nullopt);
        {
            // A task scope without a folder does not hide the thread's folder, so the lookup falls
            // through to it.
            auto only_name = vt::scope_optional_test_context("n", std::nullopt);
            EXPECT_EQ(vt::try_get_test_storage_dir(), fs::path("/sync"));
            EXPECT_EQ(vt::try_get_current_test_name(), "n");
        }
        {
            // Unlike a nameless push, an empty folder leaves the outer one in force, and the end
            // of this guard must not clear it either.
            auto none = vt::set_test_storage_dir_sync(std::nullopt);
            EXPECT_EQ(vt::try_get_test_storage_dir(), fs::path("/sync"));
        }
        EXPECT_EQ(vt::try_get_test_storage_dir(), fs::path("/sync"));
    }
    EXPECT_EQ(vt::try_get_test_storage_dir(), std::nullopt);
}

TEST(TaskContext, CaptureCarriesToAnotherThread) {
    auto name = vt::push_current_test_name("carried");
    auto dir = vt::set_test_storage_dir_sync(fs::path("/carried"));
    // Taken while both guards are alive, as the snapshot holds what is in force at the time of the
    // call.
    const vt::TestContext ctx = vt::capture_test_context();
    vt::TestContext seen;
    std::thread([&] {
        // The new thread starts with no context of its own, so whatever it captures inside this
        // scope came through ctx.
        auto scope = vt::scope_optional_test_context(ctx.name, ctx.storage_dir);
        seen = vt::capture_test_context();
    }).join();
    EXPECT_EQ(seen.name, "carried");
    EXPECT_EQ(seen.storage_dir, fs::path("/carried"));
}

TEST(MockWriter, AppendsRawBytesAndCountsThem) {
    // The buffer is shared by the whole process, so it is cleared first to drop what other tests
    // wrote.
    vt::clear_global_buf();
    vt::MockWriter w;
    auto n = w.write("line one\n");
    ASSERT_TRUE(n.has_value());
    // Eight characters and the line feed. The count is in bytes, and the invalid byte below is
    // also counted once and stored unchanged.
    EXPECT_EQ(*n, 9u);
    EXPECT_EQ(*w.write("bad \xff\n"), 6u);
    EXPECT_EQ(vt::global_buf_contents(), "line one\nbad \xff\n");
    vt::clear_global_buf();
    EXPECT_EQ(vt::global_buf_contents(), "");
}

TEST(MockWriter, ConcurrentWritesStayWhole) {
    vt::clear_global_buf();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            // Each thread has its own writer; only the buffer behind them is shared.
            vt::MockWriter w;
            for (int i = 0; i < 50; ++i) (void)w.write("abcdefgh\n");
        });
    }
    for (auto& t : threads) t.join();
    const std::string all = vt::global_buf_contents();
    EXPECT_EQ(all.size(), 4u * 50u * 9u);
    // All lines are equal and nine bytes long, so the order of the threads does not matter, but a
    // write split by another would show up in some slice.
    for (std::size_t i = 0; i < all.size(); i += 9) EXPECT_EQ(all.substr(i, 9), "abcdefgh\n");
    vt::clear_global_buf();
}

}  // namespace

namespace {

// Outside CTest's environment and without a registered name, the process is no test run; a
// nameless push keeps it so, a named one makes it one for good.
TEST(IsInTestDeathTest, OnlyANamedTestMarksTheProcess) {
    // The block runs in a child process, so the cleared variables and the lasting mark do not
    // reach other tests. GoogleTest runs suites whose names end in DeathTest first, before another
    // test can mark the parent. Each failed expectation sets its own bit: exit code 5 would mean
    // the process was marked from the start (1) and the named push did not mark it (4). The code
    // leaves through _Exit, which runs no exit handlers.
    EXPECT_EXIT(
        {
            unsetenv("VRN_TEST_THREADS");
            unsetenv("VRN_TEST_TMPDIR");
            int code = 0;
            if (vt::is_in_test()) code |= 1;
            {
                auto g = vt::push_current_test_name(std::nullopt);
                if (vt::is_in_test()) code |= 2;
            }
            {
                auto g = vt::push_current_test_name("named");
                if (!vt::is_in_test()) code |= 4;
            }
            if (!vt::is_in_test()) code |= 8;
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
