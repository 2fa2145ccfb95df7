// The text-mode installer's entry points, each run on the calling thread. Until the text-mode
// wizard is built, each returns an error saying so.
#pragma once

#include "utilities/error/error.h"

namespace vrn_installer::tui {

// The whole installation dialogue; with `unattended` every prompt takes its default.
vrn::Status run_installer(bool unattended);
vrn::Status run_repair();
vrn::Status run_uninstall();

}  // namespace vrn_installer::tui
