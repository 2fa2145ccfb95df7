/*
 * Wraps a POSIX descriptor in a move-only owner and builds locking, reading and writing on top of
 * it. The open functions turn a descriptor into a LockableFile through LockableFileAccess, and the
 * free functions get it back the same way. Opening for write leaves the content alone, so a caller
 * can first take the exclusive lock and then seek, write and cut the length. The locks are
 * advisory: they hold back only programs that ask for them too.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file_lock.h"

namespace vrn::platform {

struct LockableFileAccess {
    static int fd(const LockableFile& f) { return f.fd_; }
    static LockableFile make(int fd) { return LockableFile(fd); }
};

namespace {

// Shared, exclusive and unlock requests all come through here. F_RDLCK needs a descriptor open for
// reading, F_WRLCK one open for writing.
vrn::Status set_lock(LockableFile& file, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end of the file, however far it grows
    lock.l_pid = 0;  // required for open-file-description locks
    for (;;) {
        if (::fcntl(LockableFileAccess::fd(file), F_OFD_SETLKW, &lock) == 0) return vrn::ok();
        // A signal can interrupt the wait before the lock is granted, so EINTR asks again.
        if (errno != EINTR) return vrn::fail(vrn::os_error(errno));
    }
}

}  // namespace

LockableFile::LockableFile(LockableFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockableFile& LockableFile::operator=(LockableFile&& other) noexcept {
    if (this != &other) {
        // The old descriptor would leak, together with its lock, if it were overwritten without
        // this. The -1 left in other makes its destructor do nothing.
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

LockableFile::~LockableFile() { close(); }

void LockableFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

vrn::Result<LockableFile> open_existing_for_read(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return vrn::fail(vrn::os_error(errno));
    return LockableFileAccess::make(fd);
}

vrn::Result<LockableFile> open_for_write_no_truncate(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return vrn::fail(vrn::os_error(errno));
    return LockableFileAccess::make(fd);
}

vrn::Status lock_file_shared(LockableFile& file) { return set_lock(file, F_RDLCK); }
vrn::Status lock_file_exclusive(LockableFile& file) { return set_lock(file, F_WRLCK); }
vrn::Status unlock_file(LockableFile& file) { return set_lock(file, F_UNLCK); }

vrn::Status seek_to_start(LockableFile& file) {
    if (::lseek(LockableFileAccess::fd(file), 0, SEEK_SET) < 0)
        return vrn::fail(vrn::os_error(errno));
    return vrn::ok();
}

vrn::Result<std::string> read_whole_file(LockableFile& file) {
    std::string out;
    char buf[16384];
    off_t offset = 0;
    for (;;) {
        // pread takes its own offset, so the file position that write_all uses stays where it was.
        const ssize_t n = ::pread(LockableFileAccess::fd(file), buf, sizeof buf, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return vrn::fail(vrn::os_error(errno));
        }
        if (n == 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
        offset += n;
    }
}

vrn::Status write_all(LockableFile& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(LockableFileAccess::fd(file), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return vrn::fail(vrn::os_error(errno));
        }
        if (n == 0) return vrn::fail("failed to write whole buffer", vrn::ErrorKind::Other);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return vrn::ok();
}

vrn::Status set_file_length(LockableFile& file, std::uint64_t length) {
    if (::ftruncate(LockableFileAccess::fd(file), static_cast<off_t>(length)) != 0)
        return vrn::fail(vrn::os_error(errno));
    return vrn::ok();
}

vrn::Status create_private_dir_all(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return vrn::ok();
    int err = errno;
    // For a/b with neither present, mkdir fails with ENOENT, the inner call creates a, and the
    // second mkdir creates b. A root or an empty path ends the recursion.
    if (err == ENOENT && path.has_relative_path() && path.parent_path() != path) {
        VRN_TRY_VOID(create_private_dir_all(path.parent_path()));
        if (::mkdir(path.c_str(), 0700) == 0) return vrn::ok();
        err = errno;
    }
    struct stat st {};
    // EEXIST also arises when another process made the folder in between; a plain file at the path
    // still fails.
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return vrn::ok();
    return vrn::fail(vrn::os_error(err));
}

}  // namespace vrn::platform
