/*
 * Checks the exact text of a log line, from the bracketed header to the closing newline, and the
 * bookkeeping of open spans that feeds its prefix. The formatter gets a fixed clock and process
 * id, so results can be compared as whole strings. Two kinds of events go through it: records
 * bridged from the program's own log calls, which carry their origin in log.* fields and their
 * column behind a marker in the message, and library events, which carry their origin in the event
 * itself. An empty result means that the event is not to be written.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "utilities/logging/format.h"
#include "utilities/logging/log.h"
#include "utilities/logging/log_sink.h"

namespace vrn_utilities::logging {
namespace {

using namespace std::chrono;
using namespace std::string_literals;

// 2026-11-28T00:07:26.123456789Z
sys_time<nanoseconds> fixed_time() {
    // The nanoseconds go beyond the six digits printed, so tests can tell truncation from
    // rounding.
    return sys_days{year{2026} / November / 28} + hours{0} + minutes{7} + seconds{26} +
           nanoseconds{123456789};
}

// Passes fixed_time as the clock, and 4242 as the process id that appears between the colon and
// the slash of the header.
LogEventFormatter installer_formatter() {
    return LogEventFormatter("installer", "installer", 4242, fixed_time);
}

const std::string kMarker(vrn::log::kColumnMarker);

// A bridged record of the program's own log facade.
std::string own_line(const LogEventFormatter& f, Level level, std::string_view file,
                     std::uint64_t line, const std::string& message,
                     std::span<const SpanData* const> spans = {}) {
    // The event itself has the target "log" and no file or line; the real origin travels in the
    // log.* fields. The header takes file and line from them but still prints "log" as the target.
    const std::array<Field, 5> fields{{
        {"message", std::string_view(message)},
        {"log.target", std::string_view("vrn_installer::workflow")},
        {"log.module_path", std::string_view("vrn_installer::workflow")},
        {"log.file", file},
        {"log.line", line},
    }};
    // The fields hold views of the caller's strings, which is enough because format_event returns
    // a finished string before they go away.
    return f.format_event(Event{level, "log", std::nullopt, std::nullopt, std::nullopt, fields},
                          spans);
}

// Digits after the sixth are cut off, and a whole second still prints six zeros. The last case
// shows why rounding would be wrong: it would carry 23:59:59.999999999 over into the year 2000.
TEST(LogTimestamp, SixFractionDigitsTruncated) {
    EXPECT_EQ(time::format_rfc3339_micros(fixed_time()), "2026-11-28T00:07:26.123456Z");
    EXPECT_EQ(time::format_rfc3339_micros(sys_days{year{2026} / November / 28} + hours{0} +
                                          minutes{7} + seconds{26}),
              "2026-11-28T00:07:26.000000Z");
    EXPECT_EQ(time::format_rfc3339_micros(sys_days{year{1999} / December / 31} + hours{23} +
                                          minutes{59} + seconds{59} + nanoseconds{999999999}),
              "1999-12-31T23:59:59.999999Z");
}

// The text after the marker, "21", moves into the header as the column, and the marker itself does
// not reach the output. The path "src/installer/workflow.cpp" is shortened to its file name.
TEST(LogEventFormatter, OwnWarningCarriesColumnAndDropsMarker) {
    EXPECT_EQ(own_line(installer_formatter(), Level::Warn, "src/installer/workflow.cpp", 412,
                       "Failed to rollback installation: disk full" + kMarker + "21"),
              "[2026-11-28T00:07:26.123456Z WARN workflow.cpp:412:21 log installer:4242/installer] "
              "Failed to rollback installation: disk full\n");
}

// Names are printed in capitals without padding, so INFO and WARN are followed by a single space.
TEST(LogEventFormatter, LevelNames) {
    const std::vector<std::pair<Level, std::string>> cases{
        {Level::Trace, "TRACE"}, {Level::Debug, "DEBUG"}, {Level::Info, "INFO"},
        {Level::Warn, "WARN"},   {Level::Error, "ERROR"},
    };
    for (const auto& [level, name] : cases) {
        EXPECT_EQ(own_line(installer_formatter(), level, "src/a/b.cpp", 7, "m" + kMarker + "3"),
                  "[2026-11-28T00:07:26.123456Z " + name +
                      " b.cpp:7:3 log installer:4242/installer] m\n");
    }
}

// The path has to begin with "src/". One that merely contains it, such as "/home/dev/src/...",
// does not count, and its DEBUG event gives an empty string.
TEST(LogEventFormatter, DebugOnlyFromFilesUnderSrc) {
    const auto f = installer_formatter();
    EXPECT_EQ(own_line(f, Level::Debug, "src/installer/workflow.cpp", 9, "hello" + kMarker + "5"),
              "[2026-11-28T00:07:26.123456Z DEBUG workflow.cpp:9:5 log installer:4242/installer] "
              "hello\n");
    EXPECT_EQ(own_line(f, Level::Debug, "/home/dev/src/installer/workflow.cpp", 9,
                       "hello" + kMarker + "5"),
              "");
    // The rule is about DEBUG only.
    EXPECT_EQ(own_line(f, Level::Trace, "/abs/lib.cpp", 9, "hello" + kMarker + "5"),
              "[2026-11-28T00:07:26.123456Z TRACE /abs/lib.cpp:9:5 log installer:4242/installer] "
              "hello\n");
}

TEST(LogEventFormatter, LibraryEventKeepsItsPathAndHasNoColumn) {
    const auto f = installer_formatter();
    const std::array<Field, 2> fields{{
        {"message", std::string_view("connection closed")},
        {"r#peer", std::string_view("10.0.0.1")},
    }};
    auto at = [&](Level level) {
        return f.format_event(Event{level, "http_protocol::conn", "http_protocol::conn",
                                    "/registry/http_protocol/src/conn.cpp", 88u, fields},
                              {});
    };
    // DEBUG is refused because the path does not begin with "src/", while the more verbose TRACE
    // below passes.
    EXPECT_EQ(at(Level::Debug), "");
    const std::vector<std::pair<Level, std::string>> shown{{Level::Trace, "TRACE"},
                                                           {Level::Info, "INFO"},
                                                           {Level::Warn, "WARN"},
                                                           {Level::Error, "ERROR"}};
    for (const auto& [level, name] : shown) {
        EXPECT_EQ(at(level), "[2026-11-28T00:07:26.123456Z " + name +
                                 " /registry/http_protocol/src/conn.cpp:88 http_protocol::conn "
                                 "installer:4242/installer] connection closed peer=\"10.0.0.1\"\n");
    }
}

// A missing file prints as "unknown" and a missing line as 0. Without a file the src rule cannot
// be met, so DEBUG is dropped here as well.
TEST(LogEventFormatter, EventWithoutFileIsUnknown) {
    const auto f = installer_formatter();
    const std::array<Field, 1> fields{{{"message", std::string_view("x")}}};
    EXPECT_EQ(
        f.format_event(
            Event{Level::Info, "some_target", std::nullopt, std::nullopt, std::nullopt, fields},
            {}),
        "[2026-11-28T00:07:26.123456Z INFO unknown:0 some_target installer:4242/installer] x\n");
    EXPECT_EQ(f.format_event(Event{Level::Debug, "some_target", std::nullopt, std::nullopt,
                                   std::nullopt, fields},
                             {}),
              "");
}

// 4294967295 is the largest value that fits 32 bits and is printed. One more is treated as no line
// at all and prints as 0, while file and column stay.
TEST(LogEventFormatter, LineOf32BitsOrMoreIsAbsent) {
    const auto f = installer_formatter();
    EXPECT_EQ(own_line(f, Level::Info, "src/x/y.cpp", 4294967296ULL, "m" + kMarker + "1"),
              "[2026-11-28T00:07:26.123456Z INFO y.cpp:0:1 log installer:4242/installer] m\n");
    EXPECT_EQ(
        own_line(f, Level::Info, "src/x/y.cpp", 4294967295ULL, "m" + kMarker + "1"),
        "[2026-11-28T00:07:26.123456Z INFO y.cpp:4294967295:1 log installer:4242/installer] m\n");
}

// The message is split at the first marker. The first word after it becomes the column, and the
// remaining words are joined by single spaces and put straight behind the text before the marker.
TEST(LogEventFormatter, MarkerAndColumnVariants) {
    const auto f = installer_formatter();
    const std::string head = "[2026-11-28T00:07:26.123456Z INFO y.cpp:3";
    const std::string tail = " log installer:4242/installer] ";
    struct Case {
        std::string message;
        std::string column_part;
        std::string text;
    };
    // In the second case "17" is the column and "after words  here" loses its double space;
    // nothing is inserted after "before", hence "beforeafter". With only white space behind the
    // marker there is no column part. A second marker is ordinary text. The last case shows that
    // the column is not checked to be a number.
    const std::vector<Case> cases{
        {"plain text, no marker", "", "plain text, no marker"},
        {"before" + kMarker + "17 after words  here", ":17", "beforeafter words here"},
        {"before" + kMarker + "   ", "", "before"},
        {"before" + kMarker, "", "before"},
        {"a" + kMarker + "1 b" + kMarker + "2", ":1", "ab" + kMarker + "2"},
        // Unicode white space separates the words too (no-break, em and ideographic spaces).
        {"m" + kMarker + "\u00a04\u2003x\u3000y\u00a0", ":4", "mx y"},
        {"m" + kMarker + "\u200b5", ":\u200b5", "m"},  // zero-width space is none
    };
    for (const auto& c : cases) {
        EXPECT_EQ(own_line(f, Level::Info, "src/x/y.cpp", 3, c.message),
                  head + c.column_part + tail + c.text + "\n")
            << c.message;
    }
}

TEST(LogEventFormatter, ControlCharactersInMessage) {
    const auto f = installer_formatter();
    const std::string message =
        "a\x1b[31mb\x07\x08\x0c\x7f\tc\nd\xc2\x85\xc2\x9f\xc2\xa0" + kMarker + "2";
    EXPECT_EQ(own_line(f, Level::Info, "src/x/y.cpp", 3, message),
              "[2026-11-28T00:07:26.123456Z INFO y.cpp:3:2 log installer:4242/installer] "
              "a\\x1b[31mb\\x07\\x08\\x0c\\x7f\tc\nd\\u{85}\\u{9f}\xc2\xa0\n");
}

// A missing index leaves the place before the colon empty, and a missing service name prints as
// "user".
TEST(LogEventFormatter, MissingIndexAndServiceName) {
    const LogEventFormatter f(std::nullopt, std::nullopt, 17, fixed_time);
    EXPECT_EQ(own_line(f, Level::Error, "src/x/y.cpp", 3, "m" + kMarker + "9"),
              "[2026-11-28T00:07:26.123456Z ERROR y.cpp:3:9 log :17/user] m\n");
}

// Spans are printed in the order given, each closed by a colon and a space. Fields appear in
// braces, and a span without fields, like "file", gets no braces. The target of a span is not
// printed.
TEST(LogEventFormatter, SpansOutermostFirst) {
    const SpanData outer{Level::Info, "vrn_utilities::logging", "setup_logger",
                         "subprocess_index=\"installer\" service_name=\"installer\""};
    const SpanData inner{Level::Info, "vrn_installer::workflow", "file", ""};
    const std::array<const SpanData*, 2> spans{&outer, &inner};
    EXPECT_EQ(
        own_line(installer_formatter(), Level::Warn, "src/x/y.cpp", 3, "m" + kMarker + "9", spans),
        "[2026-11-28T00:07:26.123456Z WARN y.cpp:3:9 log installer:4242/installer] "
        "setup_logger{subprocess_index=\"installer\" service_name=\"installer\"}: file: m\n");
}

// Spans record only while a sink is installed; this one takes nothing.
struct IgnoringSink final : vrn::log::Sink {
    bool enabled(Level, std::string_view) const noexcept override { return false; }
    void write_own(Level, std::string_view, std::string_view, std::uint32_t, std::uint32_t,
                   std::string) noexcept override {}
};

// Copies the names out, so a list taken earlier does not change when spans end later.
std::vector<std::string> open_span_names() {
    std::vector<std::string> names;
    for (const SpanData* span : current_span_scope()) names.push_back(span->name);
    return names;
}

// Spans normally end in reverse order of creation, but nothing forces that. The scope must remove
// the span that ended, not the innermost one: ending "outer" first has to leave "middle" and
// "inner" in order.
TEST(SpanScope, SpanEndingBeforeAnInnerOneLeavesTheScope) {
    // Static because install_sink is given its address and nothing here takes the sink out again;
    // a local object would leave a dangling pointer for later tests. The check below keeps a sink
    // that is already installed.
    static IgnoringSink sink;
    if (vrn::log::installed_sink() == nullptr) {
        ASSERT_TRUE(vrn::log::install_sink(&sink));
    }
    // Held in an optional so that reset() can end it while the two inner spans are still alive.
    std::optional<Span> outer;
    outer.emplace(Level::Info, "vrn_installer::workflow", "outer", std::initializer_list<Field>{});
    {
        const Span middle(Level::Info, "vrn_installer::workflow", "middle", {});
        const Span inner(Level::Info, "vrn_installer::workflow", "inner",
                         {{"n", std::uint64_t{1}}});
        EXPECT_EQ(open_span_names(), (std::vector<std::string>{"outer", "middle", "inner"}));
        outer.reset();
        EXPECT_EQ(open_span_names(), (std::vector<std::string>{"middle", "inner"}));
    }
    EXPECT_TRUE(open_span_names().empty());
}

// Fields keep their order, and the message is written bare, without name or quotes, wherever it
// stands. Fields named log.* are left out. Other strings are quoted, with backslash, newline and
// quote escaped; numbers and booleans are not quoted.
TEST(RenderFields, OrderQuotingAndHiddenLogFields) {
    const std::array<Field, 6> fields{{
        {"count", std::uint64_t{3}},
        {"message", std::string_view("hi \"there\"")},
        {"log.file", std::string_view("src/a.cpp")},
        {"delta", std::int64_t{-2}},
        {"ok", true},
        {"path", std::string_view("C:\\x\n\"y\"")},
    }};
    EXPECT_EQ(render_fields(fields),
              "count=3 hi \"there\" delta=-2 ok=true path=\"C:\\\\x\\n\\\"y\\\"\"");
}

}  // namespace
}  // namespace vrn_utilities::logging
