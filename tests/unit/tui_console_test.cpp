// The console primitives of the text mode on string streams: line input and its refusals,
// the header, the three questions, unattended silence, write failures, and the text helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "installer/tui/tui_internal.h"

namespace {

namespace tui = vrn_installer::tui;
namespace fs = std::filesystem;

const std::string kFsi = "\u2068";
const std::string kPdi = "\u2069";
// Wraps a value in U+2068 and U+2069, the Unicode marks that isolate its writing direction from
// the text around it. The expected outputs below show which values the prompts wrap and which they
// print plain.
std::string isolated(const std::string& v) { return kFsi + v + kPdi; }

// A TuiInstaller reading `input` and writing into `out`, with an engine that must not be used.
struct Console {
    // `room` limits how much the sink accepts before a write fails; without it the sink takes
    // everything. The output string is shared with the sink, so a test can read it while the
    // installer still exists.
    explicit Console(std::string input, bool unattended = false,
                     std::optional<std::size_t> room = std::nullopt) {
        auto in = std::make_unique<tui::StringSource>(std::move(input));
        // The raw pointer is taken before the source moves into the installer. It stays valid only
        // as long as `tui` owns the source, and serves to count the reads.
        source = in.get();
        tui = std::make_unique<tui::TuiInstaller>(
            tui::InstallConfig::make("/opt/selvane", "/data"), std::move(in),
            std::make_unique<tui::StringSink>(out, room), unattended, tui::Engine{});
    }
    std::shared_ptr<std::string> out = std::make_shared<std::string>();
    tui::StringSource* source = nullptr;
    std::unique_ptr<tui::TuiInstaller> tui;
};

std::string rule() {
    std::string r;
    for (int i = 0; i < 60; ++i) r += "\u2500";
    return r;
}

TEST(TuiConsole, HeaderIsFiveFlushedLines) {
    Console c("");
    ASSERT_TRUE(c.tui->print_header("License"));
    EXPECT_EQ(*c.out, "\n" + rule() + "\n  License\n" + rule() + "\n\n");
    // print_inline adds no line feed, so the print_blank after it only ends that line instead of
    // leaving an empty one.
    ASSERT_TRUE(c.tui->print_inline("no line feed"));
    ASSERT_TRUE(c.tui->print_blank());
    ASSERT_TRUE(c.tui->print("x"));
    EXPECT_TRUE(c.out->ends_with("no line feed\nx\n"));
}

TEST(TuiConsole, ReadLineTrimsAndEndOfInputIsFinal) {
    // The limit counts the text without its line feed: a line of exactly this length is still
    // accepted, and one byte more is refused in the next test.
    const std::string long_line(tui::kMaxInputLineBytes, 'a');
    const struct {
        std::string input;
        std::vector<std::string> lines;  // what successive reads give
        std::size_t reads;               // how often the source was asked
    } cases[] = {
        {"", {"", "", ""}, 1},
        {"  yes  \r\n", {"yes", ""}, 2},
        {"\t\v\f x \u00a0\u3000\u2028\n", {"x"}, 1},
        {"abc", {"abc", "", ""}, 1},
        {"a\nb\n", {"a", "b", "", ""}, 3},
        {"\r\n\n", {"", "", ""}, 3},
        {"in ner\n", {"in ner"}, 1},
        {long_line + "\n", {long_line, ""}, 2},
    };
    // Once the source has reported its end, further reads give empty lines without asking it
    // again. "abc" has no line feed, so its first read already meets the end and three reads cost
    // one request. For "a\nb\n" the third read finds the end and the fourth asks nothing, which
    // makes three. Trimming also takes Unicode spaces such as U+3000, but leaves blanks inside the
    // text.
    for (const auto& c : cases) {
        Console con(c.input);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            auto line = con.tui->read_line();
            ASSERT_TRUE(line.has_value()) << line.error().full_text();
            EXPECT_EQ(*line, c.lines[i])
                << "read " << i << " of " << testing::PrintToString(c.input);
        }
        EXPECT_EQ(con.source->reads(), c.reads) << testing::PrintToString(c.input);
    }
}

