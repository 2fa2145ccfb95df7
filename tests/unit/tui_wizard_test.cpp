// The installation dialogue on string streams with a stand-in engine: the first question,
// the licence pager, the options (language and theme defaults), the components screen
// (numbering, toggles, presets, sizes) and the roads into the run.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "installer/tui/tui_internal.h"
#include "platform/thread/thread_stack.h"
#include "utilities/strings/strings.h"

namespace {

namespace tui = vrn_installer::tui;
namespace feature = vrn_installer::feature;
using events = vrn_installer::download::DownloadEvent;
using feature::Feature;

// Values put into a message are wrapped in the Unicode marks U+2068 and U+2069, which keep a
// right-to-left value from reordering the text around it. They take no width on screen, but a
// search for the text without them would find nothing.
const std::string kFsi = "\u2068";
const std::string kPdi = "\u2069";
std::string isolated(const std::string& v) { return kFsi + v + kPdi; }

// Core (required, 10 B) with the children CLI (5 B) and Docs (3 B), then Extra (7 B):
// numbered 1 to 4.
std::vector<Feature> sample_tree() {
    Feature core = Feature::make("core", "Core", 10);
    // Set while core is still a local object, because the next statement moves it into the list
    // together with its two children.
    core.required = true;
    std::vector<Feature> roots;
    roots.push_back(std::move(core)
                        .with_child(Feature::make("cli", "CLI", 5))
                        .with_child(Feature::make("docs", "Docs", 3)));
    roots.push_back(Feature::make("extra", "Extra", 7));
    return roots;
}

// What the stand-in engine saw.
struct Seen {
    std::vector<std::string> load_languages;
    std::vector<tui::InstallConfig> runs;
    std::vector<tui::InstallConfig> launches;
};

// Holds the inputs of one dialogue and builds an engine that records its calls. The engine's
// closures keep the address of this object, so it must stay where it was built for as long as the
// engine is in use. In return a test may change tree, license or load_error after construction,
// since the closures read them when they are called.
struct Wizard {
    explicit Wizard(std::string input, bool unattended = false) {
        // Must come before the closures below, which copy this pointer.
        seen = std::make_shared<Seen>();
        engine.load_release =
            [s = seen, this](
                std::string_view language) -> vrn::Result<vrn_installer::workflow::LoadedRelease> {
            // Recorded before the failure check, so a load that fails still leaves its language in
            // the list.
            s->load_languages.emplace_back(language);
            if (load_error) return vrn::fail(*load_error);
            return vrn_installer::workflow::LoadedRelease{{}, tree};
        };
        engine.run_installation =
            [s = seen](const tui::InstallConfig& config, const tui::ReleaseManifest&,
                       const tui::ProgressCallback& progress,
                       const tui::CancelFlag&) -> vrn::Result<tui::InstallationRecord> {
            s->runs.push_back(config);
            // Both events are sent from within the call, before the record is returned, so the
            // progress display sees a full run from start to end.
            progress(events::Started{0});
            progress(events::Completed{0});
            return tui::InstallationRecord{};
        };
        engine.launch = [s = seen](const tui::InstallConfig& config) -> vrn::Status {
            s->launches.push_back(config);
            return vrn::ok();
        };
        engine.license_text = [this] { return license; };
        input_text = std::move(input);
        // The parameter hides the field of the same name, so the field needs the explicit this.
        this->unattended = unattended;
    }

    // Runs the dialogue on the scripted input. The installer is local to this call: what tests
    // look at afterwards lives in out, seen and final_config.
    vrn::Result<tui::WizardEnd> run() {
        tui::TuiInstaller t(config, std::make_unique<tui::StringSource>(input_text),
                            std::make_unique<tui::StringSink>(out), unattended, engine);
        auto result = t.run();
        // Taken whether the run succeeded or failed, because the installer and its config are gone
        // once this returns.
        final_config = t.config;
        return result;
    }

