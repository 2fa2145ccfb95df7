#include "installer/entry/entry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "utilities/error/error.h"

namespace {

TEST(RunGuarded, PassesTheBodysExitCode) {
    EXPECT_EQ(vrn_installer::run_guarded([] { return 0; }), 0);
    EXPECT_EQ(vrn_installer::run_guarded([] { return 2; }), 2);
}

TEST(RunGuardedDeathTest, FaultExits101WithADiagnostic) {
    EXPECT_EXIT(vrn_installer::run_guarded([]() -> int { vrn::fault("size sum overflowed"); }),
                ::testing::ExitedWithCode(101),
                "fatal: internal fault on the main thread: size sum overflowed");
    EXPECT_EXIT(
        vrn_installer::run_guarded([]() -> int { throw std::runtime_error("library threw"); }),
        ::testing::ExitedWithCode(101), "internal fault on the main thread: library threw");
}

TEST(RunGuardedDeathTest, FaultEscapingAThreadExits101) {
    EXPECT_EXIT(vrn_installer::run_guarded([] {
                    std::thread([] { vrn::fault("worker invariant"); }).join();
                    return 0;
                }),
                ::testing::ExitedWithCode(101), "fatal: internal fault: worker invariant");
}

}  // namespace
