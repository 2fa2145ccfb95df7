// varnel-installer: the per-user installer of the Selvane suite.

#include "installer/entry/entry.h"
#include "utilities/logging/logging.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int kFaultExitCode = 101;

[[noreturn]] void exit_on_fault(const std::string& what) {
    std::fprintf(stderr, "fatal: internal fault on the main thread: %s\n", what.c_str());
    std::fflush(stderr);
    vrn_utilities::logging::flush_logs_for_exit();
    std::_Exit(kFaultExitCode);
}

// Backstop for a fault that escapes a thread or a noexcept boundary.
[[noreturn]] void on_terminate() {
    std::string what = "terminated";
    if (std::current_exception()) what = vrn::describe_current_exception();
    std::fprintf(stderr, "fatal: internal fault: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(kFaultExitCode);
}

}  // namespace

int main(int argc, char** argv) {
    std::set_terminate(on_terminate);
    try {
        std::vector<std::string> args(argv, argv + argc);
        return vrn_installer::run_process(args);
    } catch (...) {
        exit_on_fault(vrn::describe_current_exception());
    }
}