    // These two paths come back as the bracketed defaults of the directory questions.
    tui::InstallConfig config = tui::InstallConfig::make("/opt/selvane", "/data");
    std::vector<Feature> tree = sample_tree();
    std::string license = "line 1\nline 2\n";
    // Empty means that loading succeeds and hands out tree.
    std::optional<vrn::Error> load_error;
    std::string input_text;
    bool unattended = false;
    tui::Engine engine;
    std::shared_ptr<Seen> seen;
    // Shared with the sink, which the installer owns, so the text can still be read when the
    // installer is gone.
    std::shared_ptr<std::string> out = std::make_shared<std::string>();
    tui::InstallConfig final_config;
};

// The customised road, then the seven answers of the options screen, all defaults.
const std::string kDefaults = "\n" + std::string(7, '\n');

// The selection marks of every component list shown, one string per list ("x x " ...). A
// list's first line follows the inline prompt before it.
std::vector<std::string> list_marks(const std::string& out) {
    std::vector<std::string> lists;
    // Group 2 is the mark. The alternative ": " accepts a list line glued to a prompt, as in
    // "Enter component number to toggle:  1. [x] Core". Menu lines such as "  1. Toggle" have no
    // brackets and do not match.
    static const std::regex line(R"((^|: ) *\d+\. \[(x| )\] .*$)");
    std::string current;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string l = out.substr(start, end - start);
        std::smatch m;
        if (std::regex_search(l, m, line)) {
            // One character per component in list order, so "xx x" in the sample tree means that
            // Docs, number 3, is off.
            current += m[2].str();
        } else if (!current.empty()) {
            // The first line that is no component closes the list; on the components screen that
            // is the blank line before the size sum.
            lists.push_back(current);
            current.clear();
        }
        // When the last line had no line break, end is the text's size, so start passes it and the
        // loop stops.
        start = end + 1;
    }
    return lists;
}

// Returns each size sum from "Selected: " to the end of its line, in the order shown, so the index
// tells which drawing of the screen it belongs to.
std::vector<std::string> size_lines(const std::string& out) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while ((at = out.find("Selected: ", at)) != std::string::npos) {
        // Without a further line break find gives npos, and substr then stops at the end of the
        // text.
        found.push_back(out.substr(at, out.find('\n', at) - at));
        // Steps past this match, or the next search would find it again.
        ++at;
    }
    return found;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

std::string selected_line(const std::string& selected, const std::string& total) {
    return "Selected: " + isolated(selected) + " (of " + isolated(total) + " total)";
}

TEST(TuiWizard, ComponentListNumbersIndentsAndMarks) {
    // The input ends after the options. The components menu then takes its default, 4 (Continue),
    // and the installation goes ahead.
    Wizard w(kDefaults);
    ASSERT_TRUE(w.run());
    // One unbroken text fixes the order and spacing of the whole screen. Numbers follow the tree
    // with each parent before its children, children are indented by two columns, and the sum is
    // 10 + 5 + 3 + 7 = 25 B.
    const std::string list =
        "Choose which components to install:\n\n"
        " 1. [x] Core (10 B) (required)\n"
        "   2. [x] CLI (5 B)\n"
        "   3. [x] Docs (3 B)\n"
        " 4. [x] Extra (7 B)\n"
        "\n" +
        selected_line("25 B", "25 B") +
        "\n\n"
        "Note: These file sizes reflect the storage needed by the application itself. Your own "
        "documents will occupy additional space; if you're unsure what you'll need, we "
        "recommend having at least 20 GB free.\n\n"
        "Options:\n"
        "  1. Toggle\n"
        "  2. Complete - Select all optional components for a full installation\n"
        "  3. Minimal - Select only required components for a minimal installation\n"
        "  4. Continue\n"
        "\n"
        "What would you like to do?\n"
        "    1: Toggle\n"
        "    2: Complete\n"
        "    3: Minimal\n"
        "  * 4: Continue\n"
        "Enter choice [1-" +
        isolated("4") + ", default=" + isolated("4") + "]: \n";
    EXPECT_NE(w.out->find(list), std::string::npos) << *w.out;
    ASSERT_EQ(w.seen->runs.size(), 1u);
    EXPECT_EQ(w.seen->runs[0].selected_features,
              (std::set<std::string>{"cli", "core", "docs", "extra"}));
}

