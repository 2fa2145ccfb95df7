// The process entry: the start-up steps from the cryptographic provider to the front end,
// returning the process's exit code. main() adds the fault handling around it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "error/error.h"
#include "installer/entry/cli.h"

namespace vrn_installer {

// Everything after --version-json: logging, invocation settings, the repair/uninstall
// conflict and the front end.
vrn::Status main(const InstallerCli& cli, const std::vector<std::string>& args);

// The whole run for the given arguments (program path first): 0, 1, 2 as the exit codes say.
int run_process(const std::vector<std::string>& args);

inline constexpr int kFaultExitCode = 101;

// Runs the main thread's body: a fault (or any exception) that reaches here is reported on
// standard error, queued log lines are flushed, and the process ends with kFaultExitCode.
// Also installs the terminate handler that ends the process the same way.
int run_guarded(const std::function<int()>& body);

}  // namespace vrn_installer
