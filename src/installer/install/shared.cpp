#include <atomic>
#include <cstddef>
#include <cstdint>

#include "installer/install/install_internal.h"
#include "platform/folders/process.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::install {

namespace platform = vrn::platform;

namespace {

// Tests by text on every platform, so "C:\x", "C:x" and "\x" are refused even where the file
// system would take them as plain names.
bool has_root_or_drive(std::string_view path) {
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return true;
    const bool letter = path.size() >= 2 &&
                        ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
    return letter && path[1] == ':';
}

// Calls `f` with each component between "/" or "\" separators, empty ones included; stops
// and returns false as soon as `f` does.
template <typename F>
bool each_component(std::string_view path, F f) {
    // "a//b" gives "a", "" and "b"; "a/" gives "a" and a last empty part. The callers decide
    // whether an empty part is acceptable.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::string_view part = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!f(part)) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Compares the whole component, so a name such as "..data" is not taken for a step upwards.
bool is_dot_or_dot_dot(std::string_view part) { return part == "." || part == ".."; }

}  // namespace

std::string quoted(const fs::path& path) { return vrn_utilities::strings::quoted_path(path); }

bool is_installable_entry_path(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos || has_root_or_drive(path))
        return false;
    // Refusing empty parts also refuses doubled and trailing separators: "bin/app" passes,
    // "bin//app" and "bin/" do not.
    return each_component(
        path, [](std::string_view part) { return !part.empty() && !is_dot_or_dot_dot(part); });
}

bool is_inside_entry(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos || has_root_or_drive(path))
        return false;
    // Empty parts are accepted here, unlike in is_installable_entry_path, so a recorded folder
    // written as "data/" still counts as inside.
    return each_component(path, [](std::string_view part) { return !is_dot_or_dot_dot(part); });
}

fs::path join_entry(const fs::path& install_dir, std::string_view entry) {
    fs::path joined = install_dir;
    each_component(entry, [&](std::string_view part) {
        if (!part.empty()) joined /= vrn_utilities::strings::path_from_utf8(part);
        return true;
    });
    return joined;
}

fs::path next_sibling_name() {
    static std::atomic<std::uint64_t> counter{0};
    return fs::path(
        fmt::format(".vrn~{}~{}", platform::current_process_id(), counter.fetch_add(1)));
}

vrn::Error refusing_link(const fs::path& at) {
    return vrn::Error(fmt::format("{} is a link; refusing to write through it", quoted(at)),
                      vrn::ErrorKind::InvalidInput);
}

vrn::Status write_via_sibling(
    const platform::File& folder, const fs::path& target, unsigned permissions,
    std::string_view failure,
    const std::function<vrn::Status(platform::File&, const fs::path&)>& write, UndoJournal* journal,
    UndoJournal::Kind kind) {
    const auto step_failed = [&](vrn::Error e) {
        return vrn::fail(std::move(e).context(std::string(failure)));
    };
    const fs::path name = target.filename();
    const fs::path sibling = next_sibling_name();
    const fs::path sibling_path = target.parent_path() / sibling;
    // What was there is kept and the change noted before the sibling exists, so a run killed
    // at any moment leaves nothing the next run's rollback does not know of.
    if (journal != nullptr) {
        vrn::Status noted = vrn::ok();
        if (JournalAccess::has(*journal, target)) {
            noted = JournalAccess::note_sibling(*journal, sibling_path);
        } else {
            auto kept = JournalAccess::keep(*journal, folder, name);
            if (!kept) {
                return step_failed(
                    std::move(kept.error())
                        .context("Failed to keep a copy of {} for the rollback", quoted(target)));
            }
            noted = JournalAccess::note(*journal, kind, target, sibling_path, std::move(*kept));
        }
        if (!noted) return step_failed(std::move(noted.error()));
    }
    auto opened = platform::open_file_in(
        folder, sibling,
        platform::OpenOptions{.access = platform::Access::Write,
                              .disposition = platform::Disposition::CreateNew,
                              .follow_links = false,
                              .permissions = permissions});
    if (!opened) return step_failed(std::move(opened.error()));
    platform::File file = std::move(*opened);
    auto written = [&]() -> vrn::Status {
        VRN_TRY_VOID(write(file, sibling));
        if (auto closed = file.close(); !closed) return step_failed(std::move(closed.error()));
        if (auto renamed = platform::rename_in(folder, sibling, folder, name); !renamed)
            return step_failed(std::move(renamed.error()));
        return vrn::ok();
    }();
    if (!written) {
        (void)file.close();
        (void)platform::remove_in(folder, sibling);
    }
    return written;
}

vrn::Status restore_copy(const fs::path& copy, const platform::File& folder, const fs::path& name) {
    VRN_TRY(const platform::File copies, platform::open_folder(copy.parent_path()));
    // The copy itself stays until the rollback is over: a rollback that fails elsewhere can
    // then be run again. A link where both lie on one file system, else a whole copy.
    const fs::path sibling = next_sibling_name();
    if (!platform::create_hard_link_in(copies, copy.filename(), folder, sibling))
        VRN_TRY_VOID(platform::copy_entry_in(copies, copy.filename(), folder, sibling));
    auto renamed = platform::rename_in(folder, sibling, folder, name);
    // Also after a rename that worked: when the run was stopped before it replaced the file,
    // the target is still the copy's own file, and renaming one link of a file over another
    // changes nothing on POSIX, so the sibling would stay behind.
    (void)platform::remove_in(folder, sibling);
    return renamed;
}

}  // namespace vrn_installer::install
