// Open files with whole-file advisory locks, and the few file operations the settings file
// needs. Stand-ins for the Windows file handle calls (CreateFile, LockFileEx, UnlockFile,
// SetFilePointerEx, SetEndOfFile): locks belong to the open file, not the process, so two
// handles of one process exclude each other as they do on Windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "utilities/error/error.h"

namespace vrn::platform {

// An open file; closed (which drops any lock it holds) when destroyed.
class LockableFile {
  public:
    LockableFile() = default;
    LockableFile(LockableFile&& other) noexcept;
    LockableFile& operator=(LockableFile&& other) noexcept;
    LockableFile(const LockableFile&) = delete;
    LockableFile& operator=(const LockableFile&) = delete;
    ~LockableFile();

    bool is_open() const { return fd_ >= 0; }
    void close();

  private:
    friend struct LockableFileAccess;
    explicit LockableFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// An existing file, for reading only. Fails (NotFound) when it does not exist.
vrn::Result<LockableFile> open_existing_for_read(const std::filesystem::path& path);

// For writing only: created when missing with owner-only permissions (0600), never truncated.
vrn::Result<LockableFile> open_for_write_no_truncate(const std::filesystem::path& path);

// Locks the whole file (from offset 0 to the largest length), waiting without a time limit
// until the lock is granted. Shared locks coexist; an exclusive one excludes every other lock,
// also of other handles in this process.
vrn::Status lock_file_shared(LockableFile& file);
vrn::Status lock_file_exclusive(LockableFile& file);
// Releases the lock over the same range.
vrn::Status unlock_file(LockableFile& file);

// Moves the file position to the start.
vrn::Status seek_to_start(LockableFile& file);
// Reads from the start to the end of the file.
vrn::Result<std::string> read_whole_file(LockableFile& file);
// Writes every byte at the current position.
vrn::Status write_all(LockableFile& file, std::string_view bytes);
// Sets the file's length, cutting off anything beyond it.
vrn::Status set_file_length(LockableFile& file, std::uint64_t length);

// Creates a folder, and any missing parents, accessible to their owner only (0700). Success
// when it exists already (the permissions of existing folders are left as they are).
vrn::Status create_private_dir_all(const std::filesystem::path& path);

}  // namespace vrn::platform
