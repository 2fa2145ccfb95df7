/*
 * Sets, replaces and removes environment variables through the platform layer and checks with
 * getenv that the C library sees the same, and that a refused name gives an error that mentions
 * it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/environment/environment.h"

namespace {

using vrn::platform::set_environment_variable;
using vrn::platform::unset_environment_variable;

const char* get(const char* name) { return std::getenv(name); }

TEST(Environment, SetReplaceAndUnsetAreSeenByGetenv) {
    const char* name = "VRN_ENVIRONMENT_TEST";
    // Each round replaces the value of the round before; backslashes, non-ASCII letters, "=" and
    // ";" must come back byte for byte.
    for (const std::string value : {"plain", "C:\\Users\\José ü\\録", "a=b;c"}) {
        ASSERT_TRUE(set_environment_variable(name, value).has_value()) << value;
        ASSERT_NE(get(name), nullptr) << value;
        EXPECT_EQ(std::string(get(name)), value);
    }
    ASSERT_TRUE(unset_environment_variable(name).has_value());
    EXPECT_EQ(get(name), nullptr);
    EXPECT_TRUE(unset_environment_variable(name).has_value()) << "a missing variable is no error";
    EXPECT_EQ(get(name), nullptr);
}

TEST(Environment, RefusedNamesAreErrorsNamingTheVariable) {
    // The environment stores "name=value", so a name with "=" in it could not be told from its
    // value.
    const auto r = set_environment_variable("A=B", "x");
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().full_text().find("A=B"), std::string::npos) << r.error().full_text();
}

}  // namespace
