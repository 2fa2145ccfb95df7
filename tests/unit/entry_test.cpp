#include "installer/entry/entry.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "error/error.h"
#include "installer/entry/cli.h"
#include "utilities/invocation_settings/invocation_settings.h"
#include "utilities/testing/testing.h"

namespace {

TEST(RunGuarded, PassesTheBodysExitCode) {
    EXPECT_EQ(vrn_installer::run_guarded([] { return 0; }), 0);
    EXPECT_EQ(vrn_installer::run_guarded([] { return 2; }), 2);
}

TEST(RunGuardedDeathTest, FaultExits101WithADiagnostic) {
    // The explicit -> int is needed because the body has no return statement and would otherwise
    // deduce void.
    EXPECT_EXIT(vrn_installer::run_guarded([]() -> int { vrn::fault("size sum overflowed"); }),
                ::testing::ExitedWithCode(101),
                "fatal: internal fault on the main thread: size sum overflowed");
    EXPECT_EXIT(
        vrn_installer::run_guarded([]() -> int { throw std::runtime_error("library threw"); }),
        ::testing::ExitedWithCode(101), "internal fault on the main thread: library threw");
}

// OpenSSL could not be initialised again had its exit-time clean-up already run.
void exit_3_if_openssl_was_cleaned_up() {
    if (OPENSSL_init_crypto(0, nullptr) != 1) std::_Exit(3);
}

TEST(EntryDeathTest, OpenSslIsNotCleanedUpUnderThreadsThatOutliveTheMainFunction) {
    // A fresh process: OpenSSL first initialised by the run below, after this handler was
    // registered, so an exit-time clean-up of OpenSSL's would run before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(exit_3_if_openssl_was_cleaned_up);
            (void)vrn_installer::run_process({"varnel-installer", "--version-json"});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RunGuardedDeathTest, FaultEscapingAThreadExits101) {
    EXPECT_EXIT(vrn_installer::run_guarded([] {
                    // An exception that leaves a thread's function ends in std::terminate and
                    // never reaches the thread that joins, so a catch around the body cannot
                    // report it. The expected text therefore lacks "on the main thread".
                    std::thread([] { vrn::fault("worker invariant"); }).join();
                    return 0;
                }),
                ::testing::ExitedWithCode(101), "fatal: internal fault: worker invariant");
}

// The run's invocation settings are stored before the repair/uninstall conflict is judged, so
// they hold for everything that runs after logging started. Runs in a child process: logging is
// set up once per process. Returns a bit per broken expectation.
int run_main_with_conflicting_modes(const std::filesystem::path& storage) {
    namespace inv = vrn_utilities::invocation_settings;
    auto dir = vrn_utilities::testing::set_test_storage_dir_sync(storage);
    const std::vector<std::string> args{"varnel-installer", "--repair", "--uninstall",
                                        "--use-system-tls-validator",
                                        "--insecure-skip-crlite-check"};
    vrn_installer::InstallerCli cli;
    cli.repair = cli.uninstall = cli.use_system_tls_validator = true;
    cli.insecure_skip_crlite_check = true;
    const vrn::Status st = vrn_installer::main(cli, args);
    // The bits add up: status 6 means that both the validator choice (2) and the CRLite flag (4)
    // were lost.
    int code = 0;
    if (st || st.error().full_text() != "--repair and --uninstall cannot be used together")
        code |= 1;
    const inv::InvocationSettings s = inv::get_settings();
    if (s.tls_validator != inv::TlsValidator::System) code |= 2;
    if (!s.insecure_skip_crlite_check) code |= 4;
    // Neither of these is given in the arguments, so their defaults must come through: 3 and
    // false.
    if (s.retry_on_host_error != 3 || s.recover_graph) code |= 8;
    if (!std::filesystem::is_regular_file(storage / "config" / "pc_settings.json")) code |= 16;
    return code;
}

TEST(MainDeathTest, StoresTheInvocationSettingsBeforeTheConflictCheck) {
    const char* base = std::getenv("VRN_TEST_TMPDIR");
    const std::filesystem::path storage =
        std::filesystem::path(base ? base : ::testing::TempDir()) / "entry-main-settings";
    // Clears leftovers, so that a settings file found by the child was written by this run.
    std::filesystem::remove_all(storage);
    // _Exit ends the child without running exit handlers or static destructors; status 0 means
    // that no bit was set.
    EXPECT_EXIT(std::_Exit(run_main_with_conflicting_modes(storage)),
                ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(storage);
}

}  // namespace
