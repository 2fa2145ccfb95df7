#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "installer/install/install_internal.h"
#include "platform/folders/known_folders.h"
#include "utilities/logging/log.h"
#include "utilities/storage/storage.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::install {

namespace platform = vrn::platform;
using download::CancelFlag;
using download::DownloadEvent;
using download::ProgressCallback;

namespace {

constexpr std::string_view kCancelled = "Installation cancelled";

// A folder that is not itself a link.
bool is_real_folder(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory && !ec;
}

// A link counts even when its target is gone. A status error also counts as present, so the step
// that follows gets to report it.
bool is_present(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Compares the text first, which also works for folders that do not exist, then asks the file
// system, which sees through links and other spellings. A failed lookup counts as different.
bool same_folder(const fs::path& a, const fs::path& b) {
    const auto normal = [](const fs::path& p) {
        fs::path n = p.lexically_normal();
        // lexically_normal keeps a trailing separator, so "/opt/app/" would differ from
        // "/opt/app". The has_relative_path test leaves a bare root such as "/" alone.
        if (n.has_relative_path() && !n.has_filename()) n = n.parent_path();
        return n;
    };
    if (normal(a) == normal(b)) return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// The sweep never removes the whole disk or the user's home.
bool is_root_or_home(const fs::path& dir) {
    if (same_folder(dir, dir.root_path())) return true;
    auto home = platform::get_known_folder(platform::KnownFolder::Profile);
    // If the home folder cannot be found, only the root test protects against the sweep.
    return home && same_folder(dir, *home);
}

// A relative folder would be resolved against the current working directory, and the removals
// would then hit whatever lies there.
vrn::Status refuse_relative(const fs::path& install_dir) {
    if (install_dir.is_absolute()) return vrn::ok();
    return vrn::fail(vrn::Error(
        fmt::format("Installation folder {} is not an absolute path", quoted(install_dir)),
        vrn::ErrorKind::InvalidInput));
}

void warn_outside(const fs::path& path) {
    VRN_WARN(kLogTarget, "Skipping recorded path outside the installation folder: {}",
             quoted(path));
}

// The path an entry stands for in events: joined onto the folder as the record means it.
fs::path entry_path(const fs::path& install_dir, const std::string& entry) {
    // The second form is for display: the uninstall loop does not remove such an entry. With an
    // absolute entry, the join drops the installation folder and gives the entry itself.
    return is_inside_entry(entry) ? join_entry(install_dir, entry) : install_dir / entry;
}

// The installation folder, opened once for every entry below it; none when it is not there.
struct Root {
    fs::path path;
    std::optional<platform::File> folder;

    static vrn::Result<Root> open(const fs::path& install_dir) {
        Root root{install_dir, std::nullopt};
        auto opened = platform::open_folder(install_dir);
        if (opened) {
            root.folder = std::move(*opened);
        } else if (opened.error().kind() != vrn::ErrorKind::NotFound && is_present(install_dir)) {
            return vrn::fail(std::move(opened.error()));
        }
        return root;
    }
};

// An entry below the installation folder: its folder, opened one component at a time, and its
// name there.
struct Located {
    platform::File folder;
    fs::path name;
};

// `relative` (plain components) located below the root. None when its folder is not there, or
// (after the WARN line naming `shown`) when a folder on the way is a link.
std::optional<Located> locate(const Root& root, const fs::path& relative, const fs::path& shown) {
    if (!root.folder || relative.empty()) return std::nullopt;
    auto opened = platform::open_folder_beneath(*root.folder, root.path, relative.parent_path());
    if (!opened) {
        if (opened.error().is_link) warn_outside(shown);
        return std::nullopt;
    }
    return Located{std::move(*opened), relative.filename()};
}

// The entry's components as a relative path; none (after the WARN line) for one that leaves
// the folder.
std::optional<fs::path> inside_relative(const std::string& entry) {
    if (!is_inside_entry(entry)) {
        warn_outside(vrn_utilities::strings::path_from_utf8(entry));
        return std::nullopt;
    }
    fs::path relative = join_entry(fs::path(), entry);
    if (relative.empty()) return std::nullopt;
    return relative;
}

// Removes what is at the located entry unless it is a folder (the folder pass takes those).
// Whether something was removed.
vrn::Result<bool> remove_located_file(const Located& at, const fs::path& path) {
    const auto failed = [&](vrn::Error e) {
        return vrn::fail(std::move(e).context("Failed to remove file {}", quoted(path)));
    };
    auto kind = platform::entry_kind_in(at.folder, at.name);
    if (!kind) return failed(std::move(kind.error()));
    if (*kind == platform::EntryKind::None || *kind == platform::EntryKind::Folder) return false;
    if (auto removed = platform::remove_in(at.folder, at.name); !removed)
        return failed(std::move(removed.error()));
    return true;
}

// The folder pass: each recorded folder must be empty by now.
vrn::Status remove_recorded_folders(const Root& root, const std::vector<std::string>& entries,
                                    std::string_view debug_line) {
    for (const std::string& entry : entries) {
        if (!is_inside_entry(entry)) continue;
        const fs::path relative = join_entry(fs::path(), entry);
        const fs::path path = root.path / relative;
        const std::optional<Located> at = locate(root, relative, path);
        if (!at) continue;
        auto kind = platform::entry_kind_in(at->folder, at->name);
        if (!kind || *kind != platform::EntryKind::Folder) continue;
        auto removed = platform::remove_in(at->folder, at->name);
        if (!removed) {
            return vrn::fail(
                std::move(removed.error()).context("Failed to remove directory {}", quoted(path)));
        }
        if (!debug_line.empty()) VRN_DEBUG(kLogTarget, "{}: {}", debug_line, quoted(path));
    }
    return vrn::ok();
}

// Whether the folder lists no entry; its listing error otherwise.
vrn::Result<bool> is_empty_folder(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // Without this check a folder that cannot be listed would look empty, since a failed iterator
    // equals the end iterator.
    if (ec) return vrn::fail(vrn::os_error(ec.value()));
    return it == fs::directory_iterator();
}

// The folders an empty-folder sweep may remove: those on the way to given entries (relative
// to the installation folder) and folders a run created, each once.
class SweepFolders {
  public:
    // Every folder above `relative` (not itself).
    void add_parents_of(const fs::path& relative) {
        for (fs::path p = relative.parent_path(); !p.empty(); p = p.parent_path()) {
            if (!seen_.insert(p.native()).second) break;
            folders_.push_back(p);
        }
    }
    void add(const fs::path& relative) {
        if (seen_.insert(relative.native()).second) folders_.push_back(relative);
        add_parents_of(relative);
    }

    // Deepest first.
    vrn::Status sweep(const Root& root) {
        if (is_root_or_home(root.path)) {
            VRN_WARN(kLogTarget,
                     "Not removing empty folders under {}: it is the root or home folder",
                     quoted(root.path));
            return vrn::ok();
        }
        const auto depth = [](const fs::path& p) { return std::distance(p.begin(), p.end()); };
        std::stable_sort(folders_.begin(), folders_.end(),
                         [&](const fs::path& a, const fs::path& b) { return depth(a) > depth(b); });
        for (const fs::path& relative : folders_) {
            const fs::path path = root.path / relative;
            const std::optional<Located> at = locate(root, relative, path);
            if (!at) continue;
            auto removed = platform::remove_empty_folder_in(at->folder, at->name);
            if (!removed) {
                return vrn::fail(std::move(removed.error())
                                     .context("Failed to remove empty directory {}", quoted(path)));
            }
            if (*removed) VRN_DEBUG(kLogTarget, "Removed empty directory: {}", quoted(path));
        }
        return vrn::ok();
    }

    // The installation folder itself, when it is empty.
    vrn::Status remove_root_if_empty(const Root& root) const {
        if (is_root_or_home(root.path) || !is_real_folder(root.path)) return vrn::ok();
        VRN_TRY(const bool root_empty, is_empty_folder(root.path));
        if (!root_empty) return vrn::ok();
        auto removed = platform::remove_file(root.path);
        if (!removed) {
            return vrn::fail(
                std::move(removed.error())
                    .context("Failed to remove install directory {}", quoted(root.path)));
        }
        VRN_DEBUG(kLogTarget, "Removed install directory: {}", quoted(root.path));
        return vrn::ok();
    }

  private:
    std::vector<fs::path> folders_;
    std::unordered_set<fs::path::string_type> seen_;
};

// Both pointers may be null and are not owned; what they point to must outlive the uninstall call.
struct UninstallOptions {
    const ProgressCallback* progress = nullptr;
    const CancelFlag* cancel = nullptr;
};

vrn::Status uninstall(const InstallationRecord& given, const UninstallOptions& options) {
    VRN_TRY_VOID(refuse_relative(given.config.install_dir));
    VRN_TRY(const ExclusiveRun run, begin_exclusive_run());
    // The record may have changed since the caller read it: another run may have finished
    // meanwhile, or the start may have rolled back a killed one. The stored record is the
    // installation there is now.
    std::optional<InstallationRecord> stored;
    if (auto r = InstallationRecord::load(); r && r->config.install_dir.is_absolute()) {
        if (*r != given)
            VRN_DEBUG(kLogTarget, "Uninstalling the installation record as it is stored now");
        stored = std::move(*r);
    }
    const InstallationRecord& record = stored ? *stored : given;
    const InstallConfig& config = record.config;
    const bool quiet = options.progress != nullptr;
    const auto emit = [&](DownloadEvent event) {
        if (options.progress != nullptr) (*options.progress)(std::move(event));
    };

    VRN_TRY(const Root root, Root::open(config.install_dir));
    SweepFolders sweep;
    emit(DownloadEvent::Started{record.installed_files.size()});
    std::uint64_t handled = 0;
    for (const std::string& entry : record.installed_files) {
        if (options.cancel != nullptr && *options.cancel && (*options.cancel)->load()) {
            emit(DownloadEvent::Cancelled{handled});
            return vrn::fail(std::string(kCancelled), vrn::ErrorKind::Cancelled);
        }
        emit(DownloadEvent::FileStarted{entry, 0});
        const fs::path path = entry_path(config.install_dir, entry);
        if (const std::optional<fs::path> relative = inside_relative(entry)) {
            sweep.add_parents_of(*relative);
            if (const std::optional<Located> at = locate(root, *relative, path)) {
                VRN_TRY(const bool removed, remove_located_file(*at, path));
                if (removed && !quiet) VRN_DEBUG(kLogTarget, "Removed file: {}", quoted(path));
            }
        }
        emit(DownloadEvent::FileCompleted{path, 0});
        ++handled;
    }

    VRN_TRY_VOID(
        remove_recorded_folders(root, record.installed_files, quiet ? "" : "Removed directory"));
    VRN_TRY_VOID(sweep.sweep(root));
    VRN_TRY_VOID(sweep.remove_root_if_empty(root));

    if (config.add_to_start_menu) {
        if (auto r = remove_desktop_entry(); !r) {
            VRN_WARN(kLogTarget, "Failed to remove Start Menu/Dock entry: {}",
                     r.error().own_message());
        }
    }
    if (config.add_desktop_shortcut) {
        if (auto r = remove_desktop_icon(); !r) {
            VRN_WARN(kLogTarget, "Failed to remove desktop shortcut: {}", r.error().own_message());
        }
    }
    if (config.add_to_path) {
        if (auto r = remove_from_path(config.install_dir); !r) {
            VRN_WARN(kLogTarget, "Failed to remove PATH entry: {}", r.error().own_message());
        }
    }

    VRN_TRY(const fs::path storage, vrn_utilities::storage::get_storage_dir());
    const fs::path record_file = storage / "installation.json";
    if (is_present(record_file)) {
        auto removed = platform::remove_file(record_file);
        if (!removed) {
            return vrn::fail(
                std::move(removed.error())
                    .context("Failed to remove installation record {}", quoted(record_file)));
        }
        if (!quiet) VRN_DEBUG(kLogTarget, "Removed installation record");
    }
    emit(DownloadEvent::Completed{handled});
    return vrn::ok();
}

// ---- Rollback -------------------------------------------------------------------------------

// Keeps the first failure while the rollback goes on.
struct FirstError {
    std::optional<vrn::Error> error;
    void keep(vrn::Status status) {
        if (!status && !error) error = std::move(status.error());
    }
    // Callable on an rvalue only, since it moves the stored error out and the object is of no use
    // afterwards.
    vrn::Status result() && {
        if (error) return vrn::fail(std::move(*error));
        return vrn::ok();
    }
};

// Puts one installed file back as the journal found it: the earlier file, or nothing.
vrn::Status undo_file(const Located& at, const fs::path& path, const UndoJournal::Entry* entry) {
    if (entry != nullptr && entry->copy) {
        auto restored = restore_copy(*entry->copy, at.folder, at.name);
        if (!restored) {
            return vrn::fail(
                std::move(restored.error()).context("Failed to restore file {}", quoted(path)));
        }
        VRN_DEBUG(kLogTarget, "Restored file: {}", quoted(path));
        return vrn::ok();
    }
    VRN_TRY(const bool removed, remove_located_file(at, path));
    if (removed) VRN_DEBUG(kLogTarget, "Rolled back file: {}", quoted(path));
    return vrn::ok();
}

// `path` relative to the installation folder; none when it does not lie below it.
std::optional<fs::path> below(const fs::path& install_dir, const fs::path& path) {
    auto [d, p] = std::mismatch(install_dir.begin(), install_dir.end(), path.begin(), path.end());
    // A trailing separator of the folder shows as one empty last component.
    if (d != install_dir.end() && !(std::next(d) == install_dir.end() && d->empty()))
        return std::nullopt;
    fs::path relative;
    for (; p != path.end(); ++p) {
        if (p->empty() || *p == "." || *p == "..") return std::nullopt;
        relative /= *p;
    }
    if (relative.empty()) return std::nullopt;
    return relative;
}

struct ShortcutTexts {
    std::string_view remove_failed;
    std::string_view restore_failed;
    std::string_view remove_error;
    std::string_view removed;
};

// InstalledFile shares the desktop texts just to complete the switch; the rollback passes only
// shortcut entries on.
ShortcutTexts texts_for(UndoJournal::Kind kind) {
    switch (kind) {
        case UndoJournal::Kind::StartMenuShortcut:
            return {"Failed to remove Start Menu/Dock entry on rollback",
                    "Failed to restore Start Menu/Dock entry on rollback",
                    "Failed to remove Start Menu shortcut", "Removed Start Menu shortcut at"};
        case UndoJournal::Kind::DesktopShortcut:
        case UndoJournal::Kind::InstalledFile:
            break;
    }
    return {"Failed to remove desktop shortcut on rollback",
            "Failed to restore desktop shortcut on rollback", "Failed to remove desktop shortcut",
            "Removed desktop shortcut at"};
}

void undo_shortcut(const UndoJournal::Entry& entry) {
    const ShortcutTexts texts = texts_for(entry.kind);
    if (entry.copy) {
        auto restored = [&]() -> vrn::Status {
            VRN_TRY(const platform::File folder, platform::open_folder(entry.path.parent_path()));
            return restore_copy(*entry.copy, folder, entry.path.filename());
        }();
        if (auto r = std::move(restored); !r) {
            auto e =
                std::move(r.error()).context("Failed to write shortcut to {}", quoted(entry.path));
            VRN_WARN(kLogTarget, "{}: {}", texts.restore_failed, e.own_message());
        }
        return;
    }
    auto removed = platform::remove_file(entry.path);
    if (!removed) {
        auto e =
            std::move(removed.error()).context("{} {}", texts.remove_error, quoted(entry.path));
        VRN_WARN(kLogTarget, "{}: {}", texts.remove_failed, e.own_message());
        return;
    }
    VRN_DEBUG(kLogTarget, "{} {}", texts.removed, quoted(entry.path));
}

void undo_path_state(const UndoJournal::PathState& state) {
    if (auto r = restore_path_state(state); !r) {
        VRN_WARN(kLogTarget, "{}: {}",
                 state.previous ? "Failed to restore PATH entry on rollback"
                                : "Failed to remove PATH entry on rollback",
                 r.error().own_message());
    }
}

}  // namespace

vrn::Status run_uninstall(const InstallationRecord& record) { return uninstall(record, {}); }

vrn::Status run_uninstall_with_progress(const InstallationRecord& record,
                                        const ProgressCallback& progress,
                                        const CancelFlag& cancel) {
    // Taking the addresses of the parameters works because uninstall finishes before this function
    // returns.
    return uninstall(record, UninstallOptions{.progress = &progress, .cancel = &cancel});
}

vrn::Status rollback_installation(const InstallationRecord& record, const UndoJournal& journal) {
    VRN_TRY_VOID(refuse_relative(record.config.install_dir));
    return rollback_journal(record.config.install_dir, journal, record.installed_files);
}

vrn::Status rollback_journal(const fs::path& install_dir, const UndoJournal& journal,
                             const std::vector<std::string>& also_added) {
    VRN_TRY_VOID(refuse_relative(install_dir));
    FirstError first;
    VRN_TRY(const Root root, Root::open(install_dir));
    SweepFolders sweep;

    // Siblings first: a run killed half-way may have left one.
    for (const fs::path& sibling : journal.siblings()) {
        if (const std::optional<fs::path> relative = below(install_dir, sibling)) {
            if (const std::optional<Located> at = locate(root, *relative, sibling))
                (void)platform::remove_in(at->folder, at->name);
        } else {
            (void)platform::remove_file(sibling);
        }
    }

    // Files: each journalled path is put back once, whatever happened to the others; then
    // recorded files the journal does not know.
    std::unordered_set<fs::path::string_type> undone;
    for (const UndoJournal::Entry* e = journal.entries().data();
         e != journal.entries().data() + journal.entries().size(); ++e) {
        if (e->kind != UndoJournal::Kind::InstalledFile) continue;
        undone.insert(e->path.native());
        const std::optional<fs::path> relative = below(install_dir, e->path);
        if (!relative) {
            warn_outside(e->path);
            continue;
        }
        sweep.add_parents_of(*relative);
        if (const std::optional<Located> at = locate(root, *relative, e->path))
            first.keep(undo_file(*at, e->path, e));
    }
    for (const std::string& entry : also_added) {
        const std::optional<fs::path> relative = inside_relative(entry);
        if (!relative) continue;
        const fs::path path = install_dir / *relative;
        if (!undone.insert(path.native()).second) continue;
        sweep.add_parents_of(*relative);
        if (const std::optional<Located> at = locate(root, *relative, path))
            first.keep(undo_file(*at, path, nullptr));
    }

    // The record: back as it was before the run wrote it.
    if (const auto& state = journal.record_state()) {
        first.keep([&]() -> vrn::Status {
            VRN_TRY(const fs::path storage, vrn_utilities::storage::get_storage_dir());
            VRN_TRY(const platform::File folder, platform::open_folder(storage));
            const fs::path name = "installation.json";
            if (!*state) return platform::remove_in(folder, name);
            if (!is_present(**state)) return vrn::ok();
            return restore_copy(**state, folder, name);
        }());
    }

    // Folders: the first failure ends these passes, as in an uninstall.
    for (const fs::path& folder : journal.created_folders()) {
        if (const std::optional<fs::path> relative = below(install_dir, folder))
            sweep.add(*relative);
    }
    first.keep([&]() -> vrn::Status {
        VRN_TRY_VOID(remove_recorded_folders(root, also_added, "Rolled back directory"));
        VRN_TRY_VOID(sweep.sweep(root));
        return sweep.remove_root_if_empty(root);
    }());

    // Shortcuts and PATH: only what this run changed, back to what was there.
    for (const auto& e : journal.entries()) {
        if (e.kind != UndoJournal::Kind::InstalledFile) undo_shortcut(e);
    }
    if (journal.path_state()) undo_path_state(*journal.path_state());

    // The copies are spent once all is back; with their folder gone the installation folder
    // may be empty now. After a failure they may be the only earlier version of a file.
    if (!journal.copies_dir().empty()) {
        if (first.error) {
            VRN_WARN(kLogTarget, "Keeping the files from before the installation in {}",
                     quoted(journal.copies_dir()));
        } else {
            (void)platform::remove_tree(journal.copies_dir());
            first.keep(sweep.remove_root_if_empty(root));
        }
    }
    // The folders the run made above the installation folder, deepest first, once it is gone.
    if (!is_present(install_dir)) {
        std::vector<fs::path> above;
        for (const fs::path& folder : journal.created_folders()) {
            if (below(folder, install_dir)) above.push_back(folder);
        }
        std::stable_sort(above.begin(), above.end(), [](const fs::path& a, const fs::path& b) {
            return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
        });
        for (const fs::path& folder : above) {
            if (is_root_or_home(folder) || !is_real_folder(folder)) continue;
            auto empty = is_empty_folder(folder);
            if (!empty || !*empty) break;
            if (auto removed = platform::remove_file(folder); !removed) {
                first.keep(
                    vrn::fail(std::move(removed.error())
                                  .context("Failed to remove empty directory {}", quoted(folder))));
                break;
            }
            VRN_DEBUG(kLogTarget, "Removed empty directory: {}", quoted(folder));
        }
    }
    return std::move(first).result();
}

// Works in two stages, first listing the folders that hold no files at any depth, then removing
// them. The root is handled apart at the end, and a root that is a link is left as it is.
vrn::Status clean_empty_directories(const fs::path& root) {
    if (!is_present(root)) return vrn::ok();
    std::vector<fs::path> empty;
    VRN_TRY_VOID(collect_empty_dirs(root, empty));
    // More path components means deeper, so "root/a/b" goes before "root/a". The other way round,
    // "root/a" would still hold "b" at its turn, be skipped as not empty and stay behind.
    std::stable_sort(empty.begin(), empty.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    for (const fs::path& folder : empty) {
        if (folder == root || !is_real_folder(folder)) continue;
        // The list was made earlier and something may have been added since, so each folder is
        // checked again right before its removal.
        VRN_TRY(const bool still_empty, is_empty_folder(folder));
        if (!still_empty) continue;
        auto removed = platform::remove_file(folder);
        if (!removed) {
            return vrn::fail(std::move(removed.error())
                                 .context("Failed to remove empty directory {}", quoted(folder)));
        }
        VRN_DEBUG(kLogTarget, "Removed empty directory: {}", quoted(folder));
    }
    if (!is_real_folder(root)) return vrn::ok();
    // Checked afresh, as the removals above may have just emptied the root. Files the installer
    // did not record keep it in place.
    VRN_TRY(const bool root_empty, is_empty_folder(root));
    if (!root_empty) return vrn::ok();
    auto removed = platform::remove_file(root);
    if (!removed) {
        return vrn::fail(std::move(removed.error())
                             .context("Failed to remove install directory {}", quoted(root)));
    }
    VRN_DEBUG(kLogTarget, "Removed install directory: {}", quoted(root));
    return vrn::ok();
}

// Adds to `list` without clearing it, children before their parent. A folder qualifies when it
// holds no files and all its subfolders qualified: with "root/a/b" and nothing else, the list
// becomes b, a, root.
vrn::Status collect_empty_dirs(const fs::path& folder, std::vector<fs::path>& list) {
    if (!is_real_folder(folder)) return vrn::ok();
    bool holds_file = false;
    std::vector<fs::path> subfolders;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path path = it->path();
        std::error_code kind_ec;
        const fs::file_type type = it->symlink_status(kind_ec).type();
        // The entry's own type counts, so a link to a folder is treated as a file: it is not
        // entered, and it keeps its parent. An entry whose type cannot be read does the same.
        if (!kind_ec && type == fs::file_type::directory) {
            VRN_TRY_VOID(collect_empty_dirs(path, list));
            subfolders.push_back(path);
        } else {
            holds_file = true;
        }
    }
    // A listing that broke off cannot show that the folder is empty, so the error is returned
    // before anything is concluded.
    if (ec) return vrn::fail(vrn::os_error(ec.value()));
    if (holds_file) return vrn::ok();
    for (const fs::path& sub : subfolders) {
        // A subfolder missing from the list holds a file somewhere below, which keeps this folder
        // and, by the same test, each one above it.
        if (std::find(list.begin(), list.end(), sub) == list.end()) return vrn::ok();
    }
    list.push_back(folder);
    return vrn::ok();
}

}  // namespace vrn_installer::install
