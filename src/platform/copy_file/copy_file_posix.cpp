#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/copy_file/copy_file.h"
#include "platform/file/file.h"
#include "platform/last_error/last_error.h"

namespace vrn::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlockSize = 1 << 20;

std::optional<std::string> to_utf8(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; *p != 0; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF) {
            const char32_t low = p[1];
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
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
std::uint32_t missing_error(const fs::path& path) {
    std::error_code ec;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    return fs::is_directory(folder, ec) ? kErrorFileNotFound : kErrorPathNotFound;
}

std::uint32_t windows_error(const vrn::Error& error, const fs::path& path) {
    switch (error.kind()) {
        case vrn::ErrorKind::NotFound:
            return missing_error(path);
        case vrn::ErrorKind::PermissionDenied:
            return kErrorAccessDenied;
        case vrn::ErrorKind::AlreadyExists:
            return kErrorFileExists;
        case vrn::ErrorKind::Other:
        case vrn::ErrorKind::InvalidInput:
        case vrn::ErrorKind::InvalidData:
        case vrn::ErrorKind::UnexpectedEof:
        case vrn::ErrorKind::Interrupted:
        case vrn::ErrorKind::TimedOut:
        case vrn::ErrorKind::Connect:
        case vrn::ErrorKind::Tls:
        case vrn::ErrorKind::Cancelled:
            break;
    }
    return kErrorGenFailure;
}

int fail(std::uint32_t error) {
    set_last_error(error);
    return 0;
}

bool is_cancelled(const int* cancel) { return cancel != nullptr && *cancel != 0; }

// Something other than a file (a folder, a named pipe, a device) is refused as Windows
// refuses a folder, before an open that could wait on a pipe.
bool is_other_than_file(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status) && !fs::is_regular_file(status);
}

struct Identity {
    dev_t device;
    ino_t inode;
    unsigned permissions;
};

std::optional<Identity> identity_of(const File& file) {
    struct stat st {};
    if (::fstat(file.native_handle(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Identity{st.st_dev, st.st_ino, static_cast<unsigned>(st.st_mode & 0777)};
}

// Copies the open source into the open, empty target block by block. Returns 0 or the
// Windows error.
std::uint32_t copy_blocks(File& from, File& to, const int* cancel, const fs::path& source,
                          const fs::path& target) {
    std::vector<char> block(kBlockSize);
    for (;;) {
        if (is_cancelled(cancel)) return kErrorRequestAborted;
        const auto n = read_some(from, block.data(), block.size());
        if (!n) return windows_error(n.error(), source);
        if (*n == 0) return 0;
        const auto written = write_all(to, std::string_view(block.data(), *n));
        if (!written) return windows_error(written.error(), target);
    }
}

}  // namespace

int copy_file_ex(const char16_t* source, const char16_t* target, const void* progress_routine,
                 void* /*progress_data*/, int* cancel, std::uint32_t copy_flags) {
    if (source == nullptr || target == nullptr) return fail(kErrorInvalidParameter);
    if (progress_routine != nullptr || (copy_flags & ~kCopyFileFailIfExists) != 0) {
        return fail(kErrorNotSupported);
    }
    const auto from_text = to_utf8(source);
    const auto to_text = to_utf8(target);
    if (!from_text || !to_text) return fail(kErrorInvalidName);
    const fs::path from_path(*from_text);
    const fs::path to_path(*to_text);
    if (is_cancelled(cancel)) return fail(kErrorRequestAborted);

    if (is_other_than_file(from_path)) return fail(kErrorAccessDenied);
    auto from = open_for_read(from_path);
    if (!from) return fail(windows_error(from.error(), from_path));
    const auto from_identity = identity_of(*from);
    if (!from_identity) return fail(kErrorAccessDenied);

    if (is_other_than_file(to_path)) {
        return fail((copy_flags & kCopyFileFailIfExists) != 0 ? kErrorFileExists
                                                              : kErrorAccessDenied);
    }
    // Opened without truncation first: when the target is the source itself, truncating would
    // destroy the data it is meant to copy.
    const OpenOptions options{.access = Access::Write,
                              .disposition = (copy_flags & kCopyFileFailIfExists) != 0
                                                 ? Disposition::CreateNew
                                                 : Disposition::OpenOrCreate,
                              .permissions = from_identity->permissions};
    auto to = open_file(to_path, options);
    if (!to) return fail(windows_error(to.error(), to_path));
    const auto to_identity = identity_of(*to);
    if (!to_identity) return fail(kErrorAccessDenied);
    if (to_identity->device == from_identity->device &&
        to_identity->inode == from_identity->inode) {
        return fail(kErrorSharingViolation);
    }

    // From here on the target holds a partial copy, which a failure removes.
    std::uint32_t error = 0;
    if (const auto cut = set_length(*to, 0); !cut) error = windows_error(cut.error(), to_path);
    if (error == 0) error = copy_blocks(*from, *to, cancel, from_path, to_path);
    if (error == 0) {
        if (const auto closed = to->close(); !closed)
            error = windows_error(closed.error(), to_path);
    }
    if (error == 0) return 1;
    (void)to->close();
    (void)remove_file(to_path);
    return fail(error);
}

}  // namespace vrn::platform
