// The main() of a test program that makes real requests: test mode refuses them, so the
// program clears the variables that mark a test run and refuses to go on if it is still
// one.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "utilities/testing/testing.h"

namespace vrn_test_support {

// Runs every test outside test mode, then `clean_up` (for shared fixtures), and returns the
// test run's exit code.
inline int run_all_tests_outside_test_mode(int argc, char** argv, const char* program,
                                           const std::function<void()>& clean_up) {
    unsetenv("VRN_TEST_THREADS");
    unsetenv("VRN_TEST_TMPDIR");
    ::testing::InitGoogleTest(&argc, argv);
    if (vrn_utilities::testing::is_in_test()) {
        std::fprintf(stderr, "%s must run outside test mode\n", program);
        return 1;
    }
    const int rc = RUN_ALL_TESTS();
    clean_up();
    return rc;
}

}  // namespace vrn_test_support
