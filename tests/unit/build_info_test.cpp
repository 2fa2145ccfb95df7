/*
 * Checks the form of the values built into the program, whose contents vary by build, and the
 * exact JSON text made from fixed ones.
 */
#include "build_info/build_info.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(BuildInfo, FieldForms) {
    const vrn::BuildInfo info = vrn::build_info();
    EXPECT_EQ(info.name, "varnel");
    EXPECT_TRUE(std::regex_match(info.version, std::regex("^[0-9]+\\.[0-9]+\\.[0-9]+$")))
        << info.version;
    EXPECT_TRUE(std::regex_match(info.commit, std::regex("^[0-9a-f]{40}$"))) << info.commit;
    EXPECT_EQ(info.build_id, info.commit);
    // The fraction must have exactly nine digits and the time must end in Z, so trailing zeros may
    // not be trimmed.
    EXPECT_TRUE(std::regex_match(
        info.build_date,
        std::regex("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{9}Z$")))
        << info.build_date;
    EXPECT_EQ(vrn::build_version(), info.version);
    EXPECT_EQ(vrn::build_commit(), info.commit);
}

// Compares the whole text: two-space indent, this key order and no newline after the closing
// brace.
TEST(BuildInfo, PrettyJsonLayout) {
    const vrn::BuildInfo info{"varnel", "1.2.3", "ab", "2024-01-02T03:04:05.000000006Z", "ab"};
    EXPECT_EQ(vrn::to_pretty_json(info),
              "{\n"
              "  \"name\": \"varnel\",\n"
              "  \"version\": \"1.2.3\",\n"
              "  \"build_id\": \"ab\",\n"
              "  \"build_date\": \"2024-01-02T03:04:05.000000006Z\",\n"
              "  \"commit\": \"ab\"\n"
              "}");
}

TEST(BuildInfo, PrettyJsonEscapes) {
    const vrn::BuildInfo info{"a\"b\\c\n\x01", "", "", "", ""};
    EXPECT_NE(vrn::to_pretty_json(info).find(R"("name": "a\"b\\c\n\u0001",)"), std::string::npos);
}

}  // namespace
