// The text-mode installer's entry points: the installation dialogue (interactive or
// unattended), repair and uninstall, each run on the calling thread and talking to the user
// through standard input and output in English (US). The result is the program's result.
#pragma once

#include "error/error.h"

namespace vrn_installer::tui {

// The whole installation dialogue; with `unattended` every prompt takes its default.
vrn::Status run_installer(bool unattended);
// Runs the recorded configuration again after asking (default yes).
vrn::Status run_repair();
// Removes the recorded installation after asking (default no).
vrn::Status run_uninstall();

}  // namespace vrn_installer::tui
