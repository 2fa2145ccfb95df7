// Files: opening with explicit modes, reading and writing whole buffers or at an offset,
// length, sync, whole-file advisory locks, replacing a file atomically and removing a tree.
// Stand-ins for the Windows file calls (CreateFileW, ReadFile/WriteFile with an OVERLAPPED
// offset, SetFileInformationByHandle, FlushFileBuffers, LockFileEx, MoveFileExW with
// MOVEFILE_REPLACE_EXISTING). Every descriptor is opened close-on-exec, so a launched program
// inherits none. This is the one place that opens, writes, renames or removes files by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace vrn::platform {

// An open file; closed (which drops any lock it holds) when destroyed. close() reports what
// the destructor would swallow.
class File {
  public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // A descriptor on Linux; on Windows a HANDLE's value (INVALID_HANDLE_VALUE is -1).
#ifdef _WIN32
    using NativeHandle = std::intptr_t;
#else
    using NativeHandle = int;
#endif

    bool is_open() const { return handle_ != -1; }
    // The descriptor or handle, for the few calls this layer does not wrap (it stays owned
    // here).
    NativeHandle native_handle() const { return handle_; }
    vrn::Status close();

  private:
    friend struct FileAccess;
    explicit File(NativeHandle handle) : handle_(handle) {}
    NativeHandle handle_ = -1;
};

enum class Access : std::uint8_t { Read, Write, ReadWrite };

enum class Disposition : std::uint8_t {
    OpenExisting,  // fails with NotFound when missing
    OpenOrCreate,  // created when missing, never truncated
    CreateNew,     // fails with AlreadyExists when anything (a link too) is at the path
    CreateOrTruncate,
};

struct OpenOptions {
    Access access = Access::Read;
    Disposition disposition = Disposition::OpenExisting;
    // When false, a symbolic link as the last component fails the open (ELOOP) instead of
    // being followed.
    bool follow_links = true;
    // Every write goes to the end of the file, also when another handle or process wrote
    // there meanwhile.
    bool append = false;
    // Permissions of a file this open creates, less the umask.
    unsigned permissions = 0644;
};

vrn::Result<File> open_file(const std::filesystem::path& path, const OpenOptions& options);
// An existing file, for reading only.
vrn::Result<File> open_for_read(const std::filesystem::path& path);
// For writing only: created when missing with owner-only permissions (0600), never truncated.
vrn::Result<File> open_for_write_no_truncate(const std::filesystem::path& path);

// Reads up to `size` bytes at the current position; 0 only at the end of the file.
vrn::Result<std::size_t> read_some(File& file, void* buffer, std::size_t size);
// Reads up to `size` bytes at `offset` without moving the position; fewer only at the end.
vrn::Result<std::size_t> read_at(File& file, std::uint64_t offset, void* buffer, std::size_t size);
// Reads from offset 0 to the end of the file, straight into the result (sized by the file's
// length; a file that grows meanwhile is read on to its end).
vrn::Result<std::string> read_whole_file(File& file);
// Opens and reads a whole file. With `max_bytes`, a longer file fails (InvalidData) instead
// of being read into memory.
vrn::Result<std::string> read_whole_file(const std::filesystem::path& path,
                                         std::uint64_t max_bytes = UINT64_MAX);
// The same, as bytes.
vrn::Result<std::vector<std::uint8_t>> read_whole_file_bytes(const std::filesystem::path& path,
                                                             std::uint64_t max_bytes = UINT64_MAX);

// Writes every byte at the current position.
vrn::Status write_all(File& file, std::string_view bytes);
// Writes every byte at `offset` without moving the position.
vrn::Status write_at(File& file, std::uint64_t offset, std::string_view bytes);
// Sets the file's length: cuts off anything beyond it, or extends it with zeros.
vrn::Status set_length(File& file, std::uint64_t length);
vrn::Result<std::uint64_t> file_length(File& file);
// Moves the file position to the start.
vrn::Status seek_to_start(File& file);
// Flushes the file's data and metadata to the disk.
vrn::Status sync(File& file);
// Flushes a folder's entries (a rename or create inside it) to the disk.
vrn::Status sync_dir(const std::filesystem::path& dir);

// Locks the whole file (from offset 0 to the largest length), waiting without a time limit
// until the lock is granted. Shared locks coexist; an exclusive one excludes every other lock,
// also of other handles in this process.
vrn::Status lock_file_shared(File& file);
vrn::Status lock_file_exclusive(File& file);
// Takes an exclusive lock over the whole file without waiting: false when another handle (of
// this process or another) holds a lock on it. A lock of a process that ended is free.
vrn::Result<bool> try_lock_file_exclusive(File& file);
// Releases the lock over the same range.
vrn::Status unlock_file(File& file);

// The temporary sibling a replacement is written to: "<name>.<process id>.tmp".
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// Replaces `target` so that it is always either the old file or the whole new one: writes the
// temporary sibling (a leftover file of an earlier run removed first; created new, links not
// followed), syncs it, renames it over the target and syncs the folder. On failure the sibling
// is removed and the target is untouched. Replacements of one target within this process take
// turns, and other processes use other siblings. `permissions` apply to the new file (less the
// umask).
vrn::Status replace_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                    unsigned permissions = 0644);
// The same, with the content written by `write` into the open sibling.
vrn::Status replace_file_atomically_with(const std::filesystem::path& target,
                                         const std::function<vrn::Status(File&)>& write,
                                         unsigned permissions = 0644);