// Broken UTF-8, a NUL and an overlong line are errors, not empty answers, so a caller can't
// mistake them for the default. The overlong line is refused with or without a line feed at its
// end. The NUL case passes its length because the string would otherwise stop at the NUL.
TEST(TuiConsole, ReadLineRefusesWhatCannotBeAnAnswer) {
    const struct {
        std::string input;
        const char* error;
    } cases[] = {
        {"\xff\n", "Failed to read input: stream did not contain valid UTF-8"},
        {"ok \xc3\n", "Failed to read input: stream did not contain valid UTF-8"},
        {std::string("a\0b\n", 4), "Failed to read input: input line contains a NUL character"},
        {std::string(tui::kMaxInputLineBytes + 1, 'a'),
         "Failed to read input: input line is longer than 65536 bytes"},
        {std::string(tui::kMaxInputLineBytes + 1, 'a') + "\n",
         "Failed to read input: input line is longer than 65536 bytes"},
    };
    for (const auto& c : cases) {
        Console con(c.input);
        auto line = con.tui->read_line();
        ASSERT_FALSE(line.has_value()) << testing::PrintToString(c.input);
        EXPECT_EQ(line.error().full_text(), c.error);
    }
    // A refusal also ends a question.
    Console con("\xff\n");
    // The default is yes, yet the refusal comes back as an error and isn't taken as consent.
    // own_message gives only the outermost text, without the cause that full_text appends.
    auto answer = con.tui->prompt_yes_no("Go", true);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().own_message(), "Failed to read input");
}

// An empty line or the end of input takes the default, which the capital letter in the brackets
// shows. Other texts are refused and the question is asked again: "ye" without a line feed is
// refused once, then the end of input gives the default, so the loop can't run forever.
TEST(TuiConsole, YesNoAnswers) {
    const std::string invalid = "Please enter 'y' or 'n'.\n";
    const struct {
        std::string input;
        bool default_value;
        bool answer;
        std::string output;
    } cases[] = {
        {"", true, true, "Go [Y/n]: "},
        {"", false, false, "Go [y/N]: "},
        {"\n", false, false, "Go [y/N]: "},
        {"y\n", false, true, "Go [y/N]: "},
        {"Y\n", false, true, "Go [y/N]: "},
        {"YES\n", false, true, "Go [y/N]: "},
        {"  yes  \n", false, true, "Go [y/N]: "},
        {"Yes\r\n", false, true, "Go [y/N]: "},
        {"n\n", true, false, "Go [Y/n]: "},
        {"No\n", true, false, "Go [Y/n]: "},
        {"ye\nyep\n1\ny\n", false, true,
         "Go [y/N]: " + invalid + "Go [y/N]: " + invalid + "Go [y/N]: " + invalid + "Go [y/N]: "},
        {"ye", true, true, "Go [Y/n]: " + invalid + "Go [Y/n]: "},
    };
    for (const auto& c : cases) {
        Console con(c.input);
        auto answer = con.tui->prompt_yes_no("Go", c.default_value);
        ASSERT_TRUE(answer.has_value()) << answer.error().full_text();
        EXPECT_EQ(*answer, c.answer) << testing::PrintToString(c.input);
        EXPECT_EQ(*con.out, c.output) << testing::PrintToString(c.input);
    }
}

