/*
 * Runs semver::parse over two tables, one of texts it must accept and one of texts it must refuse.
 * Accepted texts are compared with the expected fields and then printed again, so parsing and
 * to_string are checked as inverses. Refused texts are compared with the complete error message.
 */
#include "installer/manifest/semver/semver.h"

#include <gtest/gtest.h>

namespace {

namespace semver = vrn_installer::manifest::semver;

TEST(Semver, ParsesAndPrintsCanonicalText) {
    struct Case {
        std::string_view text;
        semver::Version v;
    };
    // Build metadata "0017" keeps its leading zeros, while a numeric pre-release such as "01" is
    // refused below. The last row is 2^64 - 1, the largest number a component can hold.
    const Case cases[] = {
        {"0.1.56", {0, 1, 56, "", ""}},
        {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
        {"1.0.0-alpha.1+build.5", {1, 0, 0, "alpha.1", "build.5"}},
        {"1.0.0+0017", {1, 0, 0, "", "0017"}},
        {"1.0.0-x-y.0.a-b--c", {1, 0, 0, "x-y.0.a-b--c", ""}},
        {"18446744073709551615.0.0", {UINT64_MAX, 0, 0, "", ""}},
    };
    for (const auto& c : cases) {
        auto v = semver::parse(c.text);
        // This has to stop the test, since the next lines dereference v.
        ASSERT_TRUE(v) << c.text << ": " << v.error().full_text();
        EXPECT_EQ(*v, c.v) << c.text;
        EXPECT_EQ(v->to_string(), c.text);
    }
}

TEST(Semver, RefusesMalformedText) {
    // The last row is one above the largest accepted number. Where a character cannot continue the
    // version, the message names the last numeric part read, even inside a pre-release.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "empty string, expected a semver version"},
        {"v1.2.3", "unexpected character 'v' while parsing major version number"},
        {"1.2", "unexpected end of input after minor version number"},
        {"1.2.3.4", "unexpected character '.' after patch version number"},
        {" 1.2.3", "unexpected character ' ' while parsing major version number"},
        {"1.2.3 ", "unexpected character ' ' after patch version number"},
        {"01.2.3", "invalid leading zero in major version number"},
        {"1.02.3", "invalid leading zero in minor version number"},
        {"1.2.3-", "empty identifier segment in pre-release identifier"},
        {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
        {"1.2.3-01", "invalid leading zero in pre-release identifier"},
        {"1.2.3+", "empty identifier segment in build metadata"},
        {"1.2.3-a_b", "unexpected character '_' after patch version number"},
        {"1.2.3+a+b", "unexpected character '+' after patch version number"},
        {"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"},
    };
    for (const auto& [text, message] : cases) {
        auto v = semver::parse(text);
        ASSERT_FALSE(v) << text;
        EXPECT_EQ(v.error().full_text(), message) << text;
    }
}

}  // namespace
