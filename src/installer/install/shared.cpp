/*
 * Checks and joins recorded paths, replaces files through a temporary sibling, and keeps what a
 * run overwrites so that it can be put back. A write goes to the sibling first; the journal then
 * keeps the old target, the rename puts the new file in place, and the change is noted last. That
 * order means a journal entry stands for a replacement that really happened. Copies live in a
 * folder under the journal's staging directory, which is created when the first one is needed.
 */
#include <array>
#include <cstddef>
#include <system_error>

#include "installer/install/install_internal.h"
#include "platform/random.h"
#include "utilities/digest/digest.h"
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

// Does no checking of its own: a ".." would be appended like a name, so callers test the entry
// first.
fs::path join_entry(const fs::path& install_dir, std::string_view entry) {
    fs::path joined = install_dir;
    each_component(entry, [&](std::string_view part) {
        // Appending an empty part would leave a trailing separator and a path that no longer
        // equals the journaled one. "data//x" and "data/x" therefore join to the same path.
        if (!part.empty()) joined /= fs::path(std::string(part));
        return true;
    });
    return joined;
}

// The suffix is appended to the name itself, which keeps the sibling in the target's folder, where
// a rename can normally replace the target without copying data.
fs::path partial_sibling(const fs::path& target) {
    fs::path sibling = target;
    sibling += std::string(kPartialSuffix);
    return sibling;
}

vrn::Status write_via_sibling(const fs::path& target, unsigned permissions,
                              std::string_view failure,
                              const std::function<vrn::Status(platform::File&)>& write,
                              UndoJournal* journal, UndoJournal::Kind kind) {
    const auto step_failed = [&](vrn::Error e) {
        return vrn::fail(std::move(e).context(std::string(failure)));
    };
    const fs::path sibling = partial_sibling(target);
    // A leftover of a run that was killed half-way is ours to replace.
    if (auto removed = platform::remove_file(sibling); !removed)
        return step_failed(std::move(removed.error()));
    auto opened = platform::open_file(
        sibling, platform::OpenOptions{.access = platform::Access::Write,
                                       .disposition = platform::Disposition::CreateNew,
                                       .follow_links = false,
                                       .permissions = permissions});
    if (!opened) return step_failed(std::move(opened.error()));
    platform::File file = std::move(*opened);
    // The steps run in a lambda so that each early return inside it still reaches the cleanup
    // below.
    auto written = [&]() -> vrn::Status {
        VRN_TRY_VOID(write(file));
        // Closed before the rename, so an error that shows up only on closing leaves the old
        // target in place.
        if (auto closed = file.close(); !closed) return step_failed(std::move(closed.error()));
        // Just the first replacement of a path is kept. On a second write the target is already
        // this run's own file, and keeping that would lose the state from before the run.
        const bool keep = journal != nullptr && !JournalAccess::has(*journal, target);
        std::optional<fs::path> copy;
        if (keep) {
            auto kept = JournalAccess::keep(*journal, target);
            if (!kept) {
                return step_failed(
                    std::move(kept.error())
                        .context("Failed to keep a copy of {} for the rollback", quoted(target)));
            }
            copy = std::move(*kept);
        }
        auto renamed = platform::rename_replacing(sibling, target);
        if (!renamed) {
            // No entry will refer to this copy, since the target was not replaced.
            if (copy) (void)platform::remove_file(*copy);
            return step_failed(std::move(renamed.error()));
        }
        if (keep) JournalAccess::note(*journal, kind, target, std::move(copy));
        return vrn::ok();
    }();
    // Covers every failure after the sibling was opened. The cleanup results are dropped so that
    // the caller gets the error that caused it.
    if (!written) {
        (void)file.close();
        (void)platform::remove_file(sibling);
    }
    return written;
}

// A successful first rename uses up the copy, while the fallback leaves it where it is. The
// fallback also goes through the sibling, so a copy that breaks off does not leave a half-written
// target.
vrn::Status restore_copy(const fs::path& copy, const fs::path& target) {
    if (platform::rename_replacing(copy, target)) return vrn::ok();
    // Not on one file system (or the rename failed otherwise): copy it back whole.
    const fs::path sibling = partial_sibling(target);
    VRN_TRY_VOID(platform::remove_file(sibling));
    VRN_TRY_VOID(platform::copy_entry(copy, sibling));
    auto renamed = platform::rename_replacing(sibling, target);
    if (!renamed) (void)platform::remove_file(sibling);
    return renamed;
}

// ---- Journal ----------------------------------------------------------------------------------

UndoJournal::UndoJournal(fs::path staging_dir) : staging_dir_(std::move(staging_dir)) {}
UndoJournal::UndoJournal(UndoJournal&&) noexcept = default;
UndoJournal& UndoJournal::operator=(UndoJournal&&) noexcept = default;
UndoJournal::~UndoJournal() = default;

// Compares the paths as given, without normalizing: "a/b" and "a/./b" are different entries.
// Callers must use one spelling for a file throughout a run.
bool JournalAccess::has(const UndoJournal& journal, const fs::path& path) {
    for (const auto& e : journal.entries_) {
        if (e.path == path) return true;
    }
    return false;
}

vrn::Result<std::optional<fs::path>> JournalAccess::keep(UndoJournal& journal,
                                                         const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    // Tested before the error code, because symlink_status may set one for a missing path too, and
    // a missing path is no failure here.
    if (st.type() == fs::file_type::not_found) return std::optional<fs::path>();
    if (ec) return vrn::fail(vrn::os_error(ec.value()));
    // Nothing replaces a folder (the rename fails), so there is nothing to keep.
    if (st.type() == fs::file_type::directory) return std::optional<fs::path>();

    if (journal.copies_dir_.empty()) {
        // A name no manifest can foresee, so no staged file ever lands on a copy.
        std::array<std::byte, 8> random{};
        VRN_TRY_VOID(platform::fill_random(random));
        const std::string suffix = vrn_utilities::digest::to_hex(
            reinterpret_cast<const std::uint8_t*>(random.data()), random.size());
        const fs::path dir = journal.staging_dir_ / (".vrn-undo-" + suffix);
        VRN_TRY_VOID(platform::create_private_dir_new(dir));
        // Set only once the folder exists, so after a failed attempt the next call tries again
        // with a new random name.
        journal.copies_dir_ = dir;
    }
    // Numbered names keep files of the same name from different folders apart.
    const fs::path copy = journal.copies_dir_ / std::to_string(journal.next_copy_++);
    // A hard link is enough because the target is replaced by a rename and not written in place:
    // the old content lives on under the link's name. Where linking fails, the entry is copied.
    if (!platform::create_hard_link(path, copy)) {
        VRN_TRY_VOID(platform::copy_entry(path, copy));
    }
    return std::optional<fs::path>(copy);
}

void JournalAccess::note(UndoJournal& journal, UndoJournal::Kind kind, fs::path path,
                         std::optional<fs::path> copy) {
    journal.entries_.push_back(UndoJournal::Entry{kind, std::move(path), std::move(copy)});
}

void JournalAccess::note_path_state(UndoJournal& journal, std::optional<std::string> previous) {
    // The first note wins, so a second PATH change in a run cannot replace the state from before
    // it. A note without previous content means there was no file; no note at all means PATH was
    // not changed.
    if (journal.path_state_) return;
    journal.path_state_ = UndoJournal::PathState{std::move(previous)};
}

}  // namespace vrn_installer::install
