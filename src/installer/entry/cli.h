// The installer's command line: its definition, the parse (help, version and refusals end the
// run with their own output and code) and the choice of front end from the parsed flags.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "error/error.h"

namespace vrn_installer {

// Every flag is a long option without value, false unless given.
struct InstallerCli {
    bool version_json = false;
    bool repair = false;
    bool uninstall = false;
    bool no_gui = false;
    bool tty = false;
    bool tui = false;
    bool cli = false;
    bool unattended = false;
    // Read again from the raw arguments by the invocation settings.
    bool use_bundled_tls_validator = false;
    bool use_system_tls_validator = false;
    bool insecure_skip_crlite_check = false;

    bool operator==(const InstallerCli&) const = default;
};

// The parser ends the run: --help/--version (code 0, text for standard output) or a refused
// command line (code 2, message and usage for standard error).
struct CliExit {
    int code = 0;
    std::string out;
    std::string err;
};

// Parses the whole argument list (program path first; its file name names the program in the
// usage texts).
std::variant<InstallerCli, CliExit> parse_installer_cli(const std::vector<std::string>& args);

// The parser's version line: "varnel-installer <version> (build <commit>)".
std::string version_text();

// Refuses an argument list holding text that is not valid UTF-8 (checked before parsing).
vrn::Status check_arguments_are_utf8(const std::vector<std::string>& args);

enum class FrontEnd {
    TuiInstaller,
    TuiRepair,
    TuiUninstall,
    GuiInstaller,
    GuiRepair,
    GuiUninstall
};

struct FrontEndChoice {
    FrontEnd front_end;
    bool unattended = false;  // only for TuiInstaller

    bool operator==(const FrontEndChoice&) const = default;
};

// Which front end runs for the flags (repair together with uninstall is refused before this).
FrontEndChoice choose_front_end(const InstallerCli& cli);

// Calls the chosen front end's entry point and returns its result.
vrn::Status run_front_end(FrontEndChoice choice);

}  // namespace vrn_installer
