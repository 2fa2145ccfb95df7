// The file layer over Win32. Handles are opened without inheritance and shared for reading,
// writing and deletion, so that other handles behave as on Linux (a file can be renamed or
// removed while open). A folder is named by a handle to it; the calls "in" a folder join the
// name to the folder's path as the system reports it for that handle. Reparse points
// (symbolic links, junctions) count as links: the calls that do not follow links open them
// with FILE_FLAG_OPEN_REPARSE_POINT and refuse them. Windows has no permission bits: a new
// file or folder takes the access rules its folder passes on, and `permissions` go unused.
#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/file/file.h"
#include "platform/file/file_internal.h"
#include "platform/win32/win32.h"

namespace vrn::platform {

namespace fs = std::filesystem;

struct FileAccess {
    static HANDLE handle(const File& f) { return reinterpret_cast<HANDLE>(f.handle_); }
    static File make(HANDLE h) { return File(reinterpret_cast<File::NativeHandle>(h)); }
};

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The largest piece one ReadFile or WriteFile is asked for.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

vrn::Error last_os_error() { return win32::last_error(); }

vrn::Error link_refused() {
    return vrn::Error("the entry is a link (a reparse point), which is not followed",
                      vrn::ErrorKind::InvalidInput);
}

vrn::Error not_a_folder() { return vrn::Error("not a folder", vrn::ErrorKind::InvalidInput); }

bool is_missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

DWORD desired_access(const OpenOptions& options) {
    // Without FILE_WRITE_DATA, every write of an append handle goes to the end of the file.
    constexpr DWORD kAppend =
        FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA | STANDARD_RIGHTS_WRITE;
    const DWORD write = options.append ? kAppend : GENERIC_WRITE;
    switch (options.access) {
        case Access::Read:
            return GENERIC_READ;
        case Access::Write:
            return write | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
        case Access::ReadWrite:
            return GENERIC_READ | write;
    }
    return GENERIC_READ;
}

DWORD creation_disposition(Disposition disposition) {
    switch (disposition) {
        case Disposition::OpenExisting:
            return OPEN_EXISTING;
        case Disposition::OpenOrCreate:
            return OPEN_ALWAYS;
        // CREATE_NEW fails on anything at the path, a link included, and never follows it.
        case Disposition::CreateNew:
            return CREATE_NEW;
        case Disposition::CreateOrTruncate:
            return CREATE_ALWAYS;
    }
    return OPEN_EXISTING;
}

vrn::Result<BY_HANDLE_FILE_INFORMATION> info_of(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return vrn::fail(last_os_error());
    return info;
}

vrn::Result<File> create_file(const fs::path& path, DWORD access, DWORD disposition, DWORD flags) {
    const HANDLE h =
        CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return vrn::fail(last_os_error());
    return FileAccess::make(h);
}

// Opens a folder (a link refused when `follow_links` is false) for listing and for its path.
vrn::Result<File> open_folder_handle(const fs::path& path, bool follow_links) {
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    VRN_TRY(File folder, create_file(path, GENERIC_READ, OPEN_EXISTING, flags));
    VRN_TRY(const BY_HANDLE_FILE_INFORMATION info, info_of(FileAccess::handle(folder)));
    if (!follow_links && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return vrn::fail(link_refused());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return vrn::fail(not_a_folder());
    return folder;
}

// The path of an open folder as the system names it now.
vrn::Result<fs::path> path_of(const File& folder) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(FileAccess::handle(folder), buffer.data(),
                                                  static_cast<DWORD>(buffer.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return vrn::fail(last_os_error());
        if (n < buffer.size()) {
            buffer.resize(n);
            return fs::path(buffer);
        }
        buffer.resize(n + 1);
    }
}

vrn::Result<fs::path> path_in(const File& folder, const fs::path& name) {
    VRN_TRY(fs::path base, path_of(folder));
    return base / name;
}

// Calls `call` with the paths of two names in open folders.
template <typename Call>
vrn::Status between(const File& from, const fs::path& from_name, const File& to,
                    const fs::path& to_name, Call call) {
    VRN_TRY(const fs::path from_path, path_in(from, from_name));
    VRN_TRY(const fs::path to_path, path_in(to, to_name));
    return call(from_path, to_path);
}

// The file position, which the calls at an offset keep: a synchronous handle's ReadFile and
// WriteFile with an OVERLAPPED offset move it.
class KeptPosition {
  public:
    explicit KeptPosition(HANDLE h) : handle_(h) {
        kept_ = SetFilePointerEx(h, LARGE_INTEGER{}, &position_, FILE_CURRENT) != 0;
    }
    ~KeptPosition() {
        if (kept_) (void)SetFilePointerEx(handle_, position_, nullptr, FILE_BEGIN);
    }
    KeptPosition(const KeptPosition&) = delete;
    KeptPosition& operator=(const KeptPosition&) = delete;

  private:
    HANDLE handle_;
    LARGE_INTEGER position_{};
    bool kept_ = false;
};

OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ov;
}

// Locks are taken on one byte far beyond any file's data rather than over the data itself:
// Windows' locks are mandatory, and a lock over the data would refuse other handles' reads
// and writes, which on Linux an advisory lock never does. Lockers still exclude each other.
constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 62;

vrn::Status set_lock(File& file, DWORD flags) {
    OVERLAPPED ov = at_offset(kLockOffset);
    if (!LockFileEx(FileAccess::handle(file), flags, 0, 1, 0, &ov))
        return vrn::fail(last_os_error());
    return vrn::ok();
}

vrn::Status remove_entry(const fs::path& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        (void)SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // A link to a folder is removed as a folder; the folder it names is left alone.
    const BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                             ? RemoveDirectoryW(path.c_str())
                             : DeleteFileW(path.c_str());
    if (removed || is_missing(GetLastError())) return vrn::ok();
    return vrn::fail(last_os_error());
}

vrn::Status remove_tree_below(const fs::path& folder) {
    WIN32_FIND_DATAW data{};
    const fs::path pattern = folder / L"*";
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        if (is_missing(GetLastError())) return vrn::ok();
        return vrn::fail(last_os_error());
    }
    vrn::Status result = vrn::ok();
    do {
        const std::wstring_view name(data.cFileName);
        if (name == L"." || name == L"..") continue;
        const fs::path child = folder / data.cFileName;
        const DWORD attributes = data.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            result = remove_tree_below(child);
            if (!result) break;
        }
        result = remove_entry(child, attributes);
        if (!result) break;
    } while (FindNextFileW(find, &data));
    const DWORD ended = GetLastError();
    FindClose(find);
    if (!result) return result;
    if (ended != ERROR_NO_MORE_FILES) return vrn::fail(win32::error_from_code(ended));
    return vrn::ok();
}

