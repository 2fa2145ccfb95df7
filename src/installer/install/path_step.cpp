#include "installer/install/install_internal.h"
#include "platform/user_path/user_path.h"

namespace vrn_installer::install {

namespace platform = vrn::platform;

namespace {

// The step's own words for a failure, naming the Linux file; the Windows twin's errors name
// the registry value themselves.
vrn::Error described(platform::UserPathError e, const fs::path& install_dir) {
    if (e.step == platform::UserPathStep::Folder)
        return std::move(e.error).context("Cannot add {} to PATH", quoted(install_dir));
    if (!e.file) return std::move(e.error);
    switch (e.step) {
        case platform::UserPathStep::Read:
            return std::move(e.error).context("Failed to read PATH file {}", quoted(*e.file));
        case platform::UserPathStep::Write:
            return std::move(e.error).context("Failed to write PATH file {}", quoted(*e.file));
        case platform::UserPathStep::Remove:
            return std::move(e.error).context("Failed to remove PATH file {}", quoted(*e.file));
        case platform::UserPathStep::Folder:
        case platform::UserPathStep::Locate:
            break;
    }
    return std::move(e.error);
}

}  // namespace

vrn::Status add_to_path(const fs::path& install_dir, UndoJournal* journal) {
    // The change is journalled before it is made, so that an interrupted run can undo it.
    const auto before_change = [journal](const platform::UserPathUndo& undo) -> vrn::Status {
        if (journal == nullptr) return vrn::ok();
        return JournalAccess::note_path_state(*journal, undo.previous);
    };
    auto added = platform::add_folder_to_user_path(install_dir, before_change);
    if (!added) return vrn::fail(described(std::move(added.error()), install_dir));
    return vrn::ok();
}

vrn::Status remove_from_path(const fs::path& install_dir) {
    auto removed = platform::remove_folder_from_user_path(install_dir);
    if (!removed) return vrn::fail(described(std::move(removed.error()), install_dir));
    return vrn::ok();
}

vrn::Status restore_path_state(const UndoJournal::PathState& state) {
    auto undone = platform::undo_user_path_change(platform::UserPathUndo{state.previous});
    if (!undone) return vrn::fail(described(std::move(undone.error()), fs::path()));
    return vrn::ok();
}

}  // namespace vrn_installer::install
