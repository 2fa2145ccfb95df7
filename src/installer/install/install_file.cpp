#include <zlib.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "installer/install/install_internal.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::install {

namespace platform = vrn::platform;

namespace {

// Big enough that system calls cost little, small enough that memory does not grow with the
// file.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;
// The most asked of one kernel copy call (1 GiB); copy_plain repeats the call until it reports the
// end.
constexpr std::size_t kKernelCopySize = std::size_t{1} << 30;
constexpr int kGzipLevel = 6;
constexpr int kGzipWindowBits = 15 + 16;  // 32 KiB window, gzip wrapper
constexpr int kGzipMemLevel = 8;
constexpr int kGzipOsUnknown = 255;

// Octal on purpose: an octal escape ends after three digits, while a hexadecimal one would take
// the following "E" as another digit.
constexpr std::string_view kElfMagic = "\177ELF";

// The manifest has no file modes: a script or an ELF program is what must stay runnable.
unsigned permissions_for(std::string_view head) {
    // Content shorter than a prefix does not match it, so an empty file gets 0644.
    const bool executable = head.starts_with("#!") || head.starts_with(kElfMagic);
    return executable ? 0755 : 0644;
}

// zlib leaves msg null for many failures; zError then gives the fixed text for the code.
std::string zlib_message(const z_stream& stream, int code) {
    if (stream.msg != nullptr) return stream.msg;
    return zError(code);
}

// One gzip member over a streaming deflate: header 1F 8B 08 00, mtime 0, extra flags 0 (what
// level 6 gives), operating system 255.
class GzipStream {
  public:
    GzipStream() {
        status_ = deflateInit2(&stream_, kGzipLevel, Z_DEFLATED, kGzipWindowBits, kGzipMemLevel,
                               Z_DEFAULT_STRATEGY);
        // A constructor cannot return an error, so the code stays in status_ and the first feed
        // reports it.
        if (status_ != Z_OK) return;
        initialised_ = true;
        // Without this header zlib writes the code of the platform it was built for, and the
        // output would differ between systems. The fields left at zero mean no time, no name and
        // no comment.
        header_.os = kGzipOsUnknown;
        status_ = deflateSetHeader(&stream_, &header_);
    }
    ~GzipStream() {
        if (initialised_) deflateEnd(&stream_);
    }
    // Neither copied nor moved: zlib keeps pointers to stream_ and header_, which must stay at
    // their addresses until deflateEnd.
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // Compresses `input` (and with `finish`, ends the member), handing every full output
    // buffer to `out`.
    vrn::Status feed(std::string_view input, bool finish,
                     const std::function<vrn::Status(std::string_view)>& out) {
        if (status_ != Z_OK) {
            return vrn::fail(vrn::Error(zlib_message(stream_, status_))
                                 .context("Failed to write data to gzip encoder"));
        }
        // zlib declares its input pointer non-const, but deflate does not write through it.
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = static_cast<uInt>(input.size());
        for (;;) {
            stream_.next_out = reinterpret_cast<Bytef*>(output_.data());
            stream_.avail_out = static_cast<uInt>(output_.size());
            const int code = deflate(&stream_, finish ? Z_FINISH : Z_NO_FLUSH);
            if (code == Z_STREAM_ERROR) {
                // Kept so that every later feed fails at its first check.
                status_ = code;
                return vrn::fail(vrn::Error(zlib_message(stream_, code))
                                     .context(finish ? "Failed to finish gzip compression"
                                                     : "Failed to write data to gzip encoder"));
            }
            const std::size_t produced = output_.size() - stream_.avail_out;
            if (produced > 0) VRN_TRY_VOID(out(std::string_view(output_.data(), produced)));
            // Without finish, space left in the buffer means all input was taken. A full buffer
            // may hide more output, so another round runs: if a piece yields exactly 262144 bytes,
            // the second round produces 0, leaves space and returns, and its Z_BUF_ERROR is
            // harmless. With finish only Z_STREAM_END will do, since the trailer must be out.
            if (finish ? code == Z_STREAM_END : stream_.avail_out != 0) return vrn::ok();
            // No progress while finishing would otherwise repeat for ever.
            if (finish && code == Z_BUF_ERROR && produced == 0) {
                return vrn::fail(vrn::Error(zlib_message(stream_, code))
                                     .context("Failed to finish gzip compression"));
            }
        }
    }