// The user types numbers from 1, while the result and the default are indexes from 0: "+2" gives
// 1, and the default 3 is shown as 4 with a star. Each refusal prints the whole list again. The
// long case has six refused lines before its empty line takes the default, and a number too large
// for 64 bits is refused like any other out of range.
TEST(TuiConsole, NumberedChoice) {
    const std::vector<std::string> options = {"one", "two", "three", "four"};
    const std::string list = "Pick:\n    1: one\n    2: two\n    3: three\n  * 4: four\n";
    const std::string prompt =
        "Enter choice [1-" + isolated("4") + ", default=" + isolated("4") + "]: ";
    const std::string range = "Please enter a number between 1 and " + isolated("4") + ".\n";
    const struct {
        std::string input;
        std::size_t answer;
        std::string output;
    } cases[] = {
        {"", 3, list + prompt},
        {"+2\n", 1, list + prompt},
        {"1\n", 0, list + prompt},
        {" 4 \n", 3, list + prompt},
        {"0\n5\n-1\n2.0\ntwo\n+\n\n", 3,
         list + prompt + range + list + prompt + range + list + prompt + range + list + prompt +
             range + list + prompt + range + list + prompt + range + list + prompt},
        {"99999999999999999999999\n3\n", 2, list + prompt + range + list + prompt},
    };
    for (const auto& c : cases) {
        Console con(c.input);
        auto answer = con.tui->prompt_choice("Pick:", options, 3);
        ASSERT_TRUE(answer.has_value()) << answer.error().full_text();
        EXPECT_EQ(*answer, c.answer) << testing::PrintToString(c.input);
        EXPECT_EQ(*con.out, c.output) << testing::PrintToString(c.input);
    }
}

class TuiPath : public testing::Test {
  protected:
    // Relative answers are resolved against the current folder, so the test moves into a private
    // one where "exists" is present and "nope" is not. Removing it first clears what an earlier
    // run with the same process id may have left.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vrn-tui-path-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "exists");
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Goes back before deleting, so the process isn't left in a folder that no longer exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    fs::path old_;
};

// A bare name such as "apps" has the current folder as its parent and gives no warning. A missing
// parent is shown as typed, while the answer returned is absolute. Declining to create it leads
// back to the folder question, where an empty line takes the default again. The root "/" is kept
// although trailing separators are dropped, and "C:\" is an ordinary relative name here.
TEST_F(TuiPath, AnswersAreCheckedByTheirParentAndMadeAbsolute) {
    const std::string ask = "Folder: [/opt/selvane]: ";
    const std::string missing =
        "Warning: Parent directory '" + isolated("nope") + "' does not exist.\n";
    const std::string create = "Create it during installation? [Y/n]: ";
    const struct {
        std::string input;
        fs::path answer;
        std::string output;
    } cases[] = {
        {"", "/opt/selvane", ask},
        {"apps\n", dir_ / "apps", ask},
        {"C:\\\n", dir_ / "C:\\", ask},
        {"exists/app\n", dir_ / "exists/app", ask},
        {(dir_ / "exists" / "app").string() + "\n", dir_ / "exists" / "app", ask},
        {"/\n", "/", ask},
        {"nope/app\n\n", dir_ / "nope/app", ask + missing + create},
        {"nope/app\ny\n", dir_ / "nope/app", ask + missing + create},
        {"nope/app\nn\n\n", "/opt/selvane", ask + missing + create + ask},
        {"nope/app\nn\nexists/b\n", dir_ / "exists/b", ask + missing + create + ask},
        // Trailing separators name the same folder: they are dropped before the parent check.
        {"apps/\n", dir_ / "apps", ask},
        {"exists/app/\n", dir_ / "exists/app", ask},
        {(dir_ / "exists" / "app").string() + "//\n", dir_ / "exists" / "app", ask},
        {"nope/app/\ny\n", dir_ / "nope/app", ask + missing + create},
    };
    for (const auto& c : cases) {
        Console con(c.input);
        auto answer = con.tui->prompt_path("Folder:", "/opt/selvane");
        ASSERT_TRUE(answer.has_value()) << answer.error().full_text();
        EXPECT_EQ(*answer, c.answer) << testing::PrintToString(c.input);
        EXPECT_EQ(*con.out, c.output) << testing::PrintToString(c.input);
    }
    EXPECT_FALSE(fs::exists(dir_ / "nope"));  // nothing is created
}

