/*
 * Tests the reader and formatter of message catalogues written in a narrow form of Fluent's FTL
 * syntax. parse_resource turns a text into a Resource of messages or into one error with its
 * position; add_resource moves the Resource into a Bundle, which refuses repeated keys;
 * format_pattern then fills a message's variables from a list of arguments. The tests follow that
 * path, from a table of refused texts through the parsed elements to finished strings, in which
 * inserted values usually stand between the marks U+2068 and U+2069.
 */
#include "installer/i18n/ftl/ftl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace ftl = vrn_installer::i18n::ftl;
using Kind = ftl::Element::Kind;

// One text that the reader must refuse. The first member only labels the row in a failure message.
struct Fault {
    const char* what;
    std::string text;
    // Lines and columns count from 1, and columns count characters, not bytes: in the
    // ideographic-space row six ASCII characters and one three-byte character come first, so the
    // fault is in column 8, not 10.
    std::string error;  // the whole message: "line L, column C: ..."
};

// Every fault of the strict reading, one row each; each leaves the whole text unread.
const std::vector<Fault> kFaults = {
    {"byte-order mark", "\xEF\xBB\xBFkey = text\n", "line 1, column 1: byte-order mark"},
    {"carriage return", "key = text\r\n", "line 1, column 11: carriage return"},
    {"carriage return alone", "a = b\rc = d\n", "line 1, column 6: carriage return"},
    {"tab in a text", "a = b\n\nkey = one\ttwo\n", "line 3, column 10: tab"},
    {"tab before a comment", "\t# c\n", "line 1, column 1: tab"},
    {"trailing space", "key = text \n", "line 1, column 11: white space at the end of the line"},
    {"trailing no-break space", "key = text\u00A0\n",
     "line 1, column 11: white space at the end of the line"},
    {"trailing ideographic space", "key = \u6587\u3000\n",
     "line 1, column 8: white space at the end of the line"},
    {"trailing space in a comment", "# note \n",
     "line 1, column 7: white space at the end of the line"},
    {"no final line feed", "a = b\nkey = text", "line 2, column 11: no line feed at the end"},
    {"empty text without a line feed", "", "line 1, column 1: no line feed at the end"},
    {"comment without a space", "#note\n",
     "line 1, column 2: a comment is \"#\" followed by a space or the line's end"},
    {"group comment", "## Section\n",
     "line 1, column 2: a comment is \"#\" followed by a space or the line's end"},
    {"line of spaces", "a = b\n \n",
     "line 2, column 1: expected a message, a comment or an empty line"},
    {"indented continuation", "key = one\n    two\n",
     "line 2, column 1: expected a message, a comment or an empty line"},
    {"attribute", "key = one\n.tooltip = two\n",
     "line 2, column 1: expected a message, a comment or an empty line"},
    {"term", "-brand = Selvane\n",
     "line 1, column 1: expected a message, a comment or an empty line"},
    {"key without text", "key\n", "line 1, column 4: expected \" = \" after the key"},
    {"no spaces around =", "key=text\n", "line 1, column 4: expected \" = \" after the key"},
    {"no space after =", "key =text\n", "line 1, column 4: expected \" = \" after the key"},
    {"two spaces before =", "key  = text\n", "line 1, column 4: expected \" = \" after the key"},
    {"upper-case key", "Key = text\n",
     "line 1, column 1: expected a message, a comment or an empty line"},
    {"upper-case letter inside a key", "keY = text\n",
     "line 1, column 3: a key is lower-case letters a-z joined by single \"-\""},
    {"underscore in a key", "a_b = text\n",
     "line 1, column 2: a key is lower-case letters a-z joined by single \"-\""},
    {"digit in a key", "step1 = text\n",
     "line 1, column 5: a key is lower-case letters a-z joined by single \"-\""},
    {"double hyphen", "a--b = text\n",
     "line 1, column 3: a key is lower-case letters a-z joined by single \"-\""},
    {"trailing hyphen", "a- = text\n",
     "line 1, column 3: a key is lower-case letters a-z joined by single \"-\""},
    {"empty text", "key = \n", "line 1, column 7: empty text"},
    {"text starting with a space", "key =  text\n",
     "line 1, column 7: the text starts with white space"},
    {"text starting with a no-break space", "key = \u00A0text\n",
     "line 1, column 7: the text starts with white space"},
    {"placeable without spaces", "key = a {$name} b\n",
     "line 1, column 9: a \"{\" opens a placeable \"{ $name }\" (one space inside each brace)"},
    {"placeable without closing space", "key = { $name}\n",
     "line 1, column 7: a \"{\" opens a placeable \"{ $name }\" (one space inside each brace)"},
    {"placeable with two spaces", "key = {  $name }\n",
     "line 1, column 7: a \"{\" opens a placeable \"{ $name }\" (one space inside each brace)"},
    {"message reference", "key = { other }\n",
     "line 1, column 7: a \"{\" opens a placeable \"{ $name }\" (one space inside each brace)"},
    {"string literal", "key = { \"{\" }\n",
     "line 1, column 7: a \"{\" opens a placeable \"{ $name }\" (one space inside each brace)"},
    {"term reference", "key = { -brand }\n",
     "line 1, column 7: a \"{\" opens a placeable \"{ $name }\" (one space inside each brace)"},
    {"selector", "key = { $n ->\n",
     "line 1, column 7: a \"{\" opens a placeable \"{ $name }\" (one space inside each brace)"},
    {"function call", "key = { NUMBER($n) }\n",
     "line 1, column 7: a \"{\" opens a placeable \"{ $name }\" (one space inside each brace)"},
    {"variable starting with a digit", "key = { $1 }\n",
     "line 1, column 7: a \"{\" opens a placeable \"{ $name }\" (one space inside each brace)"},
    {"unclosed placeable", "key = text {\n",
     "line 1, column 12: a \"{\" opens a placeable \"{ $name }\" (one space inside each brace)"},
    {"lone closing brace", "key = text }\n",
     "line 1, column 12: a \"}\" outside a placeable \"{ $name }\""},
    {"closing brace after a placeable", "key = { $a } }\n",
     "line 1, column 14: a \"}\" outside a placeable \"{ $name }\""},
    {"invalid byte", "key = caf\xE9\n", "line 1, column 10: bytes that are not UTF-8"},
    {"overlong form", "a = b\nkey = \xC0\xAF\n", "line 2, column 7: bytes that are not UTF-8"},
    {"surrogate", "key = \xED\xA0\x80\n", "line 1, column 7: bytes that are not UTF-8"},
};

