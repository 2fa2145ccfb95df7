// The file calls that are the same on every platform, built on each platform's twin.
#include "platform/file/file.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/file/file_internal.h"
#include "platform/folders/process.h"

namespace vrn::platform {

namespace fs = std::filesystem;

namespace {

// Replacements of one target take turns within the process (their sibling has one name);
// different targets rarely share a stripe.
std::mutex& replacement_lock(const fs::path& target) {
    static std::array<std::mutex, 64> stripes;
    // Two targets that share a stripe merely wait for each other.
    return stripes[std::hash<fs::path::string_type>{}(target.native()) % stripes.size()];
}

// A bare name such as "a.txt" has an empty parent path, which cannot be opened as a folder.
fs::path parent_or_current(const fs::path& p) {
    fs::path parent = p.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

vrn::Error larger_than(std::uint64_t max_bytes) {
    return vrn::Error(fmt::format("file is larger than {} bytes", max_bytes),
                      vrn::ErrorKind::InvalidData);
}

// Reads straight into the result: sized by the file's length plus one byte (which shows a
// file that grew meanwhile without a second read), doubled only for such a file. More than
// `max_bytes` fails.
template <typename Bytes>
vrn::Result<Bytes> read_all(File& file, std::uint64_t max_bytes) {
    const std::uint64_t expected = file_internal::length_hint(file);
    if (expected > max_bytes) return vrn::fail(larger_than(max_bytes));
    // One byte above the limit, so that an oversized file can be told from one that just fits; the
    // largest limit is kept as it is because adding 1 would wrap to 0. With a limit of 10 and a
    // file that grew from 10 to 12 bytes, the buffer holds 11, fills up, and 11 > 10 fails below.
    const std::uint64_t cap = max_bytes == UINT64_MAX ? UINT64_MAX : max_bytes + 1;
    Bytes out;
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(expected + 1, cap)));
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) {
            if (out.size() >= cap) break;
            // The floor of 65536 spares a file whose length hint is 0 a crawl through 1, 2, 4
            // bytes: its buffer goes from 1 to 65536, then 131072, as far as the cap allows.
            out.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max<std::size_t>(out.size() * 2, 65536), cap)));
        }
        VRN_TRY(const std::size_t n, read_at(file, used, out.data() + used, out.size() - used));
        // The buffer has room at this point, so 0 can only mean the end of the file.
        if (n == 0) break;
        used += n;
    }
    if (used > max_bytes) return vrn::fail(larger_than(max_bytes));
    out.resize(used);
    return out;
}

template <typename Bytes>
vrn::Result<Bytes> read_all(const fs::path& path, std::uint64_t max_bytes) {
    VRN_TRY(File file, open_for_read(path));
    return read_all<Bytes>(file, max_bytes);
}

}  // namespace

// The source is left at -1, the value for not open, so one handle has one owner.
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the handle and then keep nothing.
    if (this != &other) {
        (void)close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

File::~File() { (void)close(); }

vrn::Result<File> open_for_read(const fs::path& path) { return open_file(path, OpenOptions{}); }

vrn::Result<File> open_for_write_no_truncate(const fs::path& path) {
    // Old content stays in place, so writing fewer bytes than the file held leaves its tail there
    // unless the caller also sets the length.
    return open_file(path, OpenOptions{.access = Access::Write,
                                       .disposition = Disposition::OpenOrCreate,
                                       .permissions = 0600});
}

vrn::Result<std::string> read_whole_file(File& file) {
    return read_all<std::string>(file, UINT64_MAX);
}

vrn::Result<std::string> read_whole_file(const fs::path& path, std::uint64_t max_bytes) {
    return read_all<std::string>(path, max_bytes);
}

vrn::Result<std::vector<std::uint8_t>> read_whole_file_bytes(const fs::path& path,
                                                             std::uint64_t max_bytes) {
    return read_all<std::vector<std::uint8_t>>(path, max_bytes);
}

fs::path temporary_sibling(const fs::path& target) {
    fs::path temp = target;
    // Appended to the whole name, so the sibling stays in the target's folder and the rename does
    // not have to cross file systems. For "a.json" and process id 42 it is "a.json.42.tmp".
    temp += fmt::format(".{}.tmp", current_process_id());
    return temp;
}

vrn::Status replace_file_atomically(const fs::path& target, std::string_view bytes,
                                    unsigned permissions) {
    return replace_file_atomically_with(
        target, [bytes](File& f) { return write_all(f, bytes); }, permissions);
}

vrn::Status replace_file_atomically_with(const fs::path& target,
                                         const std::function<vrn::Status(File&)>& write,
                                         unsigned permissions) {
    auto replaced = replace_file_atomically_by_step(target, write, permissions);
    if (!replaced) return vrn::fail(std::move(replaced.error().error));
    return vrn::ok();
}

std::expected<void, ReplaceError> replace_file_atomically_by_step(
    const fs::path& target, const std::function<vrn::Status(File&)>& write, unsigned permissions) {
    const auto failed = [](ReplaceStep step, vrn::Error e) {
        return std::unexpected(ReplaceError{step, std::move(e)});
    };
    // Held until the function returns, also while `write` runs: `write` must not replace a file of
    // the same stripe, as this mutex cannot be locked twice by one thread.
    const std::lock_guard turn(replacement_lock(target));
    const fs::path temp = temporary_sibling(target);
    // A sibling file left by an earlier process with our id (a crash) is ours to replace.
    if (auto cleared = file_internal::clear_leftover_sibling(temp); !cleared)
        return failed(ReplaceStep::Write, std::move(cleared.error()));
    // CreateNew makes the open fail if something has appeared at the path since the clearing,
    // instead of writing into it.
    auto opened = open_file(temp, OpenOptions{.access = Access::Write,
                                              .disposition = Disposition::CreateNew,
                                              .follow_links = false,
                                              .permissions = permissions});
    if (!opened) return failed(ReplaceStep::Write, std::move(opened.error()));
    // The content is synced and closed before the rename; otherwise a crash could leave the new
    // name on disk with content that never got there. The first step to fail skips the rest.
    auto written = [&]() -> vrn::Status {
        VRN_TRY_VOID(write(*opened));
        VRN_TRY_VOID(sync(*opened));
        return opened->close();
    }();
    // After a failed write or sync the sibling is still open, so it is closed before its removal;
    // the first error is the one reported.
    if (!written) {
        (void)opened->close();
        file_internal::discard_sibling(temp);
        return failed(ReplaceStep::Write, std::move(written.error()));
    }
    // Up to this call the target has not been touched, so a failure only has the sibling to
    // remove.
    if (auto renamed = rename_replacing(temp, target); !renamed) {
        file_internal::discard_sibling(temp);
        return failed(ReplaceStep::Rename, std::move(renamed.error()));
    }
    // The rename has happened; a folder that cannot be synced does not undo it.
    (void)sync_dir(parent_or_current(target));
    return {};
}

}  // namespace vrn::platform
