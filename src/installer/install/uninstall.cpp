/*
 * Removes an installation from its record, or undoes an unfinished one from the record and the
 * journal together. Both ways handle files first, then recorded folders, then folders left empty,
 * and only then shortcuts and PATH, because a folder can go only after its content. An uninstall
 * stops at the first file or folder error and deletes the installation record last, so the record
 * is still there for another attempt. A rollback goes on past file errors and returns the first
 * one at the end. Shortcut and PATH failures are logged as warnings in both and do not change the
 * result.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "installer/install/install_internal.h"
#include "platform/known_folders.h"
#include "utilities/logging/log.h"
#include "utilities/storage/storage.h"

namespace vrn_installer::install {

namespace platform = vrn::platform;
using download::CancelFlag;
using download::DownloadEvent;
using download::ProgressCallback;

namespace {

constexpr std::string_view kCancelled = "Installation cancelled";

// A file-system entry that is not a folder (links followed).
bool is_file(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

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

// The sweep removes every empty folder below its root: never below the whole disk or the
// user's home.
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

void warn_outside(const std::string& entry) {
    VRN_WARN(kLogTarget, "Skipping recorded path outside the installation folder: {}",
             quoted(fs::path(entry)));
}

// The path an entry stands for in events: joined onto the folder as the record means it.
fs::path entry_path(const fs::path& install_dir, const std::string& entry) {
    // The second form is for display: the uninstall loop does not remove such an entry. With an
    // absolute entry, the join drops the installation folder and gives the entry itself.
    return is_inside_entry(entry) ? join_entry(install_dir, entry) : install_dir / entry;
}

vrn::Status remove_recorded_file(const fs::path& path) {
    auto removed = platform::remove_file(path);
    if (!removed) {
        return vrn::fail(
            std::move(removed.error()).context("Failed to remove file {}", quoted(path)));
    }
    return vrn::ok();
}

// The folder pass: each recorded folder must be empty by now.
vrn::Status remove_recorded_folders(const InstallationRecord& record, std::string_view debug_line) {
    for (const std::string& entry : record.installed_files) {
        if (!is_inside_entry(entry)) continue;
        const fs::path path = join_entry(record.config.install_dir, entry);
        // Recorded files that were removed, and links to folders, fall out here, so the pass can
        // run over the same list as the file loop.
        if (!is_real_folder(path)) continue;
        auto removed = platform::remove_file(path);
        if (!removed) {
            return vrn::fail(
                std::move(removed.error()).context("Failed to remove directory {}", quoted(path)));
        }
        if (!debug_line.empty()) VRN_DEBUG(kLogTarget, "{}: {}", debug_line, quoted(path));
    }
    return vrn::ok();
}

vrn::Status sweep_empty_folders(const fs::path& install_dir) {
    // Skipping the sweep is not an error; the recorded files and folders have been handled by then
    // and the rest of the removal goes on.
    if (is_root_or_home(install_dir)) {
        VRN_WARN(kLogTarget, "Not removing empty folders under {}: it is the root or home folder",
                 quoted(install_dir));
        return vrn::ok();
    }
    return clean_empty_directories(install_dir);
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

// Both pointers may be null and are not owned; what they point to must outlive the uninstall call.
struct UninstallOptions {
    const ProgressCallback* progress = nullptr;
    const CancelFlag* cancel = nullptr;
};

vrn::Status uninstall(const InstallationRecord& record, const UninstallOptions& options) {
    const InstallConfig& config = record.config;
    VRN_TRY_VOID(refuse_relative(config.install_dir));
    // A caller with a progress callback learns of each file through events, so the matching debug
    // lines are left out.
    const bool quiet = options.progress != nullptr;
    const auto emit = [&](DownloadEvent event) {
        if (options.progress != nullptr) (*options.progress)(std::move(event));
    };

    emit(DownloadEvent::Started{record.installed_files.size()});
    std::uint64_t handled = 0;
    for (const std::string& entry : record.installed_files) {
        // Checked before each entry, and not after the loop. Files removed so far stay removed: a
        // cancel seen before the third entry reports 2 handled and leaves the record in place. The
        // flag itself may be empty, hence the test before load().
        if (options.cancel != nullptr && *options.cancel && (*options.cancel)->load()) {
            emit(DownloadEvent::Cancelled{handled});
            return vrn::fail(std::string(kCancelled), vrn::ErrorKind::Cancelled);
        }
        emit(DownloadEvent::FileStarted{entry, 0});
        const fs::path path = entry_path(config.install_dir, entry);
        if (!is_inside_entry(entry)) {
            warn_outside(entry);
        } else if (is_file(path)) {
            VRN_TRY_VOID(remove_recorded_file(path));
            if (!quiet) VRN_DEBUG(kLogTarget, "Removed file: {}", quoted(path));
        }
        emit(DownloadEvent::FileCompleted{path, 0});
        // Skipped and missing entries count too, so a full run ends with the number announced by
        // Started.
        ++handled;
    }

    VRN_TRY_VOID(remove_recorded_folders(record, quiet ? "" : "Removed directory"));
    VRN_TRY_VOID(sweep_empty_folders(config.install_dir));

    // Each of these steps runs only if the recorded configuration asked for it, so a shortcut the
    // user made without the installer's option is not looked for.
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
    // An absent record file is fine, for example when the record was never saved.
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

// The kind is compared as well, so a shortcut entry is not taken for an installed file. The
// pointer refers into the journal and stays valid while the journal is unchanged.
const UndoJournal::Entry* find_entry(const UndoJournal& journal, const fs::path& path) {
    for (const auto& e : journal.entries()) {
        if (e.kind == UndoJournal::Kind::InstalledFile && e.path == path) return &e;
    }
    return nullptr;
}

// Puts one installed file back as the journal found it: the earlier file, or nothing.
vrn::Status undo_file(const fs::path& path, const UndoJournal::Entry* entry) {
    // An entry without a copy means no earlier file was kept, so it is handled like a recorded
    // file without an entry: whatever file is there now is removed.
    if (entry != nullptr && entry->copy) {
        auto restored = restore_copy(*entry->copy, path);
        if (!restored) {
            return vrn::fail(
                std::move(restored.error()).context("Failed to restore file {}", quoted(path)));
        }
        VRN_DEBUG(kLogTarget, "Restored file: {}", quoted(path));
        return vrn::ok();
    }
    if (!is_file(path)) return vrn::ok();
    VRN_TRY_VOID(remove_recorded_file(path));
    VRN_DEBUG(kLogTarget, "Rolled back file: {}", quoted(path));
    return vrn::ok();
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
    // A kept copy means an earlier shortcut was replaced, and putting it back overwrites this
    // run's shortcut. Without one, the shortcut was new and is removed.
    if (entry.copy) {
        if (auto r = restore_copy(*entry.copy, entry.path); !r) {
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
    const fs::path& install_dir = record.config.install_dir;
    VRN_TRY_VOID(refuse_relative(install_dir));
    FirstError first;

    // Files: every one is put back or removed, whatever happened to the others.
    std::vector<const UndoJournal::Entry*> undone;
    for (const std::string& entry : record.installed_files) {
        if (!is_inside_entry(entry)) {
            warn_outside(entry);
            continue;
        }
        const fs::path path = join_entry(install_dir, entry);
        const UndoJournal::Entry* journaled = find_entry(journal, path);
        if (journaled != nullptr) undone.push_back(journaled);
        first.keep(undo_file(path, journaled));
    }
    // Second pass for files that were replaced but are not in the record, for instance when the
    // run ended before listing them. Entries are matched by address, so those restored above are
    // not restored twice.
    for (const auto& e : journal.entries()) {
        if (e.kind != UndoJournal::Kind::InstalledFile) continue;
        if (std::find(undone.begin(), undone.end(), &e) != undone.end()) continue;
        first.keep(undo_file(e.path, &e));
    }

    // Folders: the first failure ends these passes, as in an uninstall.
    first.keep([&]() -> vrn::Status {
        VRN_TRY_VOID(remove_recorded_folders(record, "Rolled back directory"));
        return sweep_empty_folders(install_dir);
    }());

    // Shortcuts and PATH: only what this run changed, back to what was there.
    for (const auto& e : journal.entries()) {
        // Shortcuts come from the journal and not from the recorded configuration: one that was
        // asked for but never written has no entry and is left alone.
        if (e.kind != UndoJournal::Kind::InstalledFile) undo_shortcut(e);
    }
    if (journal.path_state()) undo_path_state(*journal.path_state());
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