TEST(TuiWizard, TogglesAndPresetsChangeOnlyWhatTheyMay) {
    // Toggle 3 (Docs off), toggle 1 (required: nothing), toggle abc (invalid), toggle 9 (no
    // such number), Minimal, Complete, toggle 2 (CLI off), Continue.
    Wizard w(kDefaults + "1\n3\n1\n1\n1\nabc\n1\n9\n3\n2\n1\n2\n4\n");
    ASSERT_TRUE(w.run());
    // Eight lists: the first drawing and one after each of the seven actions before Continue. The
    // required component, "abc" and 9 each redraw the screen with "xx x" unchanged.
    EXPECT_EQ(list_marks(*w.out), (std::vector<std::string>{"xxxx", "xx x", "xx x", "xx x", "xx x",
                                                            "x   ", "xxxx", "x xx"}));
    // The toggles were answered with 3, 1, abc, 9 and 2.
    EXPECT_EQ(count(*w.out, "Enter component number to toggle: "), 5u);
    // Only "abc" earns the message; 9 is a number without a component and is passed over silently,
    // as is the required 1.
    EXPECT_EQ(count(*w.out, "Invalid number.\n"), 1u);
    // Index 1 is the screen after Docs went off: 25 - 3 = 22 B. Index 5 is the one after Minimal,
    // where Core's 10 B remain.
    EXPECT_EQ(size_lines(*w.out)[1], selected_line("22 B", "25 B"));
    EXPECT_EQ(size_lines(*w.out)[5], selected_line("10 B", "25 B"));
    ASSERT_EQ(w.seen->runs.size(), 1u);
    EXPECT_EQ(w.seen->runs[0].selected_features, (std::set<std::string>{"core", "docs", "extra"}));
}

TEST(TuiWizard, SizeSumsStopAtTheLargestValue) {
    Wizard w(kDefaults);
    // The largest 64-bit value: adding B's single byte would wrap the total round to 0 if the sum
    // did not stop.
    const std::uint64_t max = ~std::uint64_t{0};
    w.tree = {Feature::make("a", "A", max), Feature::make("b", "B", 1)};
    // With B off the selected sum is exactly max, while the total would be max + 1 and has to stop
    // at max, so both figures print alike.
    w.tree[1].selected = false;
    ASSERT_TRUE(w.run());
    const std::string big = vrn_utilities::strings::format_bytes_both(max);
    EXPECT_EQ(size_lines(*w.out), (std::vector<std::string>{selected_line(big, big)}));
}