TEST(TuiConsole, UnattendedPromptsPrintAndReadNothing) {
    // The input holds answers that differ from the defaults, such as "n" for a question whose
    // default is yes, so a prompt that did read it would show in the results.
    Console con("n\n1\n/elsewhere\n", true);
    const std::vector<std::string> options = {"a", "b"};
    EXPECT_EQ(con.tui->prompt_yes_no("Go", true).value(), true);
    EXPECT_EQ(con.tui->prompt_yes_no("Go", false).value(), false);
    EXPECT_EQ(con.tui->prompt_choice("Pick", options, 1).value(), 1u);
    EXPECT_EQ(con.tui->prompt_path("Folder", "/opt/x").value(), fs::path("/opt/x"));
    EXPECT_EQ(*con.out, "");
    EXPECT_EQ(con.source->reads(), 0u);
}

TEST(TuiConsole, AFailedWriteIsReturnedAsItIs) {
    Console con("y\n", false, 5);
    ASSERT_TRUE(con.tui->print("abcd"));
    auto st = con.tui->print("e");  // the text fits, its line feed does not
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().full_text(), "No space left on device (os error 28)");
    // The question fails on its own write, with the same plain error and no added context. The "y"
    // waiting in the input must not count as an answer to a question the user could not see.
    auto answer = con.tui->prompt_yes_no("Go", false);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().full_text(), "No space left on device (os error 28)");
    EXPECT_EQ(con.source->reads(), 0u);  // the question was never shown, so nothing is read
}

TEST(TuiText, ControlCharactersOfOutsideTextsAreShownEscaped) {
    // Line feeds and tabs are escaped too, so a text from outside can't start a line of its own.
    // The C1 controls, such as U+009B, are covered as well, while U+00A0 just after that range
    // passes unchanged. A byte that isn't valid UTF-8 becomes U+FFFD.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain é 日本", "plain é 日本"},
        {"a\x1b[2Jb", "a\\u{1b}[2Jb"},
        {"\r\n\t", "\\u{d}\\u{a}\\u{9}"},
        {std::string("\0", 1), "\\u{0}"},
        {"\x7f", "\\u{7f}"},
        {"\u0085\u009b", "\\u{85}\\u{9b}"},
        {"\u00a0", "\u00a0"},
        {"\xff", "\ufffd"},
    };
    for (const auto& c : cases) EXPECT_EQ(tui::terminal_safe(c.in), c.out) << c.in;
    EXPECT_EQ(tui::terminal_safe_path(fs::path("/a\nb")), "/a\\u{a}b");
}

TEST(TuiText, NumbersLabelsAndLines) {
    // One leading plus and leading zeros are accepted. The largest 64-bit value,
    // 18446744073709551615, still parses, and one more gives no value instead of wrapping to 0.
    // Spaces are refused here; " 4 " works as a choice only because read_line trims it first.
    const struct {
        const char* in;
        std::optional<std::uint64_t> value;
    } numbers[] = {
        {"0", 0},   {"+2", 2},   {"007", 7},  {"18446744073709551615", ~std::uint64_t{0}},
        {"", {}},   {"+", {}},   {"++1", {}}, {"18446744073709551616", {}},
        {"-1", {}}, {"2.0", {}}, {" 1", {}},  {"two", {}},
    };
    for (const auto& n : numbers) EXPECT_EQ(tui::parse_unsigned(n.in), n.value) << n.in;

    EXPECT_EQ(tui::without_trailing_colons("Installation directory::"), "Installation directory");
    EXPECT_EQ(tui::before_first_colon("Start Menu shortcut: {$value}"), "Start Menu shortcut");
    // "İ" becomes two code points, "i" and the combining dot U+0307, so the lower-case text can
    // have more characters than the input.
    EXPECT_EQ(tui::to_lower("YES \u0130 ÄÖ"), "yes i\u0307 äö");

    using Lines = std::vector<std::string_view>;
    // Both "\r\n" and "\n" end a line, but a "\r" alone stays part of the text. A final line feed
    // opens no further empty line, and an empty text has no lines at all, not one empty line.
    EXPECT_EQ(tui::split_lines("a\r\nb\n\nc"), (Lines{"a", "b", "", "c"}));
    EXPECT_EQ(tui::split_lines("a\n"), (Lines{"a"}));
    EXPECT_EQ(tui::split_lines("a\r"), (Lines{"a\r"}));
    EXPECT_EQ(tui::split_lines(""), Lines{});
}

}  // namespace
