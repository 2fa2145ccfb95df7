#include "installer/entry/entry.h"

#include <openssl/ssl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "build_info/build_info.h"
#include "platform/console/console.h"
#include "platform/folders/process.h"
#include "utilities/invocation_settings/invocation_settings.h"
#include "utilities/logging/logging.h"

namespace vrn_installer {
namespace {

namespace inv = vrn_utilities::invocation_settings;

// Standard error, or a message box when a windowed program has nowhere to write it.
void write_stderr(std::string_view text) { vrn::platform::write_error_text(text); }

// Writes all of `text` to standard output and flushes it; a failed or short write is an
// error, so a run whose output was lost never reports success. A windowed program started
// without a console and without redirected output shows the text in a message box instead.
vrn::Status write_stdout(std::string_view text) {
    if (vrn::platform::show_output_text_without_console(text)) return vrn::ok();
    errno = 0;
    const std::size_t n = std::fwrite(text.data(), 1, text.size(), stdout);
    const int write_errno = errno;
    if (n != text.size() || std::fflush(stdout) != 0) {
        const int e = write_errno != 0 ? write_errno : errno;
        std::clearerr(stdout);
        if (e != 0) return vrn::fail(vrn::os_error(e));
        return vrn::fail("short write");
    }
    return vrn::ok();
}

// The TLS layer's process-wide cryptographic provider, once.
// OpenSSL's own clean-up at exit stays off: threads of the run (a detached worker in a TLS
// handshake, the background executor) may still use the library while the process ends, and
// would then touch freed state, or drop their per-thread state unreleased. The system reclaims
// everything at exit anyway.
vrn::Status init_crypto_provider() {
    if (OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) {
        return vrn::fail("Failed to initialise the TLS cryptographic provider");
    }
    return vrn::ok();
}

// The end of a faulted process: the queued log lines are written first, then the diagnostic
// goes to standard error alone, never into a message box, which would keep the broken process
// and its other threads running for as long as it waits.
[[noreturn]] void end_faulted_process(const std::string& diagnostic) {
    vrn_utilities::logging::flush_logs_for_exit();
    std::fwrite(diagnostic.data(), 1, diagnostic.size(), stderr);
    std::fflush(stderr);
    std::_Exit(kFaultExitCode);
}

[[noreturn]] void exit_on_fault(const std::string& what) {
    end_faulted_process("fatal: internal fault on the main thread: " + what + "\n");
}

// Backstop for a fault that escapes another thread or a noexcept boundary.
[[noreturn]] void on_terminate() {
    std::string what = "terminate called";
    if (std::current_exception()) what = vrn::describe_current_exception();
    end_faulted_process("fatal: internal fault: " + what + "\n");
}

int report_error(const vrn::Error& e) {
    write_stderr(vrn::format_error_report(e));
    return 1;
}

}  // namespace

vrn::Status main(const InstallerCli& cli, const std::vector<std::string>& args) {
    // Reads the settings file, creating it with its defaults when it is missing.
    VRN_TRY_VOID(vrn_utilities::logging::setup_logger("installer", "installer"));

    VRN_TRY(inv::InvocationSettings settings,
            inv::InvocationSettings::from_command_line_args(args));
    inv::set_settings(settings);

    if (cli.repair && cli.uninstall) {
        return vrn::fail("--repair and --uninstall cannot be used together",
                         vrn::ErrorKind::InvalidInput);
    }
    const FrontEndChoice choice = choose_front_end(cli);
    switch (choice.front_end) {
        case FrontEnd::GuiInstaller:
        case FrontEnd::GuiRepair:
        case FrontEnd::GuiUninstall:
            // The window outlives the terminal's interrupts as a windowed program does; the
            // text mode keeps the console and handles Ctrl+C itself.
            vrn::platform::detach_console();
            break;
        case FrontEnd::TuiInstaller:
        case FrontEnd::TuiRepair:
        case FrontEnd::TuiUninstall:
            break;
    }
    return run_front_end(choice);
}

int run_process(const std::vector<std::string>& args) {
    vrn::platform::report_broken_pipes_as_errors();

    if (auto st = check_arguments_are_utf8(args); !st) {
        write_stderr(vrn::format_error_report(st.error()));
        return 2;
    }

    auto parsed = parse_installer_cli(args);
    if (auto* exit = std::get_if<CliExit>(&parsed)) {
        write_stderr(exit->err);
        if (!exit->out.empty()) {
            if (auto st = write_stdout(exit->out); !st) {
                return report_error(
                    std::move(st.error()).context("Failed to write to standard output"));
            }
        }
        return exit->code;
    }
    const InstallerCli& cli = std::get<InstallerCli>(parsed);

    if (cli.version_json) {
        if (auto st = write_stdout(vrn::to_pretty_json(vrn::build_info()) + "\n"); !st) {
            return report_error(
                std::move(st.error()).context("Failed to write version information"));
        }
        return 0;
    }

    // Only a run that may reach the network needs the TLS layer: the answers above start
    // without it.
    if (auto st = init_crypto_provider(); !st) return report_error(st.error());
    // From here on files are opened; none may land on a closed standard stream.
    vrn::platform::ensure_standard_streams_open();
    const vrn::Status result = main(cli, args);
    if (!result) {
        const int code = report_error(result.error());
        vrn_utilities::logging::flush_logs_for_exit();
        return code;
    }
    vrn_utilities::logging::flush_logs_for_exit();
    return 0;
}

int run_guarded(const std::function<int()>& body) {
    // Installed before the body runs, so it also covers threads started there; the catch below
    // sees only exceptions on this thread.
    std::set_terminate(on_terminate);
    try {
        return body();
    } catch (...) {
        exit_on_fault(vrn::describe_current_exception());
    }
}

}  // namespace vrn_installer