// Several rows are valid in full Fluent, such as group comments, terms, attributes, message
// references and indented continuations, and must still be refused here. Where a line could be
// faulted in two ways, one error is fixed: "key = " with nothing after it reports the empty text,
// not the space at the line's end.
TEST(FtlReader, RefusesEveryFaultOfTheStrictForm) {
    for (const Fault& f : kFaults) {
        auto r = ftl::parse_resource(f.text);
        // An accepted text stops the table here, because the checks below need an error to read.
        ASSERT_FALSE(r.has_value()) << f.what;
        EXPECT_EQ(r.error().full_text(), f.error) << f.what;
        EXPECT_EQ(r.error().kind(), vrn::ErrorKind::InvalidData) << f.what;
    }
}

// The expected value of a message without variables: a single run of text.
std::vector<ftl::Element> T(std::string_view s) { return {{Kind::Text, s}}; }

TEST(FtlReader, ReadsMessagesIntoTextAndVariables) {
    // Eleven lines hold five messages. The commented-out app-name line must not become one, and a
    // "#" or "=" inside a text must stay part of that text.
    const std::string text =
        "# A catalogue\n"
        "#\n"
        "\n"
        "# ─── Section ───\n"
        "# app-name = Selvane\n"
        "plain = Hello, world #1 = not a comment\n"
        "multi-part-key = { $app } has { $count-of_2 } files: '{ $path }'\n"
        "only = { $value }\n"
        "adjacent = { $a }{ $b }\n"
        "unicode = Привет, { $name }! ☀ ← →\n"
        "\n";
    auto r = ftl::parse_resource(text);
    ASSERT_TRUE(r.has_value()) << r.error().full_text();
    const auto& m = r->messages();
    // Asserted, not expected, since the lines below index five messages.
    ASSERT_EQ(m.size(), 5u);
    const std::vector<std::string_view> keys = {m[0].key, m[1].key, m[2].key, m[3].key, m[4].key};
    EXPECT_EQ(keys, (std::vector<std::string_view>{"plain", "multi-part-key", "only", "adjacent",
                                                   "unicode"}));
    using E = ftl::Element;
    // Copied into a vector so that the value can be compared with a list of expected elements as a
    // whole.
    const std::vector<E> plain(m[0].value.begin(), m[0].value.end());
    EXPECT_EQ(plain, T("Hello, world #1 = not a comment"));
    const std::vector<E> multi(m[1].value.begin(), m[1].value.end());
    // The spaces around a placeable stay in the neighbouring texts, while those inside its braces
    // are dropped. A variable's name may hold digits and underscores, as in count-of_2, which a
    // key may not.
    EXPECT_EQ(multi, (std::vector<E>{{Kind::Variable, "app"},
                                     {Kind::Text, " has "},
                                     {Kind::Variable, "count-of_2"},
                                     {Kind::Text, " files: '"},
                                     {Kind::Variable, "path"},
                                     {Kind::Text, "'"}}));
    const std::vector<E> only(m[2].value.begin(), m[2].value.end());
    EXPECT_EQ(only, (std::vector<E>{{Kind::Variable, "value"}}));
    const std::vector<E> adjacent(m[3].value.begin(), m[3].value.end());
    // No empty text element is put between two placeables that touch.
    EXPECT_EQ(adjacent, (std::vector<E>{{Kind::Variable, "a"}, {Kind::Variable, "b"}}));
    // Text, variable and text: the non-ASCII characters do not split a run.
    EXPECT_EQ(m[4].value.size(), 3u);
}

