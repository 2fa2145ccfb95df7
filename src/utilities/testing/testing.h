// Test mode and the hooks that give each test its own name and storage folder. is_in_test()
// is true only while the suite's tests run (the CTest environment, a registered test name, or
// an executable under a "/target/" + "/deps/" folder). The installer itself never sets a hook.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"

namespace vrn_utilities::testing {

// True while the suite's tests run; once a named test registered itself, for the rest of the
// process.
bool is_in_test();

// The executable-path rule of is_in_test, on the path's text with "\" turned into "/".
bool path_marks_test_run(std::string_view exe_path_text);

// Restores the thread's previous current test name when it goes out of scope.
class [[nodiscard]] TestNameGuard {
  public:
    explicit TestNameGuard(std::optional<std::string> previous) : previous_(std::move(previous)) {}
    TestNameGuard(TestNameGuard&& other) noexcept;
    TestNameGuard& operator=(TestNameGuard&&) = delete;
    TestNameGuard(const TestNameGuard&) = delete;
    TestNameGuard& operator=(const TestNameGuard&) = delete;
    ~TestNameGuard();

  private:
    std::optional<std::string> previous_;
    bool active_ = true;
};

// Replaces the thread's current test name (also with nothing). A present name marks the
// whole process as a test run.
TestNameGuard push_current_test_name(std::optional<std::string> name);

// The thread's test name, else the running task's; copies.
std::optional<std::string> try_get_current_test_name();
// The running task's test storage folder, else the thread's blocking slot; copies.
std::optional<std::filesystem::path> try_get_test_storage_dir();

// Restores the thread's blocking storage-folder slot when it goes out of scope. Made with no
// folder it holds nothing and changes nothing.
class [[nodiscard]] BlockingGuard {
  public:
    BlockingGuard() = default;
    explicit BlockingGuard(std::optional<std::filesystem::path> previous)
        : previous_(std::move(previous)), active_(true) {}
    BlockingGuard(BlockingGuard&& other) noexcept;
    BlockingGuard& operator=(BlockingGuard&&) = delete;
    BlockingGuard(const BlockingGuard&) = delete;
    BlockingGuard& operator=(const BlockingGuard&) = delete;
    ~BlockingGuard();

  private:
    std::optional<std::filesystem::path> previous_;
    bool active_ = false;
};

// Sets the thread's blocking storage-folder slot when a folder is given.
BlockingGuard set_test_storage_dir_sync(std::optional<std::filesystem::path> dir);

// Our runtime runs a task on one thread, so the per-task slots are thread-locals set around
// the task: this guard sets the task name and/or folder that are present and restores both.
class [[nodiscard]] TaskContextGuard {
  public:
    TaskContextGuard(std::optional<std::string> name, std::optional<std::filesystem::path> dir);
    TaskContextGuard(TaskContextGuard&& other) noexcept;
    TaskContextGuard& operator=(TaskContextGuard&&) = delete;
    TaskContextGuard(const TaskContextGuard&) = delete;
    TaskContextGuard& operator=(const TaskContextGuard&) = delete;
    ~TaskContextGuard();

  private:
    bool set_name_ = false;
    bool set_dir_ = false;
    std::optional<std::string> previous_name_;
    std::optional<std::filesystem::path> previous_dir_;
};

// Runs the current thread as a task with the given test context until the guard goes.
TaskContextGuard scope_optional_test_context(std::optional<std::string> name,
                                             std::optional<std::filesystem::path> dir);

// What a submitting thread has, to be handed to the thread that runs its job.
struct TestContext {
    std::optional<std::string> name;
    std::optional<std::filesystem::path> storage_dir;
};
TestContext capture_test_context();

// The process-wide capture buffer of the test log layer. Lock `mutex` to read `bytes`.
struct GlobalBuf {
    std::mutex mutex;
    std::string bytes;
};
GlobalBuf& global_buf();
// A copy of the captured bytes, taken under the lock.
std::string global_buf_contents();
// Empties the buffer.
void clear_global_buf();

// Writes to standard output (invalid UTF-8 replaced by U+FFFD) and appends the raw bytes to
// global_buf(), both under the buffer's lock so captured lines keep their order.
class MockWriter {
  public:
    vrn::Result<std::size_t> write(std::string_view bytes);
};

}  // namespace vrn_utilities::testing
