/*
 * Pins the installer's command line, from raw arguments to the front end that will run. Parsing
 * yields a variant: either the set of flags, or an exit with a code and the texts for its out and
 * err fields, so the tests check which alternative they hold before reading it. The choice of
 * front end is a separate step that takes the parsed flags, and the UTF-8 check works on the raw
 * arguments. All of it runs on values in memory, without shared state between tests.
 */
#include "installer/entry/cli.h"

#include <gtest/gtest.h>

#include "build_info/build_info.h"

namespace vi = vrn_installer;
using vi::FrontEnd;

namespace {

// Puts a program path at index 0, as a real argument list has, so the cases list only what
// follows. That makes args[1] the first flag, which the failure messages print, and the path's
// last part is the name expected in usage texts.
std::vector<std::string> argv(std::initializer_list<const char*> rest) {
    std::vector<std::string> v{"/opt/x/varnel-installer"};
    for (const char* a : rest) v.emplace_back(a);
    return v;
}

TEST(InstallerCli, FlagsSetTheirFields) {
    // Each row ties a flag to the member it must set, through a pointer to that member.
    const struct {
        std::vector<std::string> args;
        bool vi::InstallerCli::*field;
    } cases[] = {
        {argv({"--version-json"}), &vi::InstallerCli::version_json},
        {argv({"--repair"}), &vi::InstallerCli::repair},
        {argv({"--uninstall"}), &vi::InstallerCli::uninstall},
        {argv({"--no-gui"}), &vi::InstallerCli::no_gui},
        {argv({"--tty"}), &vi::InstallerCli::tty},
        {argv({"--tui"}), &vi::InstallerCli::tui},
        {argv({"--cli"}), &vi::InstallerCli::cli},
        {argv({"--unattended"}), &vi::InstallerCli::unattended},
        {argv({"--use-bundled-tls-validator"}), &vi::InstallerCli::use_bundled_tls_validator},
        {argv({"--use-system-tls-validator"}), &vi::InstallerCli::use_system_tls_validator},
        {argv({"--insecure-skip-crlite-check"}), &vi::InstallerCli::insecure_skip_crlite_check},
    };
    for (const auto& c : cases) {
        auto r = vi::parse_installer_cli(c.args);
        ASSERT_TRUE(std::holds_alternative<vi::InstallerCli>(r)) << c.args[1];
        // Starting from the defaults and setting one member makes the equality check also catch a
        // flag that changes a second field.
        vi::InstallerCli expected;
        expected.*c.field = true;
        EXPECT_EQ(std::get<vi::InstallerCli>(r), expected) << c.args[1];
    }
    auto none = vi::parse_installer_cli(argv({}));
    ASSERT_TRUE(std::holds_alternative<vi::InstallerCli>(none));
    EXPECT_EQ(std::get<vi::InstallerCli>(none), vi::InstallerCli{});

    // The parser lets --repair and --uninstall stand together; it does not treat them as excluding
    // each other the way it does the two validator flags.
    auto both = vi::parse_installer_cli(argv({"--repair", "--uninstall", "--version-json"}));
    ASSERT_TRUE(std::holds_alternative<vi::InstallerCli>(both));
    EXPECT_TRUE(std::get<vi::InstallerCli>(both).repair);
    EXPECT_TRUE(std::get<vi::InstallerCli>(both).uninstall);
    EXPECT_TRUE(std::get<vi::InstallerCli>(both).version_json);
}

// Ending shared by the refusals below. The program name in it comes from the path that argv()
// supplies.
std::string usage_tail() {
    return "\n\nUsage: varnel-installer [OPTIONS]\n\nFor more information, try '--help'.\n";
}

TEST(InstallerCli, RefusedCommandLines) {
    // Messages are given without the "error: " prefix and the usage ending, which the loop adds. A
    // value after "=" is refused even when it is "true" or empty. The exclusion message names the
    // two validator flags in the same order whichever was typed first. An unknown flag followed by
    // a separate word reports both as unexpected, hence the plural "arguments" for
    // --retry-on-host-error 5.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {argv({"--repair=yes"}),
         "unexpected value 'yes' for '--repair' found; no more were expected"},
        {argv({"--repair=true"}),
         "unexpected value 'true' for '--repair' found; no more were expected"},
        {argv({"--tui="}), "unexpected value '' for '--tui' found; no more were expected"},
        {argv({"--repair", "--repair"}), "--repair: At Most 1 required but received 2"},
        {argv({"--use-bundled-tls-validator", "--use-system-tls-validator"}),
         "--use-bundled-tls-validator excludes --use-system-tls-validator"},
        {argv({"--use-system-tls-validator", "--use-bundled-tls-validator"}),
         "--use-bundled-tls-validator excludes --use-system-tls-validator"},
        {argv({"--retry-on-host-error", "5"}),
         "The following arguments were not expected: --retry-on-host-error 5"},
        {argv({"--retry-on-host-error=5"}),
         "The following argument was not expected: --retry-on-host-error=5"},
        {argv({"--recover-graph"}), "The following argument was not expected: --recover-graph"},
        {argv({"install"}), "The following argument was not expected: install"},
        {argv({"--Repair"}), "The following argument was not expected: --Repair"},
        // Short flags take no value either; the parser alone would read these as -h or -V.
        {argv({"-h=1"}), "unexpected value '1' for '-h' found; no more were expected"},
        {argv({"-hfoo"}), "unexpected value 'foo' for '-h' found; no more were expected"},
        {argv({"-V=1"}), "unexpected value '1' for '-V' found; no more were expected"},
        {argv({"-Vx"}), "unexpected value 'x' for '-V' found; no more were expected"},
        {argv({"--help=1"}), "unexpected value '1' for '--help' found; no more were expected"},
        // The first refused argument wins over a help or version flag after it.
        {argv({"--bogus", "--help"}), "The following argument was not expected: --bogus"},
        {argv({"install", "-V"}), "The following argument was not expected: install"},
        {argv({"--repair=1", "--help"}),
         "unexpected value '1' for '--repair' found; no more were expected"},
        {argv({"--bogus", "--repair=1"}), "The following argument was not expected: --bogus"},
        {argv({"--repair", "--repair", "-h"}), "--repair: At Most 1 required but received 2"},
        {argv({"--use-system-tls-validator", "--use-bundled-tls-validator", "--help"}),
         "--use-bundled-tls-validator excludes --use-system-tls-validator"},
    };
    for (const auto& c : cases) {
        auto r = vi::parse_installer_cli(c.args);
        ASSERT_TRUE(std::holds_alternative<vi::CliExit>(r)) << c.args[1];
        const auto& exit = std::get<vi::CliExit>(r);
        // A refusal exits with 2 and writes only to err, whereas help and version exit with 0 and
        // use out.
        EXPECT_EQ(exit.code, 2);
        EXPECT_EQ(exit.out, "");
        EXPECT_EQ(exit.err, "error: " + c.message + usage_tail());
    }
}

