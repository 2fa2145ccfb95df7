/*
 * Answers questions about the running process through system calls and /proc, and adjusts
 * process-wide descriptors and signal handling.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/folders/process.h"

namespace vrn::platform {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(getpid()); }

bool process_is_running(std::uint32_t id) {
    // Zero and negative ids make kill address process groups, so ids that would become either are
    // refused.
    if (id == 0 || id > static_cast<std::uint32_t>(INT32_MAX)) return false;
    // Signal 0 delivers nothing and only tests existence; EPERM still proves the process is there.
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

std::uint64_t peak_resident_bytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // Linux counts kilobytes
}

vrn::Result<std::filesystem::path> current_exe_path() {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return fail(os_error(errno).context("Failed to get the executable path"));
        // readlink cuts silently and adds no terminator, so 4096 bytes in a 4096-byte buffer may
        // be incomplete and the call is repeated with 8192.
        if (static_cast<std::size_t>(n) < buf.size()) {
            return std::filesystem::path(std::string(buf.data(), static_cast<std::size_t>(n)));
        }
        buf.resize(buf.size() * 2);
    }
}

void ensure_standard_streams_open() {
    // Ascending order matters: lower descriptors are filled before open picks the lowest free one.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() returns the lowest free descriptor, which is this one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void report_broken_pipes_as_errors() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace vrn::platform