EntryKind entry_kind_of(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Folder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Other;
    return EntryKind::File;
}

vrn::Result<EntryKind> entry_kind_at(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return entry_kind_of(attributes);
    if (is_missing(GetLastError())) return EntryKind::None;
    return vrn::fail(last_os_error());
}

vrn::Result<bool> remove_empty_folder_at(const fs::path& path) {
    VRN_TRY(const EntryKind kind, entry_kind_at(path));
    if (kind != EntryKind::Folder) return false;
    if (RemoveDirectoryW(path.c_str())) return true;
    const DWORD code = GetLastError();
    if (is_missing(code) || code == ERROR_DIR_NOT_EMPTY || code == ERROR_DIRECTORY) return false;
    return vrn::fail(win32::error_from_code(code));
}

}  // namespace

vrn::Status File::close() {
    if (handle_ == -1) return vrn::ok();
    const HANDLE h = reinterpret_cast<HANDLE>(std::exchange(handle_, -1));
    if (!CloseHandle(h)) return vrn::fail(last_os_error());
    return vrn::ok();
}

namespace file_internal {

std::uint64_t length_hint(File& file) {
    const HANDLE h = FileAccess::handle(file);
    LARGE_INTEGER size{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart <= 0)
        return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

vrn::Status clear_leftover_sibling(const fs::path& temp) {
    if (DeleteFileW(temp.c_str())) return vrn::ok();
    const DWORD code = GetLastError();
    if (is_missing(code)) return vrn::ok();
    // A folder there gives ERROR_ACCESS_DENIED and fails the open that follows.
    const DWORD attributes = GetFileAttributesW(temp.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return vrn::ok();
    return vrn::fail(win32::error_from_code(code));
}

void discard_sibling(const fs::path& temp) { (void)DeleteFileW(temp.c_str()); }

}  // namespace file_internal

vrn::Result<File> open_file(const fs::path& path, const OpenOptions& options) {
    const DWORD flags =
        FILE_ATTRIBUTE_NORMAL | (options.follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    VRN_TRY(File file, create_file(path, desired_access(options),
                                   creation_disposition(options.disposition), flags));
    if (!options.follow_links) {
        VRN_TRY(const BY_HANDLE_FILE_INFORMATION info, info_of(FileAccess::handle(file)));
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return vrn::fail(link_refused());
    }
    return file;
}

vrn::Result<std::size_t> read_some(File& file, void* buffer, std::size_t size) {
    DWORD n = 0;
    if (ReadFile(FileAccess::handle(file), buffer, static_cast<DWORD>(std::min(size, kMaxPiece)),
                 &n, nullptr))
        return static_cast<std::size_t>(n);
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return std::size_t{0};
    return vrn::fail(win32::error_from_code(code));
}

vrn::Result<std::size_t> read_at(File& file, std::uint64_t offset, void* buffer, std::size_t size) {
    const HANDLE h = FileAccess::handle(file);
    const KeptPosition kept(h);
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < size) {
        OVERLAPPED ov = at_offset(offset + done);
        DWORD n = 0;
        if (!ReadFile(h, out + done, static_cast<DWORD>(std::min(size - done, kMaxPiece)), &n,
                      &ov)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return vrn::fail(last_os_error());
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

vrn::Status write_all(File& file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD n = 0;
        if (!WriteFile(FileAccess::handle(file), bytes.data(),
                       static_cast<DWORD>(std::min(bytes.size(), kMaxPiece)), &n, nullptr))
            return vrn::fail(last_os_error());
        if (n == 0) return vrn::fail("failed to write whole buffer", vrn::ErrorKind::Other);
        bytes.remove_prefix(n);
    }
    return vrn::ok();
}

vrn::Status write_at(File& file, std::uint64_t offset, std::string_view bytes) {
    const HANDLE h = FileAccess::handle(file);
    const KeptPosition kept(h);
    while (!bytes.empty()) {
        OVERLAPPED ov = at_offset(offset);
        DWORD n = 0;
        if (!WriteFile(h, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), kMaxPiece)), &n,
                       &ov))
            return vrn::fail(last_os_error());
        if (n == 0) return vrn::fail("failed to write whole buffer", vrn::ErrorKind::Other);
        bytes.remove_prefix(n);
        offset += n;
    }
    return vrn::ok();
}

vrn::Status set_length(File& file, std::uint64_t length) {
    if (length > static_cast<std::uint64_t>(INT64_MAX))
        return vrn::fail("length too large", vrn::ErrorKind::InvalidInput);
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFileInformationByHandle(FileAccess::handle(file), FileEndOfFileInfo, &info,
                                    sizeof info))
        return vrn::fail(last_os_error());
    return vrn::ok();
}