TEST(TuiWizard, TheLongestChainIsShownAndToggledOnASmallThreadStack) {
    // c1 <- c2 <- ... <- c99999, each requiring the one before: the largest tree the loader
    // takes, as deep as it can be. Shown, toggled at its deepest node, collected and freed on
    // a thread with a 1 MiB stack. Indentation stops growing at 64 levels.
    constexpr std::size_t kChain = feature::kMaxFeatureTreeNodes - 1;
    // In a chain the list number equals the position, so this node's number, typed below to toggle
    // it, is kChain as well.
    const std::string deepest = "c" + std::to_string(kChain);
    // The wizard and the chain are created and destroyed inside the closure, so building, drawing
    // and freeing all run on the 1 MiB stack. One stack frame per level would not fit at this
    // depth.
    const vrn::Status ran = vrn::platform::run_on_thread_with_stack(1 << 20, [&] {
        Wizard w(kDefaults + "1\n" + std::to_string(kChain) + "\n4\n");
        Feature chain = Feature::make(deepest, deepest, 1);
        // Built from the inside out: the deepest node is wrapped by its parent, then by the
        // parent's parent, down to c1. Each step moves the finished part instead of copying it.
        // The index is unsigned, and the loop ends when it reaches 0.
        for (std::size_t i = kChain - 1; i >= 1; --i) {
            const std::string id = "c" + std::to_string(i);
            chain = Feature::make(id, id, 1).with_child(std::move(chain));
        }
        w.tree.clear();
        // Moved in with push_back, because assigning a braced list would copy the whole chain.
        w.tree.push_back(std::move(chain));
        ASSERT_TRUE(w.run());
        const std::string one = " (" + vrn_utilities::strings::format_bytes_both(1) + ")\n";
        EXPECT_NE(w.out->find("\n 1. [x] c1" + one), std::string::npos);
        // c64 lies 63 levels below the root, 63 x 2 = 126 spaces; c65 gets 128, and the deepest
        // node gets 128 too. The leading line break makes the number of spaces exact.
        EXPECT_NE(w.out->find("\n" + std::string(126, ' ') + "64. [x] c64" + one),
                  std::string::npos);
        EXPECT_NE(w.out->find("\n" + std::string(128, ' ') + "65. [x] c65" + one),
                  std::string::npos);
        EXPECT_NE(w.out->find("\n" + std::string(128, ' ') + std::to_string(kChain) + ". [x] " +
                              deepest + one),
                  std::string::npos);
        // The same line without its mark comes from the second drawing, after the toggle.
        EXPECT_NE(w.out->find("\n" + std::string(128, ' ') + std::to_string(kChain) + ". [ ] " +
                              deepest + one),
                  std::string::npos);
        ASSERT_EQ(w.seen->runs.size(), 1u);
        const std::set<std::string>& ids = w.seen->runs[0].selected_features;
        // Switching off the last node takes away that one id; its parent, checked below, stays
        // selected.
        EXPECT_EQ(ids.size(), kChain - 1);
        EXPECT_FALSE(ids.contains(deepest));
        EXPECT_TRUE(ids.contains("c" + std::to_string(kChain - 1)));
    });
    // The assertions inside the closure leave just the closure, so the thread's own status is
    // checked here.
    ASSERT_TRUE(ran) << ran.error().full_text();
}

TEST(TuiWizard, LicencePagerShowsPagesOf22Lines) {
    std::string license;
    std::string shown;
    for (int i = 1; i <= 44; ++i) {
        // The licence has CRLF line ends, while the expected text below has plain line breaks: the
        // pager must drop the carriage return.
        license += "line " + std::to_string(i) + "\r\n";
        shown += "line " + std::to_string(i) + "\n";
        if (i % 22 == 0) shown += "-- More -- (Enter to continue, q to close):";
    }
    std::string page1;
    for (int i = 1; i <= 22; ++i) page1 += "line " + std::to_string(i) + "\n";
    page1 += "-- More -- (Enter to continue, q to close):";

    const std::string question =
        "Use quick install with default settings? [y/N] (or 'l' to read the full license "
        "text): ";
    std::string rule;
    // The character takes three bytes in UTF-8, so the string constructor that repeats a single
    // char cannot build this rule.
    for (int i = 0; i < 60; ++i) rule += "\u2500";
    const std::string header = "\n" + rule + "\n  License\n" + rule + "\n\n";
    const std::string back = "\nPress Enter to return...\n";
    const struct {
        std::string input;
        std::string pager;
    } cases[] = {
        {"l\n\nanything\n\n", header + shown + back},  // to the end (44 is 2 x 22)
        {"l\nq\n\n", header + page1 + back},
        {"LICENSE\nQ\n\n", header + page1 + back},
    };
    // Leaving the pager must bring back the same question, which the first line break of kDefaults
    // then answers.
    for (const auto& c : cases) {
        Wizard w(c.input + kDefaults);
        w.license = license;
        ASSERT_TRUE(w.run());
        EXPECT_NE(w.out->find(question + c.pager + question), std::string::npos)
            << testing::PrintToString(c.input) << "\n"
            << *w.out;
    }
}

