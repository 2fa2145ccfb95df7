/*
 * Checks how an error gains context from the innermost message outwards, and how the finished
 * chain is laid out as a report. Two small helpers produce a failure that travels through a
 * caller, while the report tests build their chains by hand, so layout is checked apart from
 * propagation. The last test covers the assertion macro, which throws instead of returning an
 * error.
 */
#include "error/error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using vrn::Error;

vrn::Result<int> parse_positive(int v) {
    if (v <= 0) return vrn::failf("not positive: {}", v);
    return v;
}

vrn::Result<int> doubled(int v) {
    // On failure VRN_TRY returns the error, context included, from this function, so the product
    // is formed only for a positive v: doubled(4) gets x = 4 and gives 8.
    VRN_TRY(int x, parse_positive(v).context("Failed to read value {}", v));
    return x * 2;
}

TEST(Error, ContextChainsOutermostFirst) {
    auto r = doubled(-1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().own_message(), "Failed to read value -1");
    EXPECT_EQ(r.error().root_message(), "not positive: -1");
    EXPECT_EQ(r.error().full_text(), "Failed to read value -1: not positive: -1");
    EXPECT_EQ(r.error().causes(), std::vector<std::string>{"not positive: -1"});
    EXPECT_EQ(*doubled(4), 8);
}

TEST(Error, ContextKeepsKind) {
    Error e = std::move(vrn::os_error(ENOENT)).context("Failed to open x");
    EXPECT_EQ(e.kind(), vrn::ErrorKind::NotFound);
    EXPECT_EQ(e.root_message(), "No such file or directory (os error 2)");
}

TEST(ErrorReport, Layouts) {
    struct Case {
        std::vector<std::string> chain;  // innermost first
        std::string expected;
    };
    const Case cases[] = {
        {{"--repair and --uninstall cannot be used together"},
         "Error: --repair and --uninstall cannot be used together\n"},
        {{"inner", "outer"}, "Error: outer\n\nCaused by:\n    inner\n"},
        {{"two\nlines", "outer"}, "Error: outer\n\nCaused by:\n    two\n    lines\n"},
        {{"root", "middle", "outer"},
         "Error: outer\n\nCaused by:\n    0: middle\n    1: root\n"},
        {{"root\nmore", "middle", "outer"},
         "Error: outer\n\nCaused by:\n    0: middle\n    1: root\n       more\n"},
    };
    for (const auto& c : cases) {
        Error e(c.chain[0]);
        // Each step consumes the error and stores the wrapped one back, so the last context
        // becomes the headline and the causes run from newest to root.
        for (std::size_t i = 1; i < c.chain.size(); ++i) e = std::move(e).context(c.chain[i]);
        EXPECT_EQ(vrn::format_error_report(e), c.expected);
    }
}

TEST(ErrorReport, ElevenCausesKeepFieldOfFive) {
    Error e("c0");
    // c11 becomes the headline and leaves eleven causes, c10 to c0, numbered 0 to 10. Numbers are
    // right-aligned in five columns: three spaces before 10, four before 0.
    for (int i = 1; i <= 11; ++i) e = std::move(e).context(fmt::format("c{}", i));
    const std::string report = vrn::format_error_report(e);
    EXPECT_NE(report.find("\n   10: c0\n"), std::string::npos);
    EXPECT_NE(report.find("\n    0: c10\n"), std::string::npos);
}

TEST(Fault, AssertThrowsFault) {
    EXPECT_THROW(VRN_ASSERT(1 + 1 == 3, "arithmetic is broken: {}", 2), vrn::Fault);
}

}  // namespace