vrn::Result<std::uint64_t> file_length(File& file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(FileAccess::handle(file), &size)) return vrn::fail(last_os_error());
    return static_cast<std::uint64_t>(size.QuadPart);
}

vrn::Status seek_to_start(File& file) {
    if (!SetFilePointerEx(FileAccess::handle(file), LARGE_INTEGER{}, nullptr, FILE_BEGIN))
        return vrn::fail(last_os_error());
    return vrn::ok();
}

vrn::Status sync(File& file) {
    if (!FlushFileBuffers(FileAccess::handle(file))) return vrn::fail(last_os_error());
    return vrn::ok();
}

vrn::Status sync_dir(const fs::path& dir) {
    // A folder is flushed through a handle with write access to it.
    VRN_TRY(File folder, create_file(dir, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS));
    VRN_TRY_VOID(sync(folder));
    return folder.close();
}

vrn::Status lock_file_shared(File& file) { return set_lock(file, 0); }
vrn::Status lock_file_exclusive(File& file) { return set_lock(file, LOCKFILE_EXCLUSIVE_LOCK); }

vrn::Status unlock_file(File& file) {
    OVERLAPPED ov = at_offset(kLockOffset);
    if (UnlockFileEx(FileAccess::handle(file), 0, 1, 0, &ov)) return vrn::ok();
    // As on Linux, unlocking what is not locked succeeds (Windows says ERROR_NOT_LOCKED, Wine
    // ERROR_LOCK_VIOLATION).
    const DWORD code = GetLastError();
    if (code == ERROR_NOT_LOCKED || code == ERROR_LOCK_VIOLATION) return vrn::ok();
    return vrn::fail(win32::error_from_code(code));
}