TEST(TuiWizard, FirstQuestionRoads) {
    const std::string invalid = "Please enter 'y' or 'n', or 'l' for license.\n";
    // Neither "quick" nor "lic" is taken as a short form; each brings the hint and the question
    // again, until "Yes" is accepted in mixed case.
    Wizard quick("quick\nlic\nYes\n");
    auto end = quick.run();
    ASSERT_TRUE(end.has_value()) << end.error().full_text();
    EXPECT_EQ(*end, tui::WizardEnd::QuickInstalled);
    EXPECT_EQ(count(*quick.out, invalid), 2u);
    EXPECT_EQ(quick.out->find("Installation Options"), std::string::npos);
    EXPECT_EQ(quick.out->find("has now been successfully installed"), std::string::npos);
    // The quick road keeps every default and installs the tree's default selection in en-us.
    ASSERT_EQ(quick.seen->runs.size(), 1u);
    EXPECT_EQ(quick.seen->runs[0].selected_features,
              (std::set<std::string>{"cli", "core", "docs", "extra"}));
    EXPECT_TRUE(quick.seen->runs[0].add_to_path);
    EXPECT_EQ(quick.seen->load_languages, (std::vector<std::string>{"en-us"}));
    EXPECT_EQ(quick.seen->launches.size(), 1u);  // the launch question's default
    // The entry reports the quick road's end as plain success.
    tui::TuiInstaller entry(quick.config, std::make_unique<tui::StringSource>("y\nn\n"),
                            std::make_unique<tui::StringSink>(quick.out), false, quick.engine);
    EXPECT_TRUE(tui::run_installer_with(entry));

    // An empty input counts as the default answer, no. In all three cases the later questions find
    // no input and take their defaults too.
    for (const char* answer : {"", "n\n", "NO\n"}) {
        Wizard custom(answer);
        auto e = custom.run();
        ASSERT_TRUE(e.has_value()) << e.error().full_text();
        EXPECT_EQ(*e, tui::WizardEnd::Installed);
        EXPECT_NE(custom.out->find("Installation Options"), std::string::npos) << answer;
    }
}

TEST(TuiWizard, LanguageAndThemeDefaultsAndAnswers) {
    const struct {
        std::string configured;
        std::string input;  // language then theme
        std::string marked;
        std::string language;
        vrn_installer::record::ThemePreference theme;
    } cases[] = {
        {"PT-BR", "\n\n", "  * 17: Português (Brasil)\n", "pt-br",
         vrn_installer::record::ThemePreference::Auto},
        {"xx", "22\n3\n", "  * 1: English (US)\n", "zh-cn",
         vrn_installer::record::ThemePreference::Dark},
        {"en-GB", "18\n2\n", "  * 2: English (UK)\n", "ru",
         vrn_installer::record::ThemePreference::Light},
    };
    for (const auto& c : cases) {
        // Six line breaks: one for the first question and five for the directories, shortcuts and
        // path. The case's own input then answers language and theme.
        Wizard w("\n\n\n\n\n\n" + c.input);
        // Has to be set before run, which hands config to the installer.
        w.config.language = c.configured;
        ASSERT_TRUE(w.run());
        EXPECT_NE(w.out->find("Language 🌏︎:\n"), std::string::npos);
        EXPECT_NE(w.out->find(" 22: 简体中文\nEnter choice [1-" + isolated("22")),
                  std::string::npos);
        // The configured language is matched without regard to case: "PT-BR" marks entry 17 and is
        // stored as "pt-br". The unknown "xx" falls back to entry 1.
        EXPECT_NE(w.out->find(c.marked), std::string::npos) << c.configured;
        EXPECT_EQ(w.final_config.language, c.language);
        EXPECT_EQ(w.final_config.theme, c.theme);
        // The component names are loaded after the options, in the chosen language.
        EXPECT_EQ(w.seen->load_languages, (std::vector<std::string>{c.language}));
    }
}