  private:
    z_stream stream_{};
    gz_header header_{};
    bool initialised_ = false;
    int status_ = Z_OK;
    // Part of the object, so a GzipStream on the stack takes over 256 KiB there.
    std::array<char, 256 * 1024> output_{};
};

// An open staged file, with its path kept for error messages.
struct Source {
    platform::File file;
    fs::path path;

    vrn::Error read_error(vrn::Error cause) const {
        return std::move(cause).context("Failed to read source file {}", quoted(path));
    }
    // The next piece of the file; empty at its end.
    vrn::Result<std::string_view> next(std::vector<char>& buffer) {
        // The view points into the buffer and holds only until the next call. The buffer must not
        // be empty, or a read of 0 bytes would pass for the end of the file.
        auto n = platform::read_some(file, buffer.data(), buffer.size());
        if (!n) return vrn::fail(read_error(std::move(n.error())));
        return std::string_view(buffer.data(), *n);
    }
};

vrn::Status copy_plain(Source& source, platform::File& out, const fs::path& target) {
    const auto write_failed = [&](vrn::Error e) {
        return vrn::fail(std::move(e).context("Failed to write file to {}", quoted(target)));
    };
    // In the kernel where it can (no copy through this process). Its failures are counted as
    // the target's: the staged file was just read whole for its checksum.
    for (;;) {
        // Three outcomes besides an error: no value means the kernel cannot do this copy and the
        // buffered loop takes over from where both files stand, 0 means the end, and any other
        // count means another round.
        auto n = platform::copy_some(source.file, out, kKernelCopySize);
        if (!n) return write_failed(std::move(n.error()));
        if (!*n) break;
        if (**n == 0) return vrn::ok();
    }
    std::vector<char> buffer(kBufferSize);
    for (;;) {
        VRN_TRY(const std::string_view piece, source.next(buffer));
        if (piece.empty()) return vrn::ok();
        auto written = platform::write_all(out, piece);
        if (!written) return write_failed(std::move(written.error()));
    }
}

// The staged file itself as the sibling `sibling` in `folder` (it takes the permissions the
// sibling was created with), when it lies on that file system; else its bytes copied into it.
vrn::Status move_or_copy_plain(Source& source, platform::File& out, const platform::File& folder,
                               const fs::path& sibling, const fs::path& target) {
    auto staging = platform::open_folder(source.path.parent_path());
    if (staging && platform::copy_permissions(out, source.file) &&
        platform::rename_in(*staging, source.path.filename(), folder, sibling))
        return vrn::ok();
    return copy_plain(source, out, target);
}

vrn::Status copy_compressed(Source& source, platform::File& out, const fs::path& compressed) {
    GzipStream gzip;
    const auto write_out = [&](std::string_view bytes) -> vrn::Status {
        auto written = platform::write_all(out, bytes);
        if (!written) {
            return vrn::fail(
                std::move(written.error())
                    .context("Failed to write compressed file to {}", quoted(compressed)));
        }
        return vrn::ok();
    };
    std::vector<char> buffer(kBufferSize);
    for (;;) {
        VRN_TRY(const std::string_view piece, source.next(buffer));
        // The end of the file closes the member, so an empty staged file still becomes a valid
        // gzip file with header and trailer.
        if (piece.empty()) return gzip.feed({}, true, write_out);
        VRN_TRY_VOID(gzip.feed(piece, false, write_out));
    }
}

vrn::Error create_failed(vrn::Error cause, const fs::path& folder) {
    return std::move(cause).context("Failed to create directory {}", quoted(folder));
}

// The folder `relative` below `install_dir` opened for writing into, made where missing (each
// made folder noted in the journal first). `install_dir` may be a link; below it a link where
// a folder must be is refused.
vrn::Result<platform::File> open_target_folder(const fs::path& install_dir,
                                               const fs::path& relative, UndoJournal* journal) {
    const fs::path parent = relative.empty() ? install_dir : install_dir / relative;
    std::error_code ec;
    // The missing folders down to `install_dir`, made one at a time, each noted first.
    std::vector<fs::path> missing;
    for (fs::path p = install_dir; fs::symlink_status(p, ec).type() == fs::file_type::not_found;
         p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (journal != nullptr) {
            VRN_TRY_VOID(JournalAccess::note_folder(*journal, *folder)
                             .context("Failed to create directory {}", quoted(parent)));
        }
        fs::create_directory(*folder, ec);
        if (ec) return vrn::fail(create_failed(vrn::os_error(ec.value()), parent));
    }
    auto root = platform::open_folder(install_dir);
    if (!root) return vrn::fail(create_failed(std::move(root.error()), parent));
    const platform::BeforeCreate note = [journal](const fs::path& made) -> vrn::Status {
        if (journal == nullptr) return vrn::ok();
        return JournalAccess::note_folder(*journal, made);
    };
    auto opened = platform::open_folder_beneath(*root, install_dir, relative, note);
    if (opened) return std::move(*opened);
    if (opened.error().is_link) return vrn::fail(refusing_link(opened.error().at));
    return vrn::fail(create_failed(std::move(opened.error().error), parent));
}

}  // namespace

