/*
 * Implements the file module on POSIX system calls, with every failure turned from errno into an
 * error value. Reads, writes, locks and syncs work on the descriptor a File holds, and calls that
 * a signal can interrupt are started again. Path operations are built on helpers that take a
 * folder descriptor plus a name: the plain functions pass AT_FDCWD, the "in a folder" functions
 * pass an open folder's descriptor, so both share one behaviour. Copying looks at the entry
 * without following links, then copies bytes or recreates the link, and tries a copy in the kernel
 * before a buffer.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include "platform/file/file.h"
#include "platform/file/file_internal.h"

namespace vrn::platform {

namespace fs = std::filesystem;

// Gives the free functions below the descriptor inside a File and a way to wrap a new one. After
// make() the File holds the descriptor, so the caller must not close it as well.
struct FileAccess {
    static int fd(const File& f) { return f.handle_; }
    static File make(int fd) { return File(fd); }
};

namespace {

// Call it straight after the failing call, since any later library call may overwrite errno.
vrn::Error last_os_error() { return vrn::os_error(errno); }

// Start 0 with length 0 covers the whole file, so two lockers always overlap and conflict by type
// alone.
struct flock whole_file_lock(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end of the file, however far it grows
    lock.l_pid = 0;  // required for open-file-description locks
    return lock;
}

// Waits until the lock is granted. An open-file-description lock belongs to the open, not the
// process: two opens of one file in the same process exclude each other, and closing one does not
// drop the other's lock. The descriptor must be open for reading to take F_RDLCK and for writing
// to take F_WRLCK.
vrn::Status set_lock(File& file, short type) {
    struct flock lock = whole_file_lock(type);
    for (;;) {
        if (::fcntl(FileAccess::fd(file), F_OFD_SETLKW, &lock) == 0) return vrn::ok();
        if (errno != EINTR) return vrn::fail(last_os_error());
    }
}

int open_flags(const OpenOptions& options) {
    // O_CLOEXEC is set in the open itself, so no program started from another thread can inherit
    // the descriptor in between.
    int flags = O_CLOEXEC;
    switch (options.access) {
        case Access::Read:
            flags |= O_RDONLY;
            break;
        case Access::Write:
            flags |= O_WRONLY;
            break;
        case Access::ReadWrite:
            flags |= O_RDWR;
            break;
    }
    switch (options.disposition) {
        case Disposition::OpenExisting:
            break;
        case Disposition::OpenOrCreate:
            flags |= O_CREAT;
            break;
        // O_EXCL never follows a link at the path.
        case Disposition::CreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        case Disposition::CreateOrTruncate:
            flags |= O_CREAT | O_TRUNC;
            break;
    }
    // O_NOFOLLOW concerns the last part of the path only; links in earlier parts are still
    // followed.
    if (!options.follow_links) flags |= O_NOFOLLOW;
    if (options.append) flags |= O_APPEND;
    return flags;
}

}  // namespace

vrn::Status File::close() {
    if (handle_ < 0) return vrn::ok();
    // The handle is set to -1 before closing, so a second close() is a no-op and cannot hit a
    // descriptor number that has been reused meanwhile.
    const int fd = std::exchange(handle_, -1);
    // The descriptor is gone after close() whatever it returns, EINTR included.
    if (::close(fd) != 0 && errno != EINTR) return vrn::fail(last_os_error());
    return vrn::ok();
}

namespace {

// A relative path is resolved against dir, or the working directory for AT_FDCWD. The permissions
// matter only when the call creates a file, and the umask still reduces them.
vrn::Result<File> open_at(int dir, const fs::path& path, int flags, unsigned permissions) {
    for (;;) {
        const int fd = ::openat(dir, path.c_str(), flags, permissions);
        if (fd >= 0) return FileAccess::make(fd);
        if (errno != EINTR) return vrn::fail(last_os_error());
    }
}

}  // namespace

vrn::Result<File> open_file(const fs::path& path, const OpenOptions& options) {
    return open_at(AT_FDCWD, path, open_flags(options), options.permissions);
}

// One read, which may return fewer bytes than asked for; 0 means the end of the file when size is
// not 0.
vrn::Result<std::size_t> read_some(File& file, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(FileAccess::fd(file), buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return vrn::fail(last_os_error());
    }
}

// Fills the buffer unless the file ends first, and leaves the file position alone. With a 10-byte
// file, offset 6 and size 8, the first pread gives 4 bytes, the second gives 0, and the result is
// 4.
vrn::Result<std::size_t> read_at(File& file, std::uint64_t offset, void* buffer, std::size_t size) {
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < size) {
        const ssize_t n = ::pread(FileAccess::fd(file), out + done, size - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return vrn::fail(last_os_error());
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// One write may take only part of the bytes, so the view shrinks from the front until it is empty.
// On failure the part already written stays in the file.
vrn::Status write_all(File& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(FileAccess::fd(file), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return vrn::fail(last_os_error());
        }
        // Without this check, a write that takes nothing would repeat forever.
        if (n == 0) return vrn::fail("failed to write whole buffer", vrn::ErrorKind::Other);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return vrn::ok();
}

// Leaves the file position alone. On Linux a descriptor opened with O_APPEND writes at the end
// whatever offset is given.
vrn::Status write_at(File& file, std::uint64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n =
            ::pwrite(FileAccess::fd(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return vrn::fail(last_os_error());
        }
        if (n == 0) return vrn::fail("failed to write whole buffer", vrn::ErrorKind::Other);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return vrn::ok();
}

vrn::Status set_length(File& file, std::uint64_t length) {
    // A larger value would turn negative in the cast to off_t; it is reported as EFBIG, file too
    // big.
    if (length > static_cast<std::uint64_t>(INT64_MAX)) return vrn::fail(vrn::os_error(EFBIG));
    for (;;) {
        if (::ftruncate(FileAccess::fd(file), static_cast<off_t>(length)) == 0) return vrn::ok();
        if (errno != EINTR) return vrn::fail(last_os_error());
    }
}

vrn::Result<std::uint64_t> file_length(File& file) {
    struct stat st {};
    if (::fstat(FileAccess::fd(file), &st) != 0) return vrn::fail(last_os_error());
    return static_cast<std::uint64_t>(st.st_size);
}

vrn::Status seek_to_start(File& file) {
    if (::lseek(FileAccess::fd(file), 0, SEEK_SET) < 0) return vrn::fail(last_os_error());
    return vrn::ok();
}

// Returns once the system reports the data as flushed to the device. A new or renamed file's name
// lives in its folder, which needs sync_dir.
vrn::Status sync(File& file) {
    for (;;) {
        if (::fsync(FileAccess::fd(file)) == 0) return vrn::ok();
        if (errno != EINTR) return vrn::fail(last_os_error());
    }
}

vrn::Status sync_dir(const fs::path& dir) {
    // A folder can be opened for reading only, and fsync accepts such a descriptor.
    VRN_TRY(File d, open_file(dir, OpenOptions{.access = Access::Read}));
    VRN_TRY_VOID(sync(d));
    return d.close();
}

vrn::Status lock_file_shared(File& file) { return set_lock(file, F_RDLCK); }
vrn::Status lock_file_exclusive(File& file) { return set_lock(file, F_WRLCK); }
vrn::Status unlock_file(File& file) { return set_lock(file, F_UNLCK); }

// The lock being held elsewhere is an answer, false, and not an error; POSIX allows either EAGAIN
// or EACCES for it.
vrn::Result<bool> try_lock_file_exclusive(File& file) {
    struct flock lock = whole_file_lock(F_WRLCK);
    for (;;) {
        if (::fcntl(FileAccess::fd(file), F_OFD_SETLK, &lock) == 0) return true;
        if (errno == EAGAIN || errno == EACCES) return false;
        if (errno != EINTR) return vrn::fail(last_os_error());
    }
}

namespace file_internal {

std::uint64_t length_hint(File& file) {
    struct stat st {};
    // A 0 does not prove the file empty: files under /proc report size 0 and still have content,
    // so a reader must go on to the end.
    if (::fstat(FileAccess::fd(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        return static_cast<std::uint64_t>(st.st_size);
    return 0;
}

vrn::Status clear_leftover_sibling(const fs::path& temp) {
    // A folder there is not ours and fails the open that follows.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT && errno != EISDIR)
        return vrn::fail(last_os_error());
    return vrn::ok();
}

void discard_sibling(const fs::path& temp) { (void)::unlink(temp.c_str()); }

}  // namespace file_internal

namespace {

// Replaces an existing target in one step, so others see either the old entry or the new one. Both
// names must be on the same file system, or it fails with EXDEV. When both are hard links to one
// file, rename succeeds and leaves both in place.
vrn::Status rename_at(int from_dir, const fs::path& from, int to_dir, const fs::path& to) {
    if (::renameat(from_dir, from.c_str(), to_dir, to.c_str()) != 0)
        return vrn::fail(last_os_error());
    return vrn::ok();
}

// Removes a file, a link itself or an empty folder; a missing entry counts as success.
vrn::Status remove_at(int dir, const fs::path& path) {
    if (::unlinkat(dir, path.c_str(), 0) == 0) return vrn::ok();
    int err = errno;
    if (err == ENOENT) return vrn::ok();
    // Unlinking a folder gives EISDIR on Linux and EPERM under POSIX, but EPERM can also mean a
    // file that may not be removed. So the folder removal is tried next.
    if (err == EISDIR || err == EPERM) {
        if (::unlinkat(dir, path.c_str(), AT_REMOVEDIR) == 0) return vrn::ok();
        if (errno == ENOENT) return vrn::ok();
        // ENOTDIR means it was no folder after all, so the first error is the true cause. For a
        // file refused with EPERM, the caller gets EPERM; for a folder with content, ENOTEMPTY.
        err = errno == ENOTDIR ? err : errno;
    }
    return vrn::fail(vrn::os_error(err));
}

vrn::Status hard_link_at(int from_dir, const fs::path& existing, int to_dir, const fs::path& link) {
    // No AT_SYMLINK_FOLLOW: a link is linked itself.
    if (::linkat(from_dir, existing.c_str(), to_dir, link.c_str(), 0) != 0)
        return vrn::fail(last_os_error());
    return vrn::ok();
}

}  // namespace

vrn::Status rename_replacing(const fs::path& from, const fs::path& to) {
    return rename_at(AT_FDCWD, from, AT_FDCWD, to);
}

vrn::Status remove_file(const fs::path& path) { return remove_at(AT_FDCWD, path); }

vrn::Status remove_tree(const fs::path& path) {
    // remove_all removes a link itself, never what it points to.
    std::error_code ec;
    fs::remove_all(path, ec);
    // An entry that vanished while the tree was being removed is gone as wanted, so ENOENT is not
    // a failure.
    if (ec && ec.value() != ENOENT) return vrn::fail(vrn::os_error(ec.value()));
    return vrn::ok();
}

// Makes the missing parents first, each with mode 0700; folders already there keep their mode. For
// a/b/c with only a present, mkdir fails with ENOENT, the recursion makes a/b, and the second
// mkdir makes c.
vrn::Status create_private_dir_all(const fs::path& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return vrn::ok();
    int err = errno;
    // These tests end the recursion at a root or an empty path.
    if (err == ENOENT && path.has_relative_path() && path.parent_path() != path) {
        VRN_TRY_VOID(create_private_dir_all(path.parent_path()));
        if (::mkdir(path.c_str(), 0700) == 0) return vrn::ok();
        err = errno;
    }
    // EEXIST is fine if a folder is there, made earlier or by someone else just now. stat follows
    // links, so a link to a folder counts too. A path ending in a slash also arrives here, as the
    // recursion has already made the folder.
    struct stat st {};
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return vrn::ok();
    return vrn::fail(vrn::os_error(err));
}

// Fails when anything is at the path already, so success means this call made the folder. Parents
// are not created.
vrn::Status create_private_dir_new(const fs::path& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return vrn::ok();
    return vrn::fail(last_os_error());
}

vrn::Status create_hard_link(const fs::path& existing, const fs::path& link) {
    return hard_link_at(AT_FDCWD, existing, AT_FDCWD, link);
}

namespace {

// Copies from the position of `from` to its end into `to`, in the kernel when it can.
vrn::Status copy_bytes(File& from, File& to) {
    for (;;) {
        VRN_TRY(const std::optional<std::size_t> n, copy_some(from, to, std::size_t{1} << 30));
        // No value means the kernel cannot copy between these files, while 0 means the end was
        // reached.
        if (!n) break;
        if (*n == 0) return vrn::ok();
    }
    // Both file positions have moved with any pieces already copied, so the buffer loop goes on
    // from there: after one piece of 1 GiB it starts at 1 GiB.
    std::vector<char> buf(std::size_t{1} << 20);
    for (;;) {
        VRN_TRY(const std::size_t n, read_some(from, buf.data(), buf.size()));
        if (n == 0) return vrn::ok();
        VRN_TRY_VOID(write_all(to, std::string_view(buf.data(), n)));
    }
}

vrn::Status copy_file(int from_dir, const fs::path& from, int to_dir, const fs::path& to,
                      const struct stat& st) {
    VRN_TRY(File in, open_at(from_dir, from, open_flags(OpenOptions{.follow_links = false}), 0));
    // CreateNew fails if the target exists, and that return comes before the cleanup below, so an
    // existing entry is neither overwritten nor removed. Mode 0600 keeps the content private until
    // the real mode is set.
    VRN_TRY(File out, open_at(to_dir, to,
                              open_flags(OpenOptions{.access = Access::Write,
                                                     .disposition = Disposition::CreateNew,
                                                     .follow_links = false}),
                              0600));
    // Run at once, so that every failure after the target was created reaches the single cleanup
    // below.
    auto copied = [&]() -> vrn::Status {
        VRN_TRY_VOID(copy_bytes(in, out));
        // Set after the writes, because writing can clear the set-user-ID and set-group-ID bits.
        // The mask drops the file type: 0100644 becomes 0644. Unlike the mode at creation, fchmod
        // ignores the umask.
        if (::fchmod(FileAccess::fd(out), st.st_mode & 07777) != 0)
            return vrn::fail(last_os_error());
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        // Comes after the writes, which would otherwise set a new modification time.
        if (::futimens(FileAccess::fd(out), times) != 0) return vrn::fail(last_os_error());
        // Closing inside the steps makes a write error reported only at close count as a failed
        // copy. Another close() in the cleanup does nothing.
        return out.close();
    }();
    if (!copied) {
        (void)out.close();
        (void)remove_at(to_dir, to);
    }
    return copied;
}

vrn::Status copy_link_entry(int from_dir, const fs::path& from, int to_dir, const fs::path& to) {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlinkat(from_dir, from.c_str(), buf.data(), buf.size());
        if (n < 0) return vrn::fail(last_os_error());
        // readlinkat cuts a long target short without an error, so a full buffer may be
        // incomplete. A 4095-byte target is accepted at once; one of 4096 bytes is read again with
        // 8192.
        if (static_cast<std::size_t>(n) < buf.size()) {
            const std::string target(buf.data(), static_cast<std::size_t>(n));
            if (::symlinkat(target.c_str(), to_dir, to.c_str()) != 0)
                return vrn::fail(last_os_error());
            return vrn::ok();
        }
        buf.resize(buf.size() * 2);
    }
}

// The kind is checked before anything is opened, so a pipe, whose open could block, is refused
// along with folders and devices.
vrn::Status copy_entry_at(int from_dir, const fs::path& from, int to_dir, const fs::path& to) {
    struct stat st {};
    if (::fstatat(from_dir, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return vrn::fail(last_os_error());
    if (S_ISREG(st.st_mode)) return copy_file(from_dir, from, to_dir, to, st);
    if (S_ISLNK(st.st_mode)) return copy_link_entry(from_dir, from, to_dir, to);
    return vrn::fail("not a file or a symbolic link", vrn::ErrorKind::InvalidInput);
}

EntryKind entry_kind_of(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

// A missing entry is the value None; other failures, such as no permission to search the folder,
// are errors.
vrn::Result<EntryKind> entry_kind_at(int dir, const fs::path& name) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return entry_kind_of(st.st_mode);
    if (errno == ENOENT) return EntryKind::None;
    return vrn::fail(last_os_error());
}

// With O_DIRECTORY the open itself fails on anything but a folder, so no separate check is needed.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

vrn::Status copy_entry(const fs::path& from, const fs::path& to) {
    return copy_entry_at(AT_FDCWD, from, AT_FDCWD, to);
}

vrn::Result<File> open_folder(const fs::path& path) {
    return open_at(AT_FDCWD, path, kFolderFlags, 0);
}

// Walks down one name at a time, opening each from the descriptor of the folder before it, so
// renaming a folder already passed does not divert the walk. A link on the way is refused and
// flagged in the error. An empty relative path yields a new handle to the root folder.
std::expected<File, BeneathError> open_folder_beneath(const File& root, const fs::path& root_path,
                                                      const fs::path& relative,
                                                      const BeforeCreate& before_create) {
    // Used only for errors and for before_create; the folders are opened through descriptors,
    // never through this path.
    fs::path at = root_path;
    const auto failed = [&](vrn::Error e, bool is_link) {
        return std::unexpected(BeneathError{at, is_link, std::move(e)});
    };
    // Opening "." gives the walk a descriptor of its own and leaves the caller's root as it is.
    auto opened = open_at(FileAccess::fd(root), ".", kFolderFlags, 0);
    if (!opened) return failed(std::move(opened.error()), false);
    File current = std::move(*opened);
    for (const fs::path& part : relative) {
        if (part.empty() || part == "." || part == "..")
            return failed(vrn::Error("not a plain name", vrn::ErrorKind::InvalidInput), false);
        at /= part;
        // At most two turns: if the folder is missing, the first creates it and the second opens
        // it. If a link took the name in between, the second turn refuses it.
        for (int attempt = 0;; ++attempt) {
            auto next = open_at(FileAccess::fd(current), part, kFolderFlags | O_NOFOLLOW, 0);
            if (next) {
                current = std::move(*next);
                break;
            }
            // The open can fail with the same code for a link and for a plain file, so the entry
            // is looked at to tell them apart. If that look fails too, the open's error is the one
            // reported.
            auto kind = entry_kind_at(FileAccess::fd(current), part);
            if (kind && *kind == EntryKind::Link) return failed(std::move(next.error()), true);
            const bool missing = kind && *kind == EntryKind::None;
            // Without a before_create callback a missing folder is an error, as is one still
            // missing after it was created.
            if (!missing || !before_create || attempt > 0)
                return failed(std::move(next.error()), false);
            if (auto allowed = before_create(at); !allowed)
                return failed(std::move(allowed.error()), false);
            // Made meanwhile by someone else: opened (or refused) on the next turn.
            if (::mkdirat(FileAccess::fd(current), part.c_str(), 0755) != 0 && errno != EEXIST)
                return failed(last_os_error(), false);
        }
    }
    return current;
}

vrn::Result<File> open_file_in(const File& folder, const fs::path& name,
                               const OpenOptions& options) {
    return open_at(FileAccess::fd(folder), name, open_flags(options), options.permissions);
}

vrn::Result<EntryKind> entry_kind_in(const File& folder, const fs::path& name) {
    return entry_kind_at(FileAccess::fd(folder), name);
}

vrn::Status rename_in(const File& from, const fs::path& from_name, const File& to,
                      const fs::path& to_name) {
    return rename_at(FileAccess::fd(from), from_name, FileAccess::fd(to), to_name);
}

vrn::Status remove_in(const File& folder, const fs::path& name) {
    return remove_at(FileAccess::fd(folder), name);
}

// True only if this call removed the folder. Missing, not a folder and not empty all give false;
// POSIX allows EEXIST as well as ENOTEMPTY for the last.
vrn::Result<bool> remove_empty_folder_in(const File& folder, const fs::path& name) {
    if (::unlinkat(FileAccess::fd(folder), name.c_str(), AT_REMOVEDIR) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR || errno == ENOTEMPTY || errno == EEXIST) return false;
    return vrn::fail(last_os_error());
}

vrn::Status create_hard_link_in(const File& from, const fs::path& from_name, const File& to,
                                const fs::path& to_name) {
    return hard_link_at(FileAccess::fd(from), from_name, FileAccess::fd(to), to_name);
}

vrn::Status copy_entry_in(const File& from, const fs::path& from_name, const File& to,
                          const fs::path& to_name) {
    return copy_entry_at(FileAccess::fd(from), from_name, FileAccess::fd(to), to_name);
}

// Null offsets make the kernel use and advance both file positions. The count may be less than
// size, so callers repeat until 0; no value tells them to copy through a buffer instead.
vrn::Result<std::optional<std::size_t>> copy_some(File& from, File& to, std::size_t size) {
    for (;;) {
        const ssize_t n =
            ::copy_file_range(FileAccess::fd(from), nullptr, FileAccess::fd(to), nullptr, size, 0);
        if (n >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(n));
        if (errno == EINTR) continue;
        // Across file systems (before Linux 5.19 and again since 6.x for most), or kinds of
        // file the kernel does not copy between.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            return std::optional<std::size_t>();
        }
        return vrn::fail(last_os_error());
    }
}

// Copies the permission bits along with set-user-ID, set-group-ID and sticky; owner and access
// control lists are not copied explicitly.
vrn::Status copy_permissions(const File& from, File& to) {
    struct stat st {};
    if (::fstat(FileAccess::fd(from), &st) != 0) return vrn::fail(last_os_error());
    if (::fchmod(FileAccess::fd(to), st.st_mode & 07777) != 0) return vrn::fail(last_os_error());
    return vrn::ok();
}

}  // namespace vrn::platform
