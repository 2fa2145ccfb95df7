#include "installer/gui/gui.h"

#include "installer/common/common.h"
#include "installer/gui/app/app.h"

namespace vrn_installer::gui {

namespace {

// The title is taken before the wizard detects the system language, so it is always in the
// language current at start.
vrn::Status run_in_window(std::string title, InstallerMode mode, std::string_view failure) {
    vrn::Status st = run_window(std::move(title), mode);
    if (!st) return vrn::failf("{}: {}", failure, st.error().full_text());
    return vrn::ok();
}

}  // namespace

vrn::Status run_installer() {
    return run_in_window(common::window_title_installer(), InstallerMode::Install,
                         "Failed to run installer");
}

vrn::Status run_repair() {
    return run_in_window(common::window_title_repair(), InstallerMode::Repair,
                         "Failed to run repair");
}

vrn::Status run_uninstall() {
    return run_in_window(common::window_title_uninstall(), InstallerMode::Uninstall,
                         "Failed to run uninstaller");
}

}  // namespace vrn_installer::gui
