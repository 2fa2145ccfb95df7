// The graphical installer's entry points. Each opens the wizard's window (600 by 500, at least
// 320 by 320) and runs its event loop on the calling thread until the window closes; a window
// that cannot be opened (no display, among others) is the error "Failed to run installer: {e}"
// ("Failed to run repair", "Failed to run uninstaller"). Finish ends the process itself.
#pragma once

#include "error/error.h"

namespace vrn_installer::gui {

vrn::Status run_installer();
vrn::Status run_repair();
vrn::Status run_uninstall();

}  // namespace vrn_installer::gui
