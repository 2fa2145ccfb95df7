/*
 * Copies one regular file with POSIX calls and answers in the Windows manner: 1 on success, or 0
 * with a Windows error code stored through set_last_error. The UTF-16 paths become UTF-8, both
 * files are opened and checked through their descriptors, and only then is the target emptied and
 * filled block by block. Each failing call's errno is translated before another call can overwrite
 * it. The cancel flag is polled before the opens and again before each block.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/copy_file.h"
#include "platform/last_error.h"

namespace vrn::platform {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;

// Gives nothing for an unpaired surrogate, which has no UTF-8 form; the caller reports that as an
// invalid name.
std::optional<std::string> to_utf8(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; *p != 0; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // When the high surrogate is the last unit, this reads the terminating zero, which the
            // range check rejects before anything beyond it is read.
            const char32_t low = p[1];
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which the four-byte branch
            // writes as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++p;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Windows tells a missing file (2) from a missing folder on its way (3).
std::uint32_t missing_error(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A bare name lies in the current folder, so only the file itself can be missing.
    if (slash == std::string::npos) return kErrorFileNotFound;
    // For "/a" the slash is at 0 and substr would give an empty path, so the root is named
    // outright.
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kErrorFileNotFound
                                                                   : kErrorPathNotFound;
}

// `path` must be the one the failed call used, because ENOENT is settled by looking at that path's
// parent folder. The errno comes in by value, so the stat made there cannot disturb it.
std::uint32_t windows_error(int errnum, const std::string& path) {
    switch (errnum) {
        case ENOENT:
            return missing_error(path);
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ENXIO:
            return kErrorAccessDenied;
        case EEXIST:
            return kErrorFileExists;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case ENAMETOOLONG:
            return kErrorFilenameExcedRange;
        default:
            return kErrorGenFailure;
    }
}

int fail(std::uint32_t error) {
    set_last_error(error);
    return 0;
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, so that a failure to write back can be reported.
    int close() {
        const int rc = ::close(fd_);
        // Cleared even when close fails: Linux has released the descriptor by then, and a second
        // close in the destructor could hit a number already reused for another file.
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

bool is_cancelled(const int* cancel) { return cancel != nullptr && *cancel != 0; }

// A write may take only part of the data, so the loop moves on by what was taken; a signal that
// interrupts it before any byte is written just repeats the call.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the open source into the open, empty target block by block. Returns 0 or the
// Windows error.
std::uint32_t copy_blocks(int from, int to, const int* cancel, const std::string& target) {
    std::vector<char> block(kBlockSize);
    for (;;) {
        // Checked before the read, so a cancel set during the last block still aborts the copy
        // instead of letting the end of the file report success.
        if (is_cancelled(cancel)) return kErrorRequestAborted;
        const ssize_t n = ::read(from, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return windows_error(errno, target);
        if (n == 0) return 0;
        if (!write_all(to, block.data(), static_cast<std::size_t>(n))) {
            return windows_error(errno, target);
        }
    }
}

}  // namespace

int copy_file_ex(const char16_t* source, const char16_t* target, const void* progress_routine,
                 void* /*progress_data*/, int* cancel, std::uint32_t copy_flags) {
    if (source == nullptr || target == nullptr) return fail(kErrorInvalidParameter);
    // A progress callback or any flag other than fail-if-exists is refused, not silently ignored.
    if (progress_routine != nullptr || (copy_flags & ~kCopyFileFailIfExists) != 0) {
        return fail(kErrorNotSupported);
    }
    const auto from_path = to_utf8(source);
    const auto to_path = to_utf8(target);
    if (!from_path || !to_path) return fail(kErrorInvalidName);
    if (is_cancelled(cancel)) return fail(kErrorRequestAborted);

    // Non-blocking, so that a named pipe in place of the source cannot hang the open.
    Fd from(::open(from_path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (from.get() < 0) return fail(windows_error(errno, *from_path));
    struct stat from_stat {};
    if (::fstat(from.get(), &from_stat) != 0) return fail(windows_error(errno, *from_path));
    // Opening a folder with O_RDONLY succeeds, so it is this check that refuses one, along with
    // pipes and devices.
    if (!S_ISREG(from_stat.st_mode)) return fail(kErrorAccessDenied);
    const int status_flags = ::fcntl(from.get(), F_GETFL);
    if (status_flags >= 0) ::fcntl(from.get(), F_SETFL, status_flags & ~O_NONBLOCK);

    const bool fail_if_exists = (copy_flags & kCopyFileFailIfExists) != 0;
    // Counts only when the open below creates the target, and then less the umask; an existing
    // target keeps its own permissions.
    const mode_t mode = from_stat.st_mode & 0777;
    // Opened without truncation first: when the target is the source itself, truncating would
    // destroy the data it is meant to copy.
    Fd to(::open(to_path->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (fail_if_exists ? O_EXCL : 0),
                 mode));
    if (to.get() < 0) return fail(windows_error(errno, *to_path));
    struct stat to_stat {};
    if (::fstat(to.get(), &to_stat) != 0) return fail(windows_error(errno, *to_path));
    // Device and inode together identify a file, so a hard link or symbolic link to the source is
    // caught as well as the same path.
    if (to_stat.st_dev == from_stat.st_dev && to_stat.st_ino == from_stat.st_ino) {
        return fail(kErrorSharingViolation);
    }
    if (!S_ISREG(to_stat.st_mode)) return fail(kErrorAccessDenied);

    // From here on the target holds a partial copy, which a failure removes.
    std::uint32_t error = 0;
    if (::ftruncate(to.get(), 0) != 0) error = windows_error(errno, *to_path);
    if (error == 0) error = copy_blocks(from.get(), to.get(), cancel, *to_path);
    // Closed by hand because some file systems report a failed write only here; after an earlier
    // error the destructor closes it instead.
    if (error == 0 && to.close() != 0) error = windows_error(errno, *to_path);
    if (error == 0) return 1;
    ::unlink(to_path->c_str());
    return fail(error);
}

}  // namespace vrn::platform
