/*
 * Checks how log filter text becomes decisions about single events. An item such as
 * vrn_installer=info is parsed into a Directive, a comma-separated list of them into a Filter, and
 * the Filter then answers whether a level is enabled for a module path. Further tests cover the
 * steps before parsing: choosing between a given text and the defaults, then appending the
 * database item. The order matters, because the database step inspects the text that was chosen
 * and parsing sees the result of both. The inputs are plain strings held in tables, so no logger
 * is set up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utilities/logging/filter.h"
#include "utilities/logging/logging.h"

namespace vrn_utilities::logging {
namespace {

// Level names match in any letter case. An item without an equals sign is first tried as a level:
// "warn" becomes a directive with no path, while "vrn_installer" is no level name and so becomes a
// path at Trace, the most verbose level. Hyphens in a path are kept as written.
TEST(ParseDirective, ValidItems) {
    struct Case {
        std::string item;
        Directive expected;
    };
    const std::vector<Case> cases{
        {"warn", {std::nullopt, Level::Warn}},
        {"DEBUG", {std::nullopt, Level::Debug}},
        {"Trace", {std::nullopt, Level::Trace}},
        {"vrn_installer=info", {"vrn_installer", Level::Info}},
        {"vrn_installer::workflow=error", {"vrn_installer::workflow", Level::Error}},
        {"web_framework::rejection=WARN", {"web_framework::rejection", Level::Warn}},
        {"vrn-utilities=debug", {"vrn-utilities", Level::Debug}},
        {"vrn_installer", {"vrn_installer", Level::Trace}},
    };
    for (const auto& c : cases) {
        auto d = parse_directive(c.item);
        // The streamed message is evaluated when the assertion fails, so error() is not called on
        // a result that holds a value.
        ASSERT_TRUE(d.has_value()) << c.item << ": " << d.error().full_text();
        EXPECT_EQ(*d, c.expected) << c.item;
    }
}

// The split is at the first equals sign, so "a=b=info" has the path "a" and the bad level
// "b=info". Nothing is trimmed: " warn" fails on its leading space. An item without an equals sign
// gets its own wording, as it could have been meant as a level or as a path.
TEST(ParseDirective, InvalidItems) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"vrn_installer=loud",
         "invalid filter directive \"vrn_installer=loud\": level \"loud\" is not one of "
         "\"trace\", \"debug\", \"info\", \"warn\", \"error\""},
        {"vrn_installer=",
         "invalid filter directive \"vrn_installer=\": level \"\" is not one of "
         "\"trace\", \"debug\", \"info\", \"warn\", \"error\""},
        {"=info", "invalid filter directive \"=info\": \"\" is not a module path"},
        {"a=b=info",
         "invalid filter directive \"a=b=info\": level \"b=info\" is not one of "
         "\"trace\", \"debug\", \"info\", \"warn\", \"error\""},
        {" warn", "invalid filter directive \" warn\": expected a level or a module path"},
        {"[span]=info",
         "invalid filter directive \"[span]=info\": \"[span]\" is not a module path"},
        {"vrn installer",
         "invalid filter directive \"vrn installer\": expected a level or a module path"},
    };
    for (const auto& [item, message] : cases) {
        auto d = parse_directive(item);
        ASSERT_FALSE(d.has_value()) << item;
        // The full text is compared because users see this message when start-up stops, so a
        // change of wording must be made here too.
        EXPECT_EQ(d.error().full_text(), message);
    }
}

// Both parsers pass over empty items, here the one between the two commas and the one after the
// last comma. They differ on "vrn_installer=loud": strict returns its error for the whole text,
// lenient drops that item and keeps its neighbours.
TEST(Filter, StrictRejectsWholeTextLenientSkipsItem) {
    const std::string text = "info,,vrn_installer=loud,vrn_json=trace,";
    auto strict = Filter::parse_strict(text);
    ASSERT_FALSE(strict.has_value());
    EXPECT_EQ(strict.error().full_text(),
              "invalid filter directive \"vrn_installer=loud\": level \"loud\" is not one of "
              "\"trace\", \"debug\", \"info\", \"warn\", \"error\"");

    const Filter lenient = Filter::parse_lenient(text);
    EXPECT_EQ(lenient.directives(),
              (std::vector<Directive>{{std::nullopt, Level::Info}, {"vrn_json", Level::Trace}}));
    // With its own item dropped, vrn_installer falls back to the bare "info", so Info passes and
    // Debug does not.
    EXPECT_TRUE(lenient.enabled(Level::Info, "vrn_installer::workflow"));
    EXPECT_FALSE(lenient.enabled(Level::Debug, "vrn_installer::workflow"));
    EXPECT_TRUE(lenient.enabled(Level::Trace, "vrn_json"));
}

// Text made of separators alone is valid and gives a filter without directives. With no directive
// to match, even Error is refused.
TEST(Filter, EmptyTextEnablesNothing) {
    auto f = Filter::parse_strict(",,");
    ASSERT_TRUE(f.has_value());
    EXPECT_FALSE(f->enabled(Level::Error, "anything"));
}

// The longest matching path decides alone, even when it is stricter than a shorter one: workflow
// allows Trace, but workflow::x is held to Error. Levels of several matching directives are not
// combined.
TEST(Filter, MostSpecificPrefixWins) {
    auto f = Filter::parse_strict(
        "warn,vrn_installer=info,vrn_installer::workflow=trace,vrn_installer::workflow::x=error,"
        "vrn_json=debug,vrn_json=error");
    ASSERT_TRUE(f.has_value());
    struct Case {
        Level level;
        std::string target;
        bool enabled;
    };
    // For example, "vrn_installer2" is not covered by "vrn_installer" and falls back to the bare
    // "warn", so Info is refused and Warn passes. "vrn_json::reader" is covered by "vrn_json",
    // where the second directive, error, has replaced debug.
    const std::vector<Case> cases{
        {Level::Warn, "vrn_utilities::storage", true},
        {Level::Info, "vrn_utilities::storage", false},
        {Level::Info, "vrn_installer::manifest", true},
        {Level::Debug, "vrn_installer::manifest", false},
        {Level::Trace, "vrn_installer::workflow", true},
        {Level::Trace, "vrn_installer::workflow::x", false},
        {Level::Error, "vrn_installer::workflow::x", true},
        // A directive covers whole module path segments only.
        {Level::Trace, "vrn_installer::workflowish", false},
        {Level::Info, "vrn_installer::workflowish", true},
        {Level::Info, "vrn_installer2", false},
        {Level::Warn, "vrn_installer2", true},
        {Level::Debug, "vrn_json_extra", false},
        {Level::Debug, "vrn_json::reader", false},
        {Level::Error, "vrn_json::reader", true},
        // The later of two equal directives wins.
        {Level::Debug, "vrn_json", false},
        {Level::Error, "vrn_json", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f->enabled(c.level, c.target), c.enabled)
            << c.target << " at " << level_name(c.level);
    }
}

// Pins both ends of the default text and then its effect after a strict parse, since a default
// that failed to parse would stop every start without a filter variable.
TEST(DefaultFilter, WarnEverywhereWithHttpStackLevels) {
    const std::string text = default_filter_text();
    EXPECT_TRUE(text.starts_with("warn,vrn_agent=warn,vrn_analytics=warn,vrn_api_client=warn,"));
    EXPECT_TRUE(
        text.ends_with("vrn_utilities=warn,http_middleware=debug,http_protocol=error,web_framework:"
                       ":rejection=warn"));
    // Module paths are spelled with underscores, so a hyphenated name in the defaults would match
    // none of them.
    EXPECT_EQ(text.find('-'), std::string::npos);

    auto f = Filter::parse_strict(text);
    ASSERT_TRUE(f.has_value()) << f.error().full_text();
    EXPECT_TRUE(f->enabled(Level::Warn, "vrn_installer::workflow"));
    EXPECT_FALSE(f->enabled(Level::Info, "vrn_installer::workflow"));
    EXPECT_FALSE(f->enabled(Level::Info, "some_library"));
    // The http_protocol item is stricter than the bare "warn" and http_middleware is looser, which
    // shows that a specific item can move the level either way.
    EXPECT_FALSE(f->enabled(Level::Warn, "http_protocol::proto"));
    EXPECT_TRUE(f->enabled(Level::Error, "http_protocol::proto"));
    EXPECT_TRUE(f->enabled(Level::Debug, "http_middleware::retry"));
    EXPECT_FALSE(f->enabled(Level::Trace, "http_middleware::retry"));
    EXPECT_FALSE(f->enabled(Level::Info, "web_framework::rejection"));
}

// Absent, blank and badly encoded values all lead to the defaults. Any other value is returned
// unchanged, with its outer spaces, and is not checked for valid directives at this stage.
TEST(FilterText, DirectiveVariableChoice) {
    const std::string defaults = default_filter_text();
    EXPECT_EQ(choose_filter_text(std::nullopt), defaults);
    EXPECT_EQ(choose_filter_text(""), defaults);
    EXPECT_EQ(choose_filter_text("   "), defaults);
    EXPECT_EQ(choose_filter_text(" \t\n"), defaults);
    EXPECT_EQ(choose_filter_text("\xff\xfe"), defaults);  // not UTF-8
    EXPECT_EQ(choose_filter_text("debug"), "debug");
    EXPECT_EQ(choose_filter_text(" debug "), " debug ");  // used untrimmed
    // Unicode white space counts as blank, as in the settings file: no-break space, NEL,
    // ogham space mark, en quad, hair space, line and paragraph separators, narrow no-break,
    // medium mathematical and ideographic spaces.
    EXPECT_EQ(
        choose_filter_text("\u00a0\u0085\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000\v\f\r"),
        defaults);
    EXPECT_EQ(choose_filter_text("\u200b"), "\u200b");  // zero-width space is none
    EXPECT_EQ(choose_filter_text("\u00a0debug\u3000"), "\u00a0debug\u3000");
}

// The outcomes follow a plain search for "vrn_dbengine=" in the text, not a parse. That is why
// "my_vrn_dbengine=error" suppresses the appended item although it names another module.
TEST(FilterText, DatabaseDirective) {
    EXPECT_EQ(with_database_directive("debug"), "debug,vrn_dbengine=info");
    EXPECT_EQ(with_database_directive("vrn_dbengine=trace"), "vrn_dbengine=trace");
    EXPECT_EQ(with_database_directive("warn,my_vrn_dbengine=error"), "warn,my_vrn_dbengine=error");
    // Without the equals sign the name does not count as a setting, so the item is appended. As
    // the later of two equal directives wins, the database ends up at info and not at trace.
    EXPECT_EQ(with_database_directive("vrn_dbengine"), "vrn_dbengine,vrn_dbengine=info");
    const std::string defaults = default_filter_text();
    EXPECT_EQ(with_database_directive(defaults), defaults + ",vrn_dbengine=info");
}

TEST(FilterText, BadDirectiveNamesWholeText) {
    // What setup_logger reports: the whole text, database directive included, over the cause.
    const std::string text = with_database_directive(choose_filter_text("vrn_installer=loud"));
    // Neither step parses, so the bad item passes through and the database item still follows it.
    EXPECT_EQ(text, "vrn_installer=loud,vrn_dbengine=info");
    auto f = Filter::parse_strict(text);
    ASSERT_FALSE(f.has_value());
}

// After trimming and ignoring case, "1", "true" and "yes" force standard error. An unset, empty,
// unknown or badly encoded value does not, and "yes please" shows that the whole value has to
// match.
TEST(ForceStderr, Values) {
    const std::vector<std::pair<std::optional<std::string>, bool>> cases{
        {std::nullopt, false}, {"", false},     {"1", true},           {"true", true},
        {"TRUE", true},        {" Yes ", true}, {"\tyes\n", true},     {"on", false},
        {"2", false},          {"y", false},    {"yes please", false}, {"\xff", false},
    };
    for (const auto& [value, forced] : cases) {
        EXPECT_EQ(parse_force_stderr(value), forced) << value.value_or("<unset>");
    }
    // Trimmed of Unicode white space as the settings file is; a zero-width space is none.
    for (const char* value : {"\u00a0yes\u2003", "\u30001\u0085"}) {
        EXPECT_TRUE(parse_force_stderr(value)) << value;
    }
    // White space inside the word is not removed, so the second value does not read as "yes".
    for (const char* value : {"\u200btrue", "y\u00a0es"}) {
        EXPECT_FALSE(parse_force_stderr(value)) << value;
    }
}

// The prefix keeps log files of test runs apart from those of normal runs, also when they share a
// folder.
TEST(LogFilePrefix, TestModeAddsPrefix) {
    EXPECT_EQ(log_file_prefix("installer", false), "installer");
    EXPECT_EQ(log_file_prefix("installer", true), "test-installer");
}

}  // namespace
}  // namespace vrn_utilities::logging
