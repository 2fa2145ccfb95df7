#include <array>
#include <string_view>
#include <system_error>

#include "formats/lnk/lnk.h"
#include "installer/install/install_internal.h"
#include "platform/folders/known_folders.h"
#include "utilities/logging/log.h"

namespace vrn_installer::install {

namespace platform = vrn::platform;

namespace {

constexpr std::string_view kStartMenuPrograms = "Microsoft/Windows/Start Menu/Programs";
constexpr std::string_view kDisplayName = "Selvane";
// Searched in this order: the ".exe" names come before the plain ones, and the installation folder
// before its "bin" folder. The first one is also the fallback when none exists.
constexpr std::array<std::string_view, 4> kProgramCandidates = {"varnel.exe", "bin/varnel.exe",
                                                                "varnel", "bin/varnel"};

vrn::Result<fs::path> write_lnk(const fs::path& folder, const fs::path& target,
                                UndoJournal* journal, UndoJournal::Kind kind) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return vrn::fail(vrn::Error(vrn::os_error(ec.value()))
                             .context("Failed to create shortcut directory {}", quoted(folder)));
    }
    auto bytes = vrn_formats::lnk::create_simple_lnk(target, kDisplayName);
    if (!bytes) return vrn::fail(std::move(bytes.error()).context("Failed to create LNK data"));

    const fs::path shortcut = folder / std::string(kShortcutName);
    const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    const std::string failure = fmt::format("Failed to write shortcut to {}", quoted(shortcut));
    auto opened = platform::open_folder(folder);
    if (!opened) return vrn::fail(std::move(opened.error()).context(failure));
    VRN_TRY_VOID(write_via_sibling(
        *opened, shortcut, 0644, failure,
        [&](platform::File& out, const fs::path&) -> vrn::Status {
            auto written = platform::write_all(out, data);
            if (!written) return vrn::fail(std::move(written.error()).context(failure));
            return vrn::ok();
        },
        journal, kind));
    return shortcut;
}

vrn::Result<fs::path> desktop_dir() {
    auto desktop = platform::get_known_folder(platform::KnownFolder::Desktop);
    if (!desktop) return vrn::fail("Failed to resolve desktop directory");
    return *desktop;
}

// Removes the shortcut at `path` when anything is there (a dangling link too).
vrn::Result<bool> remove_if_present(const fs::path& path) {
    std::error_code ec;
    // When the status cannot be read, the type is not `not_found`, so the removal is tried and
    // reports the actual error.
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return false;
    VRN_TRY_VOID(platform::remove_file(path));
    return true;
}

}  // namespace

vrn::Result<fs::path> windows_start_menu_dir() {
    auto roaming = platform::get_known_folder(platform::KnownFolder::RoamingAppData);
    if (!roaming) return vrn::fail("Failed to resolve data directory");
    return *roaming / std::string(kStartMenuPrograms);
}

// With only "bin/varnel" present, the first three candidates miss and the fourth is returned. A
// candidate that cannot be examined counts as missing. The result may name a file that does not
// exist, so callers must not take it as proof of an installed program.
fs::path resolve_windows_target_path(const fs::path& install_dir) {
    for (const std::string_view candidate : kProgramCandidates) {
        const fs::path path = install_dir / std::string(candidate);
        std::error_code ec;
        if (fs::exists(path, ec)) return path;
    }
    return install_dir / std::string(kProgramCandidates.front());
}

vrn::Result<fs::path> write_windows_lnk(const fs::path& folder, const fs::path& target) {
    // Without a journal the old shortcut is replaced with no copy kept, and the kind passed here
    // has no effect.
    return write_lnk(folder, target, nullptr, UndoJournal::Kind::StartMenuShortcut);
}

// Returns the shortcut's path. The target is looked up at the time of the call, so the program
// files should already be in place; otherwise the shortcut points to the fallback name.
vrn::Result<fs::path> create_desktop_entry(const InstallConfig& config, UndoJournal* journal) {
    VRN_TRY(const fs::path folder, windows_start_menu_dir());
    return write_lnk(folder, resolve_windows_target_path(config.install_dir), journal,
                     UndoJournal::Kind::StartMenuShortcut);
}

vrn::Result<fs::path> create_desktop_icon(const InstallConfig& config, UndoJournal* journal) {
    VRN_TRY(const fs::path folder, desktop_dir());
    return write_lnk(folder, resolve_windows_target_path(config.install_dir), journal,
                     UndoJournal::Kind::DesktopShortcut);
}

vrn::Status remove_desktop_entry() {
    VRN_TRY(const fs::path folder, windows_start_menu_dir());
    const fs::path shortcut = folder / std::string(kShortcutName);
    auto removed = remove_if_present(shortcut);
    if (!removed) {
        return vrn::fail(std::move(removed.error())
                             .context("Failed to remove Start Menu shortcut {}", quoted(shortcut)));
    }
    if (*removed) VRN_DEBUG(kLogTarget, "Removed Start Menu shortcut at {}", quoted(shortcut));
    return vrn::ok();
}

vrn::Status remove_desktop_icon() {
    auto folder = desktop_dir();
    // Without a desktop folder there is nothing to remove, so this succeeds, whereas
    // create_desktop_icon fails in the same case.
    if (!folder) return vrn::ok();
    const fs::path shortcut = *folder / std::string(kShortcutName);
    auto removed = remove_if_present(shortcut);
    if (!removed) {
        return vrn::fail(std::move(removed.error())
                             .context("Failed to remove desktop shortcut {}", quoted(shortcut)));
    }
    if (*removed) VRN_DEBUG(kLogTarget, "Removed desktop shortcut at {}", quoted(shortcut));
    return vrn::ok();
}

}  // namespace vrn_installer::install
