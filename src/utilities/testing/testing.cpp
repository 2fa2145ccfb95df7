/*
 * Keeps the running thread's test name and test storage folder in thread-local slots, one pair set
 * directly by a test and one pair set around a task, and answers lookups from them. Each setter
 * moves the old value out of its slot into a guard whose destructor puts it back, so guards must
 * end on the thread that made them, in reverse order. Apart from this, a process-wide buffer
 * behind a mutex collects what MockWriter writes.
 */
#include "utilities/testing/testing.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/folders/process.h"
#include "utilities/strings/strings.h"
#include "utilities/thread_slot/thread_slot.h"

namespace vrn_utilities::testing {
namespace {

std::atomic<bool> g_in_test_process{false};

using thread_slot::ThreadSlot;
constinit thread_local ThreadSlot<std::string> t_current_test_name;
constinit thread_local ThreadSlot<std::string> t_async_test_name;
constinit thread_local ThreadSlot<std::filesystem::path> t_task_storage_dir;
constinit thread_local ThreadSlot<std::filesystem::path> t_storage_dir_sync;

// A path that cannot be read counts as no test run. With the separators turned,
// C:\w\target\debug\deps\t.exe is matched as C:/w/target/debug/deps/t.exe.
bool executable_marks_test_run() {
    auto exe = vrn::platform::current_exe_path();
    if (!exe) return false;
    std::string text = strings::utf8_lossy(strings::path_to_utf8(*exe));
    std::replace(text.begin(), text.end(), '\\', '/');
    return path_marks_test_run(text);
}

}  // namespace

bool is_in_test() {
    // Relaxed order is enough because the flag stands alone and publishes no other data. The
    // executable path is looked up last, when names and environment say nothing.
    if (g_in_test_process.load(std::memory_order_relaxed)) return true;
    if (try_get_current_test_name()) return true;
    if (std::getenv("VRN_TEST_THREADS") != nullptr) return true;
    if (std::getenv("VRN_TEST_TMPDIR") != nullptr) return true;
    return executable_marks_test_run();
}

// The two folders are searched for independently, so their order does not matter and they may
// share a slash: /target/deps/t passes, while target/debug/deps/t fails for want of a leading
// slash.
bool path_marks_test_run(std::string_view exe_path_text) {
    return exe_path_text.find("/target/") != std::string_view::npos &&
           exe_path_text.find("/deps/") != std::string_view::npos;
}

TestNameGuard::TestNameGuard(TestNameGuard&& other) noexcept
    : previous_(std::move(other.previous_)), active_(other.active_) {
    // A moved-from optional that held a value still holds one, so an active old guard would put an
    // emptied name into the slot.
    other.active_ = false;
}

TestNameGuard::~TestNameGuard() {
    if (active_) t_current_test_name.set(std::move(previous_));
}

TestNameGuard push_current_test_name(std::optional<std::string> name) {
    if (name) g_in_test_process.store(true, std::memory_order_relaxed);
    // Must come before set(), which frees whatever the slot still holds.
    std::optional<std::string> previous = t_current_test_name.take();
    t_current_test_name.set(std::move(name));
    return TestNameGuard(std::move(previous));
}

std::optional<std::string> try_get_current_test_name() {
    // After an empty name was pushed this slot is empty, so the task's name shows through.
    if (t_current_test_name.has_value()) return t_current_test_name.copy();
    return t_async_test_name.copy();
}

std::optional<std::filesystem::path> try_get_test_storage_dir() {
    if (t_task_storage_dir.has_value()) return t_task_storage_dir.copy();
    return t_storage_dir_sync.copy();
}

BlockingGuard::BlockingGuard(BlockingGuard&& other) noexcept
    : previous_(std::move(other.previous_)), active_(other.active_) {
    other.active_ = false;
}

BlockingGuard::~BlockingGuard() {
    if (active_) t_storage_dir_sync.set(std::move(previous_));
}

BlockingGuard set_test_storage_dir_sync(std::optional<std::filesystem::path> dir) {
    if (!dir) return BlockingGuard();
    std::optional<std::filesystem::path> previous = t_storage_dir_sync.take();
    t_storage_dir_sync.set(std::move(dir));
    return BlockingGuard(std::move(previous));
}

TaskContextGuard::TaskContextGuard(std::optional<std::string> name,
                                   std::optional<std::filesystem::path> dir) {
    // The flag is kept apart from the saved value because the slot may have been empty before:
    // previous_name_ is then empty too, yet the destructor must still clear the slot.
    if (name) {
        set_name_ = true;
        previous_name_ = t_async_test_name.take();
        t_async_test_name.set(std::move(name));
    }
    if (dir) {
        set_dir_ = true;
        previous_dir_ = t_task_storage_dir.take();
        t_task_storage_dir.set(std::move(dir));
    }
}

TaskContextGuard::TaskContextGuard(TaskContextGuard&& other) noexcept
    : set_name_(other.set_name_),
      set_dir_(other.set_dir_),
      previous_name_(std::move(other.previous_name_)),
      previous_dir_(std::move(other.previous_dir_)) {
    other.set_name_ = false;
    other.set_dir_ = false;
}

TaskContextGuard::~TaskContextGuard() {
    if (set_dir_) t_task_storage_dir.set(std::move(previous_dir_));
    if (set_name_) t_async_test_name.set(std::move(previous_name_));
}

TaskContextGuard scope_optional_test_context(std::optional<std::string> name,
                                             std::optional<std::filesystem::path> dir) {
    return TaskContextGuard(std::move(name), std::move(dir));
}

TestContext capture_test_context() {
    return TestContext{try_get_current_test_name(), try_get_test_storage_dir()};
}

GlobalBuf& global_buf() {
    static GlobalBuf* buf = new GlobalBuf();  // never destroyed: log writes may come late
    return *buf;
}

std::string global_buf_contents() {
    GlobalBuf& buf = global_buf();
    std::lock_guard lock(buf.mutex);
    return buf.bytes;
}

void clear_global_buf() {
    GlobalBuf& buf = global_buf();
    std::lock_guard lock(buf.mutex);
    buf.bytes.clear();
}

vrn::Result<std::size_t> MockWriter::write(std::string_view bytes) {
    GlobalBuf& buf = global_buf();
    std::lock_guard lock(buf.mutex);
    const std::string text = strings::utf8_lossy(bytes);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    // The count returned is that of the input, not of the printed text: a lone 0xFF prints as
    // three bytes, is stored as one and gives 1.
    buf.bytes.append(bytes);
    return bytes.size();
}

}  // namespace vrn_utilities::testing