vrn::Result<bool> try_lock_file_exclusive(File& file) {
    OVERLAPPED ov = at_offset(kLockOffset);
    if (LockFileEx(FileAccess::handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   1, 0, &ov))
        return true;
    if (GetLastError() == ERROR_LOCK_VIOLATION) return false;
    return vrn::fail(last_os_error());
}

vrn::Status rename_replacing(const fs::path& from, const fs::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return vrn::fail(last_os_error());
    return vrn::ok();
}

vrn::Status remove_file(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (is_missing(GetLastError())) return vrn::ok();
        return vrn::fail(last_os_error());
    }
    return remove_entry(path, attributes);
}

vrn::Status remove_tree(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (is_missing(GetLastError())) return vrn::ok();
        return vrn::fail(last_os_error());
    }
    // Below a folder's link nothing is removed: the link goes, what it names stays.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        VRN_TRY_VOID(remove_tree_below(path));
    return remove_entry(path, attributes);
}

vrn::Status create_private_dir_all(const fs::path& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return vrn::ok();
    DWORD code = GetLastError();
    if (code == ERROR_PATH_NOT_FOUND && path.has_relative_path() && path.parent_path() != path) {
        VRN_TRY_VOID(create_private_dir_all(path.parent_path()));
        if (CreateDirectoryW(path.c_str(), nullptr)) return vrn::ok();
        code = GetLastError();
    }
    if (code == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return vrn::ok();
    }
    return vrn::fail(win32::error_from_code(code));
}

vrn::Status create_private_dir_new(const fs::path& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return vrn::ok();
    return vrn::fail(last_os_error());
}

vrn::Status create_hard_link(const fs::path& existing, const fs::path& link) {
    if (!CreateHardLinkW(link.c_str(), existing.c_str(), nullptr))
        return vrn::fail(last_os_error());
    return vrn::ok();
}

vrn::Status copy_entry(const fs::path& from, const fs::path& to) {
    VRN_TRY(const EntryKind kind, entry_kind_at(from));
    if (kind == EntryKind::None) return vrn::fail(win32::error_from_code(ERROR_FILE_NOT_FOUND));
    if (kind != EntryKind::File && kind != EntryKind::Link)
        return vrn::fail("not a file or a symbolic link", vrn::ErrorKind::InvalidInput);
    // CopyFileExW keeps the attributes and times, copies a link as a link, and removes a
    // target it made when the copy fails.
    if (!CopyFileExW(from.c_str(), to.c_str(), nullptr, nullptr, nullptr,
                     COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_COPY_SYMLINK))
        return vrn::fail(last_os_error());
    return vrn::ok();
}

vrn::Result<File> open_folder(const fs::path& path) { return open_folder_handle(path, true); }

