#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "platform/spawn/spawn.h"

extern char** environ;

namespace vrn::platform {

namespace {

// Owns the file actions so every return path destroys them.
class FileActions {
  public:
    FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~FileActions() {
        if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

void reap_when_it_ends(pid_t pid) {
    for (;;) {
        if (::waitpid(pid, nullptr, 0) >= 0 || errno != EINTR) return;
    }
}

}  // namespace

vrn::Result<std::int64_t> spawn_detached(const std::filesystem::path& program,
                                         const std::filesystem::path& working_dir) {
    FileActions actions;
    if (!actions.ok()) return vrn::fail(vrn::os_error(ENOMEM));
    int err = ::posix_spawn_file_actions_addchdir_np(actions.get(), working_dir.c_str());
    // Descriptors opened without close-on-exec (by a library, say) stay ours too.
    if (err == 0) err = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
    if (err != 0) return vrn::fail(vrn::os_error(err));

    // The working folder is entered before the program is looked up.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(program, ec);
    if (ec) return vrn::fail(vrn::os_error(ec.value()));
    std::string arg0 = absolute.string();
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = -1;
    err = ::posix_spawn(&pid, absolute.c_str(), actions.get(), nullptr, argv, environ);
    if (err != 0) return vrn::fail(vrn::os_error(err));

    try {
        std::thread(reap_when_it_ends, pid).detach();
    } catch (const std::system_error&) {
        // Without a thread the child is reaped by whoever inherits it when this process ends.
    }
    return static_cast<std::int64_t>(pid);
}

}  // namespace vrn::platform
