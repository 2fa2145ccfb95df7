// The graphical installer's entry points, each running the window's event loop on the calling
// thread. Until the graphical wizard is built, each returns an error saying so.
#pragma once

#include "utilities/error/error.h"

namespace vrn_installer::gui {

vrn::Status run_installer();
vrn::Status run_repair();
vrn::Status run_uninstall();

}  // namespace vrn_installer::gui
