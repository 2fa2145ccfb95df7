// Threads that used every piece of per-thread state end cleanly: their thread-local slots
// have no destructors (under MinGW-w64 one with a destructor crashes or hangs the thread at
// exit).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/thread/thread_name.h"
#include "utilities/logging/event.h"
#include "utilities/logging/log_sink.h"
#include "utilities/testing/testing.h"

namespace {

namespace logging = vrn_utilities::logging;
namespace testing_hooks = vrn_utilities::testing;

// Refuses every level and drops whatever reaches it, so the span of each worker prints nothing
// through this sink.
struct IgnoringSink final : vrn::log::Sink {
    bool enabled(vrn::log::Level, std::string_view) const noexcept override { return false; }
    void write_own(vrn::log::Level, std::string_view, std::string_view, std::uint32_t,
                   std::uint32_t, std::string) noexcept override {}
};

// Uses every per-thread slot of the program and records what the thread saw.
void use_every_thread_slot(int index, std::vector<std::string>& seen) {
    // The index makes each name unique, so a slot shared between threads by mistake would show up
    // as another worker's name.
    const std::string name = "exit-test-worker-" + std::to_string(index);
    ASSERT_TRUE(vrn::platform::set_current_thread_name(name).has_value());
    auto name_guard = testing_hooks::push_current_test_name(name);
    auto dir_guard = testing_hooks::set_test_storage_dir_sync(std::filesystem::path("dir"));
    // This scope lies inside the two above. The folder read back is "task", yet the name is still
    // the plain worker name, without "-task": worker 3 records
    // "exit-test-worker-3|exit-test-worker-3|task|1".
    auto task_guard =
        testing_hooks::scope_optional_test_context(name + "-task", std::filesystem::path("task"));
    const logging::Span span(logging::Level::Info, "vrn_utilities::testing", "worker", {});
    // Each thread writes only its own element of a vector sized beforehand, so no lock is needed.
    seen[static_cast<std::size_t>(index)] =
        vrn::platform::current_thread_name() + "|" +
        testing_hooks::try_get_current_test_name().value_or("") + "|" +
        testing_hooks::try_get_test_storage_dir().value_or("").string() + "|" +
        std::to_string(logging::current_span_scope().size());
}

TEST(ThreadExit, ThreadsThatUsedEveryThreadLocalEndAndJoin) {
    // The sink is installed by address, so it is static and outlives this test's body.
    static IgnoringSink sink;
    if (vrn::log::installed_sink() == nullptr) vrn::log::install_sink(&sink);
    constexpr int kThreads = 8;
    std::vector<std::string> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(use_every_thread_slot, i, std::ref(seen));
    }
    // Reading the results needs the joins first, and a thread that hangs at its exit would block
    // here.
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        const std::string name = "exit-test-worker-" + std::to_string(i);
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], name + "|" + name + "|task|1");
    }
}

}  // namespace