TEST(FtlReader, CommentsAndEmptyLinesAloneAreAnEmptyResource) {
    // A text without messages is still valid, whereas a wholly empty text is refused for want of a
    // line feed.
    auto r = ftl::parse_resource("\n# only a comment\n\n");
    ASSERT_TRUE(r.has_value()) << r.error().full_text();
    EXPECT_TRUE(r->messages().empty());
}

TEST(FtlReader, ResourceOwnsItsTextAndSurvivesMoves) {
    std::string text = "key = short { $x }\n";
    auto r = ftl::parse_resource(text);
    ASSERT_TRUE(r.has_value());
    // Overwrites the caller's string at the same length. If the resource still pointed into it,
    // the message would now read as question marks.
    text.assign(text.size(), '?');
    std::vector<ftl::Resource> moved;
    // From here the resource changes its address several times; its key and elements must stay
    // readable after each move.
    moved.push_back(std::move(*r));
    moved.emplace_back();  // a reallocation moves the first one again
    ftl::Bundle bundle("en-US");
    ASSERT_TRUE(bundle.add_resource(std::move(moved[0])).has_value());
    const ftl::Message* m = bundle.get_message("key");
    ASSERT_NE(m, nullptr);
    const ftl::Arg args[] = {{"x", "X"}};
    EXPECT_EQ(bundle.format_pattern(m->value, args), "short \u2068X\u2069");
}

