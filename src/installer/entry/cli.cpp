/*
 * Turns the command line into an InstallerCli or a ready exit code with its text, then picks and
 * runs the front end the flags ask for. Parsing has two layers: a scan finds the first help or
 * version flag, or the first flag that was given a value, and CLI11 then parses what stands before
 * it, so the earliest problem is the one reported. One flag table feeds both layers, which keeps
 * their idea of a known flag the same. Parsing prints nothing and returns refusals as values. The
 * program name is read as UTF-8, which check_arguments_are_utf8 can confirm beforehand.
 */
#include "installer/entry/cli.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

#include "build_info/build_info.h"
#include "installer/gui/gui.h"
#include "installer/tui/tui.h"
#include "utilities/strings/strings.h"

namespace vrn_installer {
namespace {

constexpr std::string_view kCommandName = "varnel-installer";

// The member pointer lets one loop bind each flag to its field, so a new row is enough for both
// the parser and the scan to know the flag.
struct FlagDef {
    const char* name;
    bool InstallerCli::*field;
    const char* help;
};

// Each alias of --no-gui sets a field of its own; choose_front_end joins them, so a new alias must
// be added there too.
constexpr FlagDef kFlags[] = {
    {"--version-json", &InstallerCli::version_json,
     "Print version information in JSON format and exit"},
    {"--repair", &InstallerCli::repair, "Run repair mode"},
    {"--uninstall", &InstallerCli::uninstall, "Run uninstall mode"},
    {"--no-gui", &InstallerCli::no_gui, "Run TUI mode instead of GUI"},
    {"--tty", &InstallerCli::tty, "Alias for --no-gui"},
    {"--tui", &InstallerCli::tui, "Alias for --no-gui"},
    {"--cli", &InstallerCli::cli, "Alias for --no-gui"},
    {"--unattended", &InstallerCli::unattended,
     "Run TUI mode with default values (implies --no-gui)"},
    {"--use-bundled-tls-validator", &InstallerCli::use_bundled_tls_validator,
     "Use bundled certificate roots for this run only"},
    {"--use-system-tls-validator", &InstallerCli::use_system_tls_validator,
     "Use the system certificate store for this run only"},
    {"--insecure-skip-crlite-check", &InstallerCli::insecure_skip_crlite_check,
     "Skip CRLite revocation checking for this run only"},
};

// Gives the last part of the program path for the usage line, and the fixed command name when
// there are no arguments or the path has no file name, as when it ends in a separator.
std::string program_name(const std::vector<std::string>& args) {
    if (args.empty()) return std::string(kCommandName);
    namespace strings = vrn_utilities::strings;
    std::string name = strings::path_to_utf8(strings::path_from_utf8(args[0]).filename());
    if (name.empty()) return std::string(kCommandName);
    return name;
}

// Refusals exit with 2 and put their text in the third field, while help and version exit with 0
// and use the second.
CliExit refusal(const std::string& program, std::string_view message) {
    return CliExit{
        2, "",
        fmt::format("error: {}\n\nUsage: {} [OPTIONS]\n\nFor more information, try '--help'.\n",
                    message, program)};
}

// Help and version are named by hand because they are registered apart from kFlags.
bool is_known_long_flag(std::string_view name) {
    return name == "--help" || name == "--version" ||
           std::any_of(std::begin(kFlags), std::end(kFlags),
                       [&](const FlagDef& f) { return name == f.name; });
}

// Matches whole arguments only; "-hfoo" and "--help=1" are left to value_given_to_flag.
bool is_help_or_version(std::string_view arg) {
    return arg == "--help" || arg == "-h" || arg == "--version" || arg == "-V";
}

// The refusal of a value given to one of our flags or the parser's own: "--repair=true",
// "-h=1", "-hfoo". Flags take no value, whatever it says, and the parser would accept the long
// form and read the short ones as help or version.
std::optional<std::string> value_given_to_flag(std::string_view arg) {
    std::string_view name;
    std::string_view value;
    if (arg.starts_with("--")) {
        const auto eq = arg.find('=');
        // The split is at the first '=': "--repair=a=b" gives the value "a=b", and "--repair=" is
        // still refused, with an empty value.
        if (eq == std::string_view::npos) return std::nullopt;
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        // An unknown name is left to the parser, which reports the whole argument as unexpected.
        if (!is_known_long_flag(name)) return std::nullopt;
    } else if (arg.size() > 2 && (arg.starts_with("-h") || arg.starts_with("-V"))) {
        name = arg.substr(0, 2);
        value = arg.substr(2);
        // "-h=1" and "-h1" both report the value "1".
        if (value.starts_with('=')) value.remove_prefix(1);
    } else {
        return std::nullopt;
    }
    return fmt::format("unexpected value '{}' for '{}' found; no more were expected", value, name);
}

std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

}  // namespace

std::string version_text() {
    return fmt::format("{} {} (build {})", kCommandName, vrn::build_version(), vrn::build_commit());
}

namespace {

// One run of the parser over `args` (program path first).
std::variant<InstallerCli, CliExit> run_parser(const std::string& program,
                                               const std::vector<std::string>& args) {
    // The parser's options hold references into this object, so it is declared before the app and
    // outlives it.
    InstallerCli cli;
    CLI::App app("varnel installer", program);
    // Unknown arguments are collected instead of making CLI11 throw, so that the check after
    // parsing can name them all in one message.
    app.allow_extras();
    app.get_formatter()->column_width(32);
    app.set_help_flag("-h,--help", "Print help");
    app.set_version_flag("-V,--version", version_text(), "Print version");
    CLI::Option* bundled = nullptr;
    CLI::Option* system = nullptr;
    for (const FlagDef& f : kFlags) {
        CLI::Option* opt = app.add_flag(f.name, cli.*f.field, f.help);
        opt->disable_flag_override();
        // Giving the same flag twice is an error instead of being merged silently.
        opt->multi_option_policy(CLI::MultiOptionPolicy::Throw);
        // The exclusion needs both options to exist, so their pointers are kept until the loop
        // ends. Both rows must stay in kFlags, or the calls after the loop would go through a null
        // pointer.
        if (f.field == &InstallerCli::use_bundled_tls_validator) bundled = opt;
        if (f.field == &InstallerCli::use_system_tls_validator) system = opt;
    }
    bundled->excludes(system);
    system->excludes(bundled);

    // CLI11 takes the arguments without the program path, last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // {"prog", "--repair", "--tui"} reverses to {"--tui", "--repair", "prog"}, so the program path
    // is now last and pop_back removes it.
    if (!reversed.empty()) reversed.pop_back();
    try {
        // CLI11 signals help and version by exceptions derived from ParseError, so their handlers
        // must come before the general one or both would turn into refusals.
        app.parse(std::move(reversed));
    } catch (const CLI::CallForHelp&) {
        return CliExit{0, app.help(), ""};
    } catch (const CLI::CallForVersion& e) {
        return CliExit{0, std::string(e.what()) + "\n", ""};
    } catch (const CLI::ParseError& e) {
        return refusal(program, e.what());
    }
    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty()) {
        return refusal(program, fmt::format("The following argument{} not expected: {}",
                                            extras.size() == 1 ? " was" : "s were", join(extras)));
    }
    return cli;
}

}  // namespace