TEST(InstallerCli, UsageNamesTheProgramFile) {
    // The usage line takes the last component of the program path, so a renamed file shows its new
    // name.
    auto r = vi::parse_installer_cli({"C/bin/renamed-setup", "--nope"});
    ASSERT_TRUE(std::holds_alternative<vi::CliExit>(r));
    EXPECT_NE(std::get<vi::CliExit>(r).err.find("Usage: renamed-setup [OPTIONS]"),
              std::string::npos);
}

TEST(InstallerCli, HelpAndVersion) {
    for (const char* flag : {"--help", "-h"}) {
        auto r = vi::parse_installer_cli(argv({flag}));
        ASSERT_TRUE(std::holds_alternative<vi::CliExit>(r));
        const auto& exit = std::get<vi::CliExit>(r);
        EXPECT_EQ(exit.code, 0);
        EXPECT_EQ(exit.err, "");
        // Only the start of the help text is fixed; the loop below samples option names and
        // descriptions, so adding an option does not break the test.
        EXPECT_TRUE(exit.out.starts_with("varnel installer\nUsage: varnel-installer [OPTIONS]"))
            << exit.out;
        for (const char* text :
             {"--version-json", "Print version information in JSON format and exit",
              "Run TUI mode with default values (implies --no-gui)",
              "Skip CRLite revocation checking for this run only", "-V,--version"}) {
            EXPECT_NE(exit.out.find(text), std::string::npos) << text;
        }
    }
    // What follows the help flag is not looked at.
    for (auto args : {argv({"--repair", "--help", "--bogus"}), argv({"-h", "-hfoo"})}) {
        // On their own, --bogus and -hfoo are refused with code 2. Code 0 here shows that parsing
        // ends at the help flag, the mirror image of the refused cases where the bad argument
        // comes first.
        auto r = vi::parse_installer_cli(args);
        ASSERT_TRUE(std::holds_alternative<vi::CliExit>(r));
        EXPECT_EQ(std::get<vi::CliExit>(r).code, 0);
        EXPECT_TRUE(std::get<vi::CliExit>(r).out.starts_with("varnel installer\n"));
    }
    // Built from the same build information functions rather than a literal, so the check holds
    // for whatever version is being built.
    const std::string version = "varnel-installer " + std::string(vrn::build_version()) +
                                " (build " + std::string(vrn::build_commit()) + ")\n";
    for (const char* flag : {"--version", "-V"}) {
        // A valid flag before the version flag does not keep the version from being printed.
        auto r = vi::parse_installer_cli(argv({"--repair", flag}));
        ASSERT_TRUE(std::holds_alternative<vi::CliExit>(r));
        EXPECT_EQ(std::get<vi::CliExit>(r).code, 0);
        EXPECT_EQ(std::get<vi::CliExit>(r).out, version);
    }
}