TEST(FtlBundle, RepeatedKeyIsRefusedAndNothingIsAdded) {
    // The reader lets a repeated key through; uniqueness is judged only when the resource is added
    // to a bundle.
    auto twice = ftl::parse_resource("a = one\nb = two\na = three\n");
    ASSERT_TRUE(twice.has_value()) << "a repeated key is the bundle's refusal, not a syntax error";
    ftl::Bundle bundle("de");
    auto added = bundle.add_resource(std::move(*twice));
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error().full_text(), "Message \"a\" is defined more than once");
    // Adding is all or nothing: b is unique and comes before the clash, yet it must not be left
    // behind.
    EXPECT_EQ(bundle.size(), 0u);
    EXPECT_EQ(bundle.get_message("b"), nullptr);

    ASSERT_TRUE(bundle.add_resource(*ftl::parse_resource("a = one\n")).has_value());
    // This time the clash is with a key already in the bundle. The new key c precedes it in the
    // text and must not get in either.
    auto again = bundle.add_resource(*ftl::parse_resource("c = new\na = other\n"));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(bundle.size(), 1u);
    EXPECT_EQ(bundle.get_message("c"), nullptr);
    EXPECT_EQ(bundle.language(), "de");
}

// A message text with its arguments and the string that formatting must give.
struct FormatCase {
    const char* what;
    const char* message;  // the text after "key = "
    std::vector<ftl::Arg> args;
    std::string expected;
};

TEST(FtlBundle, FormatsByTheReferenceRules) {
    // A variable that is the whole message goes in bare; beside any other element each variable is
    // wrapped in the isolation marks. A variable without an argument prints as {$x}, without the
    // inner spaces. If a name is given twice the last value wins, and a value that looks like a
    // placeable is not expanded again.
    const std::vector<FormatCase> cases = {
        {"plain text", "Hello", {}, "Hello"},
        {"plain text ignores arguments", "Hello", {{"x", "1"}}, "Hello"},
        {"a lone variable is not isolated", "{ $x }", {{"x", "v"}}, "v"},
        {"a lone missing variable", "{ $x }", {}, "{$x}"},
        {"isolated value", "a { $x } b", {{"x", "v"}}, "a \u2068v\u2069 b"},
        {"isolated placeholder", "a { $x } b", {}, "a \u2068{$x}\u2069 b"},
        {"variable first",
         "{ $app } Installer",
         {{"app", "Selvane"}},
         "\u2068Selvane\u2069 Installer"},
        {"one of two given", "{ $a }/{ $b }", {{"b", "2"}}, "\u2068{$a}\u2069/\u20682\u2069"},
        {"adjacent variables",
         "{ $a }{ $b }",
         {{"a", "1"}, {"b", "2"}},
         "\u20681\u2069\u20682\u2069"},
        {"repeated variable", "{ $a } and { $a }", {{"a", "x"}}, "\u2068x\u2069 and \u2068x\u2069"},
        {"unused arguments",
         "n = { $n }",
         {{"m", "0"}, {"n", "5"}, {"o", "9"}},
         "n = \u20685\u2069"},
        {"the last of a repeated name",
         "n = { $n }",
         {{"n", "1"}, {"n", "2"}},
         "n = \u20682\u2069"},
        {"values go in as given",
         "v: { $v }",
         {{"v", "{ $w } \u2069 \xF0\x9F\x8C\x8F"}},
         "v: \u2068{ $w } \u2069 \xF0\x9F\x8C\x8F\u2069"},
        {"empty value", "[{ $v }]", {{"v", ""}}, "[\u2068\u2069]"},
        {"names are case-sensitive", "{ $Name }!", {{"name", "x"}}, "\u2068{$Name}\u2069!"},
    };
    for (const FormatCase& c : cases) {
        // The message is placed on one line of a resource, so a row's text must itself meet the
        // strict form, without a space at its end.
        auto r = ftl::parse_resource(std::string("key = ") + c.message + "\n");
        ASSERT_TRUE(r.has_value()) << c.what << ": " << r.error().full_text();
        // A new bundle for each row, because every row uses the same key and a second add would be
        // refused.
        ftl::Bundle bundle("en-US");
        ASSERT_TRUE(bundle.add_resource(std::move(*r)).has_value());
        EXPECT_EQ(bundle.format_pattern(bundle.get_message("key")->value, c.args), c.expected)
            << c.what;
    }
}

}  // namespace