// The step at which a replacement failed, for callers that name the two steps differently.
enum class ReplaceStep : std::uint8_t {
    Write,   // clearing a leftover sibling, or creating, writing, syncing or closing it
    Rename,  // renaming the sibling over the target
};
struct ReplaceError {
    ReplaceStep step;
    vrn::Error error;
};
std::expected<void, ReplaceError> replace_file_atomically_by_step(
    const std::filesystem::path& target, const std::function<vrn::Status(File&)>& write,
    unsigned permissions = 0644);

// Renames `from` over `to` (replacing a file there) in one step.
vrn::Status rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes a file or an empty folder; success when nothing is there.
vrn::Status remove_file(const std::filesystem::path& path);
// Removes a folder and everything below it, never following a link (a link is removed, not
// its target); success when nothing is there.
vrn::Status remove_tree(const std::filesystem::path& path);

// Creates a folder, and any missing parents, accessible to their owner only (0700). Success
// when it exists already (the permissions of existing folders are left as they are).
vrn::Status create_private_dir_all(const std::filesystem::path& path);
// Creates one folder with mode 0700; fails (AlreadyExists) when anything is at the path.
vrn::Status create_private_dir_new(const std::filesystem::path& path);

// Makes `link` a second name of the entry at `existing`; a symbolic link at `existing` is
// linked itself, not followed. Fails (AlreadyExists) when anything is at `link`, and with the
// system's EXDEV error when the two lie on different file systems.
vrn::Status create_hard_link(const std::filesystem::path& existing,
                             const std::filesystem::path& link);

// Copies the entry at `from` (a link is not followed) to a new entry `to`: a file's bytes,
// permissions and access and modification times, or a symbolic link's target text. Fails
// (AlreadyExists) when anything is at `to`, and (InvalidInput) for any other kind of entry; a
// failed copy removes what it made at `to`.
vrn::Status copy_entry(const std::filesystem::path& from, const std::filesystem::path& to);

// ---- Folders opened one component at a time ----------------------------------------------
// The calls below name an entry by an open folder and a single name inside it, so that no
// link on the way to the entry is followed after the folder was opened.

// What is at a name, a link not followed.
enum class EntryKind : std::uint8_t { None, File, Folder, Link, Other };

// Opens the folder at `path` (links on the way followed) for the calls below.
vrn::Result<File> open_folder(const std::filesystem::path& path);

// Why open_folder_beneath failed: `at` is `root_path` joined with the components up to the
// one that failed; `is_link` when that component is a symbolic link.
struct BeneathError {
    std::filesystem::path at;
    bool is_link = false;
    vrn::Error error;
};
// Called with the path of each folder open_folder_beneath is about to create, before it does;
// an error stops the walk.
using BeforeCreate = std::function<vrn::Status(const std::filesystem::path&)>;
// Opens each component of `relative` (plain names only) in turn below the open folder `root`
// (whose path is `root_path`), never following a link. A missing component fails (NotFound),
// or with `before_create` is made (0755 less the umask) once the callback allowed it.
std::expected<File, BeneathError> open_folder_beneath(const File& root,
                                                      const std::filesystem::path& root_path,
                                                      const std::filesystem::path& relative,
                                                      const BeforeCreate& before_create = nullptr);

vrn::Result<File> open_file_in(const File& folder, const std::filesystem::path& name,
                               const OpenOptions& options);
vrn::Result<EntryKind> entry_kind_in(const File& folder, const std::filesystem::path& name);
// Renames `from_name` in `from` over `to_name` in `to` (replacing a file there) in one step.
vrn::Status rename_in(const File& from, const std::filesystem::path& from_name, const File& to,
                      const std::filesystem::path& to_name);
// Removes a file, a link (not its target) or an empty folder; success when nothing is there.
vrn::Status remove_in(const File& folder, const std::filesystem::path& name);
// Removes the folder `name` when it is an empty folder (not a link); false when it is not
// there, not a folder or not empty.
vrn::Result<bool> remove_empty_folder_in(const File& folder, const std::filesystem::path& name);
// create_hard_link and copy_entry between names in open folders.
vrn::Status create_hard_link_in(const File& from, const std::filesystem::path& from_name,
                                const File& to, const std::filesystem::path& to_name);
vrn::Status copy_entry_in(const File& from, const std::filesystem::path& from_name, const File& to,
                          const std::filesystem::path& to_name);

// Copies up to `size` bytes from the position of `from` to the position of `to` inside the
// kernel, moving both positions; 0 at the end of `from`. Nothing (and nothing copied) where the
// kernel cannot copy between these two files: then copy through a buffer instead.
vrn::Result<std::optional<std::size_t>> copy_some(File& from, File& to, std::size_t size);

// Gives the open file `to` the permission bits of the open file `from` (as they are, the umask
// not applied again).
vrn::Status copy_permissions(const File& from, File& to);

}  // namespace vrn::platform