TEST(InstallerCli, Utf8Check) {
    // C3 A9 is the UTF-8 form of é and passes, while the byte FF cannot occur in UTF-8 at all.
    EXPECT_TRUE(vi::check_arguments_are_utf8(argv({"--repair", "caf\xc3\xa9"})).has_value());
    auto r = vi::check_arguments_are_utf8(argv({"--repair", "bad\xff"}));
    ASSERT_FALSE(r.has_value());
    // The number is the index in the list with the program path as 0, so the second argument after
    // the path is 2. The offending byte is shown as a visible \xFF escape, which keeps the message
    // itself printable.
    EXPECT_EQ(r.error().full_text(), "Command-line argument 2 is not valid UTF-8: \"bad\\xFF\"");
    // Index 0 has its own wording, as it is the program path and not something the user typed as
    // an argument.
    auto p = vi::check_arguments_are_utf8({"/opt/\xfe/varnel-installer"});
    ASSERT_FALSE(p.has_value());
    EXPECT_EQ(p.error().full_text(),
              "The program path is not valid UTF-8: \"/opt/\\xFE/varnel-installer\"");
}

// Builds a flag set for the table below; text stands for the text-mode request and is stored in
// no_gui.
vi::InstallerCli flags(bool text, bool repair, bool uninstall, bool unattended) {
    vi::InstallerCli c;
    c.no_gui = text;
    c.repair = repair;
    c.uninstall = uninstall;
    c.unattended = unattended;
    return c;
}

TEST(FrontEndChoice, Table) {
    // Covers text mode or not, times repair, uninstall or neither, times unattended or not: 2 * 3
    // * 2 = 12 rows. A graphical front end results only when neither text mode nor unattended is
    // set. The second value of the choice follows unattended and is spelled out only for
    // TuiInstaller; the other rows leave it at its default, so an unattended repair equals an
    // attended one.
    const struct {
        vi::InstallerCli cli;
        vi::FrontEndChoice expected;
    } cases[] = {
        {flags(true, true, false, false), {FrontEnd::TuiRepair}},
        {flags(true, true, false, true), {FrontEnd::TuiRepair}},
        {flags(true, false, true, false), {FrontEnd::TuiUninstall}},
        {flags(true, false, true, true), {FrontEnd::TuiUninstall}},
        {flags(true, false, false, false), {FrontEnd::TuiInstaller, false}},
        {flags(true, false, false, true), {FrontEnd::TuiInstaller, true}},
        {flags(false, true, false, true), {FrontEnd::TuiRepair}},
        {flags(false, true, false, false), {FrontEnd::GuiRepair}},
        {flags(false, false, true, true), {FrontEnd::TuiUninstall}},
        {flags(false, false, true, false), {FrontEnd::GuiUninstall}},
        {flags(false, false, false, true), {FrontEnd::TuiInstaller, true}},
        {flags(false, false, false, false), {FrontEnd::GuiInstaller}},
    };
    for (const auto& c : cases) EXPECT_EQ(vi::choose_front_end(c.cli), c.expected);

    // --tty, --tui and --cli are separate flags with the effect of --no-gui.
    for (bool vi::InstallerCli::*alias :
         {&vi::InstallerCli::tty, &vi::InstallerCli::tui, &vi::InstallerCli::cli}) {
        vi::InstallerCli c;
        c.*alias = true;
        // Uninstall without a text flag would give GuiUninstall, as the table shows, so
        // TuiUninstall proves that the alias alone switched the mode.
        c.uninstall = true;
        EXPECT_EQ(vi::choose_front_end(c), vi::FrontEndChoice{FrontEnd::TuiUninstall});
    }
}

}  // namespace