// The arguments are judged in order, as a user reads them: what comes before the first --help
// or --version must be a command line the parser accepts, so a refused argument is reported
// even when a help flag follows it; what comes after the help flag is not looked at.
std::variant<InstallerCli, CliExit> parse_installer_cli(const std::vector<std::string>& args) {
    const std::string program = program_name(args);
    // args.size() stands for "not found", so the minimum taken below covers the whole command line
    // when neither kind is met.
    std::size_t help_at = args.size();
    std::size_t value_at = args.size();
    for (std::size_t i = 1; i < args.size(); ++i) {
        // What follows "--" is not a flag, so a later "--help" there does not ask for help.
        if (args[i] == "--") break;
        if (is_help_or_version(args[i])) {
            help_at = i;
            break;
        }
        if (value_given_to_flag(args[i])) {
            value_at = i;
            break;
        }
    }
    const std::size_t end = std::min(help_at, value_at);
    const std::vector<std::string> before(args.begin(), args.begin() + static_cast<long>(end));
    // For "--bogus --help" this parses "--bogus" alone and returns its refusal; for "--help
    // --bogus" it parses just the program path and goes on to the help.
    auto parsed = run_parser(program, before);
    if (std::holds_alternative<CliExit>(parsed)) return parsed;
    // The scan stops at its first match, so at most one of the two positions is set. The optional
    // holds a value here because the same call matched this argument in the scan.
    if (value_at < args.size()) return refusal(program, *value_given_to_flag(args[value_at]));
    // A help position is at least 1, so args.front() exists. The second run gets only the program
    // path and that flag, which makes CLI11 produce the text.
    if (help_at < args.size()) return run_parser(program, {args.front(), args[help_at]});
    return parsed;
}

// Stops at the first bad argument. Index 0 is the program path and gets its own message without
// the InvalidInput kind; the other numbers match the user's count, the first argument being 1.
vrn::Status check_arguments_are_utf8(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (vrn_utilities::strings::is_valid_utf8(args[i])) continue;
        const std::string shown = vrn_utilities::strings::quoted_text(args[i]);
        if (i == 0) return vrn::failf("The program path is not valid UTF-8: {}", shown);
        return vrn::fail(
            vrn::Error(fmt::format("Command-line argument {} is not valid UTF-8: {}", i, shown),
                       vrn::ErrorKind::InvalidInput));
    }
    return vrn::ok();
}

// Text mode is settled before the action, and repair wins over uninstall when both are given:
// "--tui --repair --uninstall" gives TuiRepair.
FrontEndChoice choose_front_end(const InstallerCli& cli) {
    const bool text_mode = cli.no_gui || cli.tty || cli.tui || cli.cli;
    if (text_mode || cli.unattended) {
        if (cli.repair) return {FrontEnd::TuiRepair};
        if (cli.uninstall) return {FrontEnd::TuiUninstall};
        // --unattended alone implies the text mode and answers every prompt.
        return {FrontEnd::TuiInstaller, cli.unattended};
    }
    if (cli.repair) return {FrontEnd::GuiRepair};
    if (cli.uninstall) return {FrontEnd::GuiUninstall};
    return {FrontEnd::GuiInstaller};
}

// The unattended value reaches the text installer only; the other front ends take no arguments, so
// it has no effect on them.
vrn::Status run_front_end(FrontEndChoice choice) {
    switch (choice.front_end) {
        case FrontEnd::TuiInstaller:
            return tui::run_installer(choice.unattended);
        case FrontEnd::TuiRepair:
            return tui::run_repair();
        case FrontEnd::TuiUninstall:
            return tui::run_uninstall();
        case FrontEnd::GuiInstaller:
            return gui::run_installer();
        case FrontEnd::GuiRepair:
            return gui::run_repair();
        case FrontEnd::GuiUninstall:
            return gui::run_uninstall();
    }
    // Each case above returns, so only a value that no case names gets here, and there is no
    // status to give back for it.
    vrn::fault("unknown front end");
}

}  // namespace vrn_installer
