/*
 * Defines the journal's constructor, moves and destructor, and gives the namespace's operations
 * bodies that change nothing. Except for resolve_windows_target_path, every operation here ignores
 * its arguments and returns the one error made by not_built(), so a caller sees an ordinary failed
 * Result or Status. The exception joins a fixed program name to the folder and never looks at the
 * disk.
 */
#include "installer/install/install.h"

namespace vrn_installer::install {

namespace {
vrn::Error not_built() { return vrn::Error("not built yet"); }
}  // namespace

// Only stores the path: no folder is made, and with no entries and no PATH state a new journal is
// empty().
UndoJournal::UndoJournal(fs::path staging_dir) : staging_dir_(std::move(staging_dir)) {}
// Moving hands over the entries and both paths, so afterwards only the journal moved to may be
// used for a rollback.
UndoJournal::UndoJournal(UndoJournal&&) noexcept = default;
UndoJournal& UndoJournal::operator=(UndoJournal&&) noexcept = default;
// Frees memory only; the copies on disk stay.
UndoJournal::~UndoJournal() = default;

vrn::Result<fs::path> install_file(const FileEntry&, const fs::path&, const InstallConfig&,
                                   UndoJournal*) {
    return vrn::fail(not_built());
}
vrn::Result<fs::path> windows_start_menu_dir() { return vrn::fail(not_built()); }
fs::path resolve_windows_target_path(const fs::path& install_dir) {
    return install_dir / "varnel.exe";
}
vrn::Result<fs::path> write_windows_lnk(const fs::path&, const fs::path&) {
    return vrn::fail(not_built());
}
vrn::Result<fs::path> create_desktop_entry(const InstallConfig&, UndoJournal*) {
    return vrn::fail(not_built());
}
vrn::Result<fs::path> create_desktop_icon(const InstallConfig&, UndoJournal*) {
    return vrn::fail(not_built());
}
vrn::Status add_to_path(const fs::path&, UndoJournal*) { return vrn::fail(not_built()); }
vrn::Status remove_from_path(const fs::path&) { return vrn::fail(not_built()); }
vrn::Status launch_installed_application(const InstallConfig&) { return vrn::fail(not_built()); }
vrn::Status run_uninstall(const InstallationRecord&) { return vrn::fail(not_built()); }
vrn::Status run_uninstall_with_progress(const InstallationRecord&, const ProgressCallback&,
                                        const CancelFlag&) {
    return vrn::fail(not_built());
}
vrn::Status rollback_installation(const InstallationRecord&, const UndoJournal&) {
    return vrn::fail(not_built());
}
vrn::Status clean_empty_directories(const fs::path&) { return vrn::fail(not_built()); }
vrn::Status collect_empty_dirs(const fs::path&, std::vector<fs::path>&) {
    return vrn::fail(not_built());
}
vrn::Status remove_desktop_entry() { return vrn::fail(not_built()); }
vrn::Status remove_desktop_icon() { return vrn::fail(not_built()); }

}  // namespace vrn_installer::install