std::expected<File, BeneathError> open_folder_beneath(const File& root, const fs::path& root_path,
                                                      const fs::path& relative,
                                                      const BeforeCreate& before_create) {
    fs::path at = root_path;
    const auto failed = [&](vrn::Error e, bool is_link) {
        return std::unexpected(BeneathError{at, is_link, std::move(e)});
    };
    auto root_now = path_of(root);
    if (!root_now) return failed(std::move(root_now.error()), false);
    auto opened = open_folder_handle(*root_now, false);
    if (!opened) return failed(std::move(opened.error()), false);
    File current = std::move(*opened);
    for (const fs::path& part : relative) {
        if (part.empty() || part == "." || part == ".." || part.has_root_path())
            return failed(vrn::Error("not a plain name", vrn::ErrorKind::InvalidInput), false);
        at /= part;
        // Each step starts from the path of the folder already opened and checked.
        auto here = path_of(current);
        if (!here) return failed(std::move(here.error()), false);
        const fs::path next_path = *here / part;
        for (int attempt = 0;; ++attempt) {
            auto next = create_file(next_path, GENERIC_READ, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
            if (next) {
                auto info = info_of(FileAccess::handle(*next));
                if (!info) return failed(std::move(info.error()), false);
                if ((info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                    return failed(link_refused(), true);
                if ((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                    return failed(not_a_folder(), false);
                current = std::move(*next);
                break;
            }
            const bool missing = next.error().kind() == vrn::ErrorKind::NotFound;
            if (!missing || !before_create || attempt > 0)
                return failed(std::move(next.error()), false);
            if (auto allowed = before_create(at); !allowed)
                return failed(std::move(allowed.error()), false);
            // Made meanwhile by someone else: opened (or refused) on the next turn.
            if (!CreateDirectoryW(next_path.c_str(), nullptr) &&
                GetLastError() != ERROR_ALREADY_EXISTS)
                return failed(last_os_error(), false);
        }
    }
    return current;
}

vrn::Result<File> open_file_in(const File& folder, const fs::path& name,
                               const OpenOptions& options) {
    VRN_TRY(const fs::path path, path_in(folder, name));
    return open_file(path, options);
}

vrn::Result<EntryKind> entry_kind_in(const File& folder, const fs::path& name) {
    VRN_TRY(const fs::path path, path_in(folder, name));
    return entry_kind_at(path);
}

vrn::Status rename_in(const File& from, const fs::path& from_name, const File& to,
                      const fs::path& to_name) {
    return between(from, from_name, to, to_name,
                   [](const fs::path& a, const fs::path& b) { return rename_replacing(a, b); });
}

vrn::Status remove_in(const File& folder, const fs::path& name) {
    VRN_TRY(const fs::path path, path_in(folder, name));
    return remove_file(path);
}

vrn::Result<bool> remove_empty_folder_in(const File& folder, const fs::path& name) {
    VRN_TRY(const fs::path path, path_in(folder, name));
    return remove_empty_folder_at(path);
}

vrn::Status create_hard_link_in(const File& from, const fs::path& from_name, const File& to,
                                const fs::path& to_name) {
    return between(from, from_name, to, to_name, [](const fs::path& a, const fs::path& b) {
        return vrn::platform::create_hard_link(a, b);
    });
}

vrn::Status copy_entry_in(const File& from, const fs::path& from_name, const File& to,
                          const fs::path& to_name) {
    return between(from, from_name, to, to_name,
                   [](const fs::path& a, const fs::path& b) { return copy_entry(a, b); });
}

vrn::Result<std::optional<std::size_t>> copy_some(File&, File&, std::size_t) {
    // Windows has no copy between two open handles inside the kernel: the caller copies
    // through a buffer.
    return std::optional<std::size_t>();
}

vrn::Status copy_permissions(const File&, File&) {
    // Files here carry no permission bits to copy: access comes from the access rules that a
    // new file takes from its folder.
    return vrn::ok();
}

}  // namespace vrn::platform