vrn::Result<fs::path> install_file(const FileEntry& entry, const fs::path& staged_path,
                                   const InstallConfig& config, UndoJournal* journal,
                                   StagedFile staged) {
    if (!is_installable_entry_path(entry.path)) {
        return vrn::fail(vrn::Error(
            fmt::format("Invalid file path: {}", vrn_utilities::strings::quoted_text(entry.path)),
            vrn::ErrorKind::InvalidInput));
    }
    const fs::path target = join_entry(config.install_dir, entry.path);
    VRN_TRY(const platform::File folder,
            open_target_folder(config.install_dir, join_entry(fs::path(), entry.path).parent_path(),
                               journal));

    Source source{.file = {}, .path = staged_path};
    {
        auto opened = platform::open_for_read(staged_path);
        if (!opened) return vrn::fail(source.read_error(std::move(opened.error())));
        source.file = std::move(*opened);
    }

    if (!entry.gzip_after_install) {
        std::array<char, 4> head{};
        auto n = platform::read_at(source.file, 0, head.data(), head.size());
        if (!n) return vrn::fail(source.read_error(std::move(n.error())));
        const unsigned permissions = permissions_for(std::string_view(head.data(), *n));
        VRN_TRY_VOID(write_via_sibling(
            folder, target, permissions, fmt::format("Failed to write file to {}", quoted(target)),
            [&](platform::File& out, const fs::path& sibling) {
                if (staged == StagedFile::Move)
                    return move_or_copy_plain(source, out, folder, sibling, target);
                return copy_plain(source, out, target);
            },
            journal, UndoJournal::Kind::InstalledFile));
        return target;
    }

    // Only the compressed file is written; a file at the plain name is left alone.
    namespace strings = vrn_utilities::strings;
    const std::string name = strings::utf8_lossy(strings::path_to_utf8(target.filename())) + ".gz";
    const fs::path compressed = target.parent_path() / strings::path_from_utf8(name);
    VRN_TRY_VOID(write_via_sibling(
        folder, compressed, 0644,
        fmt::format("Failed to write compressed file to {}", quoted(compressed)),
        [&](platform::File& out, const fs::path&) {
            return copy_compressed(source, out, compressed);
        },
        journal, UndoJournal::Kind::InstalledFile));
    return compressed;
}

}  // namespace vrn_installer::install