TEST(TuiWizard, OptionQuestionsUseTheirLabelsAndKeepTheAnswers) {
    Wizard w("\n/tmp/app\n/tmp/data\nn\nn\nn\n\n\n");
    ASSERT_TRUE(w.run());
    // The prompts stand on one line because the typed answers are not echoed into the output.
    const std::string options =
        "Installation directory: [/opt/selvane]: Storage directory: [/data]: "
        "Add to Start Menu [Y/n]: Add shortcut to Desktop [Y/n]: Add to PATH [Y/n]: ";
    EXPECT_NE(w.out->find(options), std::string::npos) << *w.out;
    EXPECT_NE(w.out->find("Theme:\n  * 1: 🔄 Autodetect\n    2: ☀ Light\n    3: 🌙 Dark\n"),
              std::string::npos);
    ASSERT_EQ(w.seen->runs.size(), 1u);
    const auto& c = w.seen->runs[0];
    EXPECT_EQ(c.install_dir, "/tmp/app");
    EXPECT_EQ(c.storage_dir, "/tmp/data");
    EXPECT_FALSE(c.add_to_start_menu || c.add_desktop_shortcut || c.add_to_path);
}

TEST(TuiWizard, UnattendedAsksNothingAndInstallsTheDefaults) {
    // The input would pick the quick road if it were read, so ending in Installed instead of
    // QuickInstalled shows that it was ignored.
    Wizard w("y\nn\n", true);
    auto end = w.run();
    ASSERT_TRUE(end.has_value()) << end.error().full_text();
    EXPECT_EQ(*end, tui::WizardEnd::Installed);
    for (const char* prompt : {"[Y/n]", "[y/N]", "Enter choice", "Options:"})
        EXPECT_EQ(w.out->find(prompt), std::string::npos) << prompt;
    EXPECT_NE(w.out->find("Running in unattended mode - using default values.\n\n\u2500"),
              std::string::npos);
    EXPECT_EQ(w.seen->runs.size(), 1u);
    EXPECT_EQ(w.seen->launches.size(), 1u);
}

TEST(TuiWizard, ALoadFailureEndsTheDialogueUnchanged) {
    // Both roads load the release, the quick one straight after the first question and the other
    // after the options.
    for (const std::string& input : {std::string("y\n"), kDefaults}) {
        Wizard w(input);
        w.load_error =
            vrn::Error("Release manifest signature verification failed").context("Failed to load");
        auto end = w.run();
        ASSERT_FALSE(end.has_value());
        EXPECT_EQ(end.error().full_text(),
                  "Failed to load: Release manifest signature verification failed");
        // Nothing may follow the loading message: the error is returned to the caller and not
        // printed by the dialogue.
        EXPECT_TRUE(w.out->ends_with("Loading installer metadata...\n")) << *w.out;
        EXPECT_TRUE(w.seen->runs.empty());
    }
}

TEST(TuiWizard, FeatureNamesCannotRewriteTheTerminal) {
    Wizard w(kDefaults);
    // The name holds an escape sequence that sets a terminal's window title, ended by the bell
    // character, and then a carriage return.
    w.tree = {Feature::make("evil", "Evil\x1b]0;owned\x07\r", 1)};
    ASSERT_TRUE(w.run());
    EXPECT_NE(w.out->find(" 1. [x] Evil\\u{1b}]0;owned\\u{7}\\u{d} (1 B)\n"), std::string::npos)
        << *w.out;
}

}  // namespace
