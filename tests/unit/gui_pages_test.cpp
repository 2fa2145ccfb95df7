// The wizard's pages on the offscreen window: their texts in English (US) and German, sizes
// and colours, the page changes, the theme and language choices, the licence dialog, and the
// completion, repair and uninstall pages.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <map>

#include "fake_services.h"
#include "harness.h"
#include "installer/i18n/i18n.h"
#include "licenses/licenses.h"
#include "utilities/strings/strings.h"

namespace {

namespace gui = vrn_installer::gui;
using gui::InstallerApp;
using gui::InstallerMode;
using gui::WizardPage;
using gui_test::FakeEngine;
using gui_test::Harness;
using vrn_installer::i18n::Locale;
namespace text = vrn_installer::gui::text;
namespace feature = vrn_installer::feature;
using vrn_utilities::strings::format_bytes_both;

// Expected on failure messages and on the Uninstall button.
constexpr ImU32 kRed = IM_COL32(255, 0, 0, 255);
// U+2068 and U+2069 keep the direction of an inserted value apart from that of the sentence around
// it. They are invisible, but texts are compared exactly, so an expected string without them fails
// while looking identical.
const std::string L = "\u2068";  // the isolation marks around inserted values
const std::string R = "\u2069";

// The part of a widget record that the text tables compare. Sizes, colours, focus and positions
// are left out, so the tests check those separately on the record itself.
struct Shown {
    std::string kind;
    std::string id;
    std::string text;
    std::string underlined;
    bool operator==(const Shown&) const = default;
};

// gtest uses this when a comparison fails, printing for example button[next] "Next →" _N_ in place
// of raw bytes. It has to live in the namespace of Shown to be found.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << s.kind << "[" << s.id << "] \"" << s.text << "\" _" << s.underlined << "_";
}

// Runs one application at a time on a window shared by all tests, with a fresh fake engine for
// each test. Since the window outlives the test, SetUp resets it and clears the language
// variables, so that neither an earlier test nor the machine's own settings choose the language.
class PagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.reset();
        gui_test::clear_language_env();
    }
    // The application goes first, because it was built on the engine's services, and the engine is
    // joined while it still exists.
    void TearDown() override {
        h.set_app(nullptr);
        engine.join();
    }
    // Builds the application for a mode, hands it to the harness and draws three frames, so that
    // callers find settled widget records. Anything the application reads while it is being made,
    // such as LANG or the record on disk, has to be prepared before this call.
    InstallerApp& start(InstallerMode mode = InstallerMode::Install) {
        std::unique_ptr<InstallerApp> app;
        switch (mode) {
            case InstallerMode::Install:
                app = InstallerApp::make(h.ctx(), engine.services());
                break;
            case InstallerMode::Repair:
                app = InstallerApp::make_repair(h.ctx(), engine.services());
                break;
            case InstallerMode::Uninstall:
                app = InstallerApp::make_uninstall(h.ctx(), engine.services());
                break;
        }
        // Taken before the move, because the harness then owns the application. The pointer and
        // the returned reference hold only until the harness is given another application or none.
        app_ = app.get();
        h.set_app(std::move(app));
        h.frames(3);
        return *app_;
    }
    // Changes the page directly, without pressing a button, so nothing a button would trigger
    // takes place. Tests that show Components this way therefore load or fill in the manifest
    // themselves.
    void show(WizardPage page) {
        app_->page = page;
        h.frames(3);
    }
    // Keeps the records in drawing order, so comparing the result checks the order of the widgets
    // as well as their texts.
    std::vector<Shown> shown() const {
        std::vector<Shown> out;
        for (const auto& r : h.records()) {
            if (r.kind == "tooltip") continue;
            // The id of a label is blanked, which lets the tables state just its text.
            out.push_back({r.kind, r.kind == "label" ? "" : r.id, r.text, r.underlined});
        }
        return out;
    }
    const gui::WidgetRecord& label(std::string_view text) {
        const gui::WidgetRecord* r = h.find("label", text);
        EXPECT_NE(r, nullptr) << text;
        // A missing label is reported above without ending the test; this blank record gives the
        // caller something to read, so the checks that follow fail instead of using a null
        // pointer.
        static gui::WidgetRecord none;
        return r ? *r : none;
    }
    static void expect_style(const gui::WidgetRecord& r, float size, text::Weight weight) {
        EXPECT_EQ(r.style.size, size) << r.text;
        EXPECT_EQ(r.style.weight, weight) << r.text;
    }

    Harness& h = Harness::get();
    FakeEngine engine;
    InstallerApp* app_ = nullptr;
};

// ---- Texts --------------------------------------------------------------------------------

TEST_F(PagesTest, WelcomeTexts) {
    const std::string lic1 = vrn_licenses::get_license_boilerplate_line1();
    const std::string lic2 = vrn_licenses::get_license_boilerplate_line2();
    const std::string lic3 = vrn_licenses::get_license_boilerplate_line3();
    // The last column is the letter underlined as access key: the first match in the text, in
    // either case. The keys stay the same across languages, so L underlines the small l in "Hell",
    // and Q underlines nothing in "Schnellinstallation".
    const struct {
        Locale locale;
        std::vector<Shown> want;
    } cases[] = {
        {Locale::EnUs,
         {{"label", "", "Selvane", ""},
          {"label", "", "Welcome to the installation wizard", ""},
          {"label", "", "Theme:", ""},
          {"button", "theme_auto", "🔄 Autodetect", "A"},
          {"button", "theme_light", "☀ Light", "L"},
          {"button", "theme_dark", "🌙 Dark", "D"},
          {"label", "", "Language 🌏︎:", ""},
          {"combo", "language_combo_intro", "English (US)", ""},
          {"button", "customize", "Customize...", "C"},
          {"button", "quick_install", "Quick Install", "Q"},
          {"button", "license_link", "Click to read the full license text", ""},
          {"label", "", lic1, ""},
          {"label", "", lic2, ""},
          {"label", "", lic3, ""}}},
        {Locale::De,
         {{"label", "", "Selvane", ""},
          {"label", "", "Willkommen beim Installationsassistenten", ""},
          {"label", "", "Design:", ""},
          {"button", "theme_auto", "🔄 Automatisch", "A"},
          {"button", "theme_light", "☀ Hell", "l"},
          {"button", "theme_dark", "🌙 Dunkel", "D"},
          {"label", "", "Sprache 🌏︎:", ""},
          {"combo", "language_combo_intro", "Deutsch", ""},
          {"button", "customize", "Anpassen...", ""},
          {"button", "quick_install", "Schnellinstallation", ""},
          {"button", "license_link", "Click to read the full license text", ""},
          {"label", "", lic1, ""},
          {"label", "", lic2, ""},
          {"label", "", lic3, ""}}},
    };
    for (const auto& c : cases) {
        h.reset();
        // The starting language comes from LANG, so it is set before start(): "de_DE.UTF-8" gives
        // "de" and "en_US.UTF-8" gives "en-us".
        gui_test::set_env("LANG", c.locale == Locale::De ? "de_DE.UTF-8" : "en_US.UTF-8");
        InstallerApp& app = start();
        EXPECT_EQ(app.app_state.config.language, c.locale == Locale::De ? "de" : "en-us");
        EXPECT_EQ(shown(), c.want);
        expect_style(label("Selvane"), 32.0f, text::Weight::Bold);
        // The welcome line is translated, so it is picked by its place, second after the product
        // name.
        expect_style(h.records()[1], 16.0f, text::Weight::Regular);
        expect_style(label(lic1), 8.0f, text::Weight::Regular);
        EXPECT_EQ(h.find("button", "customize")->style.size, 18.0f);
        EXPECT_EQ(h.find("button", "quick_install")->style.size, 18.0f);
        EXPECT_EQ(h.find("button", "license_link")->style.size, 8.0f);
        EXPECT_EQ(h.find("button", "theme_auto")->style.size, text::kBodySize);
        h.set_app(nullptr);
    }
}

TEST_F(PagesTest, OptionsTexts) {
    const struct {
        Locale locale;
        std::vector<std::pair<std::string, std::string>> labels;   // row label, then the rest
        std::vector<std::pair<std::string, std::string>> buttons;  // text, underlined
        std::string note;
    } cases[] = {
        {Locale::EnUs,
         {{"Installation Options", ""},
          {"Installation directory:", ""},
          {"Storage directory:", ""},
          {"Add to Start Menu:", ""},
          {"Add shortcut to Desktop:", ""},
          {"Add to PATH:", ""}},
         {{"Browse...", "B"}, {"Browse...", "r"}, {"← Back", "a"}, {"Next →", "N"}},
         "Note: The storage directory will be used for databases, logs, and user data. Ensure "
         "sufficient disk "
         "space is available."},
        {Locale::De,
         {{"Installationsoptionen", ""},
          {"Installationsordner:", ""},
          {"Speicherordner:", ""},
          {"Zum Startmenü hinzufügen:", ""},
          {"Verknüpfung auf dem Desktop erstellen:", ""},
          {"Zu PATH hinzufügen:", ""}},
         {{"Durchsuchen...", ""}, {"Durchsuchen...", "r"}, {"← Zurück", ""}, {"Weiter →", ""}},
         "Hinweis: Der Speicherordner wird für Datenbanken, Protokolle und Benutzerdaten "
         "verwendet. Stellen Sie "
         "sicher, dass genügend Speicherplatz verfügbar ist."},
    };
    for (const auto& c : cases) {
        h.reset();
        // The C locale names no language, and the wizard then starts in English.
        gui_test::set_env("LANG", c.locale == Locale::De ? "de_DE.UTF-8" : "C");
        InstallerApp& app = start();
        show(WizardPage::Options);
        // The default folders depend on the machine, so the expected field texts are read from the
        // configuration instead of being written out.
        const std::string install = app.app_state.config.install_dir.string();
        const std::string storage = app.app_state.config.storage_dir.string();
        // Both Browse buttons show the same text. Their ids and underlined letters tell them
        // apart: B for the first, and R, found as the small r of "Browse", for the second.
        const std::vector<Shown> want = {
            {"label", "", c.labels[0].first, ""},
            {"label", "", c.labels[1].first, ""},
            {"field", "install_dir", install, ""},
            {"button", "install_dir_browse", c.buttons[0].first, c.buttons[0].second},
            {"label", "", c.labels[2].first, ""},
            {"field", "storage_dir", storage, ""},
            {"button", "storage_dir_browse", c.buttons[1].first, c.buttons[1].second},
            {"label", "", c.labels[3].first, ""},
            {"checkbox", "add_to_start_menu", "", ""},
            {"label", "", c.labels[4].first, ""},
            {"checkbox", "add_desktop_shortcut", "", ""},
            {"label", "", c.labels[5].first, ""},
            {"checkbox", "add_to_path", "", ""},
            {"label", "", c.note, ""},
            {"button", "back", c.buttons[2].first, c.buttons[2].second},
            {"button", "next", c.buttons[3].first, c.buttons[3].second},
        };
        EXPECT_EQ(shown(), want);
        expect_style(label(c.labels[0].first), text::kHeadingSize, text::Weight::Regular);
        EXPECT_TRUE(h.find("checkbox", "add_to_path")->checked);
        h.set_app(nullptr);
    }
}

TEST_F(PagesTest, RepairAndUninstallTexts) {
    // Both pages read this record when the application is made. Without one, the Repair page
    // begins with an error line, which would shift the record positions used below.
    engine.record_on_disk = gui_test::sample_record("/opt/app", {"a.txt"});
    const struct {
        Locale locale;
        InstallerMode mode;
        std::vector<Shown> want;
    } cases[] = {
        {Locale::EnUs,
         InstallerMode::Repair,
         {{"label", "", "Repair Installation", ""},
          {"label", "",
           "This will verify and repair your installation. Missing or corrupted files will be "
           "re-downloaded.",
           ""},
          {"label", "", "Current installation:", ""},
          {"label", "", "Location: " + L + "/opt/app" + R, ""},
          {"button", "cancel", "Cancel", "C"},
          {"button", "start_repair", "Start Repair", "r"}}},
        {Locale::De,
         InstallerMode::Repair,
         {{"label", "", "Installation reparieren", ""},
          {"label", "",
           "Ihre Installation wird überprüft und repariert. Fehlende oder beschädigte Dateien "
           "werden erneut "
           "heruntergeladen.",
           ""},
          {"label", "", "Aktuelle Installation:", ""},
          {"label", "", "Speicherort: " + L + "/opt/app" + R, ""},
          {"button", "cancel", "Abbrechen", "c"},
          {"button", "start_repair", "Reparatur starten", "R"}}},
        {Locale::EnUs,
         InstallerMode::Uninstall,
         {{"label", "", "Uninstall " + L + "Selvane" + R, ""},
          {"label", "", "Warning: This will remove the application from your system.", ""},
          {"label", "", "The following will be removed:", ""},
          {"label", "", "Application files: " + L + "/opt/app" + R, ""},
          {"label", "", "• Shortcuts (Start Menu/Dock and Desktop)", ""},
          {"label", "", "• PATH modifications", ""},
          {"label", "", "Note: Your data files will NOT be removed.", ""},
          {"label", "", "Data location: " + L + "/data/selvane" + R, ""},
          {"button", "cancel", "Cancel", "C"},
          {"button", "uninstall", "Uninstall", "U"}}},
        {Locale::De,
         InstallerMode::Uninstall,
         {{"label", "", L + "Selvane" + R + " deinstallieren", ""},
          {"label", "", "Warnung: Die Anwendung wird von Ihrem System entfernt.", ""},
          {"label", "", "Folgendes wird entfernt:", ""},
          {"label", "", "Anwendungsdateien: " + L + "/opt/app" + R, ""},
          {"label", "", "• Verknüpfungen (Startmenü/Dock und Desktop)", ""},
          {"label", "", "• Änderungen an PATH", ""},
          {"label", "", "Hinweis: Ihre Datendateien werden NICHT entfernt.", ""},
          {"label", "", "Speicherort der Daten: " + L + "/data/selvane" + R, ""},
          {"button", "cancel", "Abbrechen", "c"},
          {"button", "uninstall", "Deinstallieren", ""}}},
    };
    for (const auto& c : cases) {
        h.reset();
        // Set before start(), so that the page is in this language from its first frame.
        vrn_installer::i18n::set_locale(c.locale);
        start(c.mode);
        EXPECT_EQ(shown(), c.want);
        expect_style(h.records()[0], text::kHeadingSize, text::Weight::Regular);
        if (c.mode == InstallerMode::Repair) {
            // Records are picked by place because their texts change with the language: on Repair,
            // 2 is the heading above the location; on Uninstall, 1 is the warning and 6 the note
            // that data files stay.
            expect_style(h.records()[2], text::kBodySize, text::Weight::Bold);
        } else {
            EXPECT_EQ(h.records()[1].colour, IM_COL32(255, 150, 0, 255));
            expect_style(h.records()[6], text::kBodySize, text::Weight::Italic);
            EXPECT_EQ(h.find("button", "uninstall")->colour, kRed);
        }
        h.set_app(nullptr);
    }
}

TEST_F(PagesTest, CompleteTexts) {
    const struct {
        InstallerMode mode;
        Locale locale;
        std::vector<Shown> want;
    } cases[] = {
        {InstallerMode::Install,
         Locale::EnUs,
         {{"label", "", "✓", ""},
          {"label", "", "Installation Complete!", ""},
          {"label", "", L + "Selvane" + R + " has been successfully installed.", ""},
          {"checkbox", "launch_after_install", "Launch " + L + "Selvane" + R + " after closing",
           ""},
          {"button", "finish", "Finish", "F"}}},
        {InstallerMode::Repair,
         Locale::EnUs,
         {{"label", "", "✓", ""},
          {"label", "", "Installation Complete!", ""},
          {"label", "", "Repair complete!", ""},
          {"checkbox", "launch_after_install", "Launch " + L + "Selvane" + R + " after closing",
           ""},
          {"button", "finish", "Finish", "F"}}},
        {InstallerMode::Uninstall,
         Locale::EnUs,
         {{"label", "", "✓", ""},
          {"label", "", "Installation Complete!", ""},
          {"label", "", L + "Selvane" + R + " has been uninstalled.", ""},
          {"button", "finish", "Finish", "F"}}},
        {InstallerMode::Install,
         Locale::De,
         {{"label", "", "✓", ""},
          {"label", "", "Installation abgeschlossen!", ""},
          {"label", "", L + "Selvane" + R + " wurde erfolgreich installiert.", ""},
          {"checkbox", "launch_after_install", L + "Selvane" + R + " nach dem Schließen starten",
           ""},
          {"button", "finish", "Fertig stellen", "F"}}},
    };
    for (const auto& c : cases) {
        h.reset();
        InstallerApp& app = start();
        vrn_installer::i18n::set_locale(c.locale);
        // The completion page goes by the current mode, so it can be changed on an application
        // started for installing, without carrying out a repair or an uninstall. Mode decides the
        // sentence under the heading, and whether the launch checkbox is there.
        app.mode = c.mode;
        show(WizardPage::Complete);
        EXPECT_EQ(shown(), c.want);
        const gui::WidgetRecord& tick = h.records()[0];
        EXPECT_EQ(tick.colour, IM_COL32(50, 200, 50, 255));
        expect_style(tick, 72.0f, text::Weight::Regular);
        expect_style(h.records()[1], 24.0f, text::Weight::Bold);
        EXPECT_EQ(h.find("button", "finish")->style.size, 18.0f);
        h.set_app(nullptr);
    }
}

// ---- Navigation -----------------------------------------------------------------------------

TEST_F(PagesTest, WizardRoadWithAccessKeysAndClicks) {
    InstallerApp& app = start();
    h.alt_press(SDLK_c);
    EXPECT_EQ(app.page, WizardPage::Options);
    // The key changes the page, and further frames draw the new one before it is given input.
    h.frames(2);
    h.alt_press(SDLK_a);
    EXPECT_EQ(app.page, WizardPage::Welcome);
    h.frames(2);
    h.click_widget("button", "customize");
    EXPECT_EQ(app.page, WizardPage::Options);
    h.frames(2);
    // B and R are the two Browse buttons; each opens its folder picker, whose own keys
    // (Alt+C: Cancel) act until it closes.
    h.alt_press(SDLK_b);
    EXPECT_TRUE(app.install_dir_picker.picker.modal.is_open());
    h.alt_press(SDLK_c);
    h.alt_press(SDLK_r);
    EXPECT_TRUE(app.storage_dir_picker.picker.modal.is_open());
    h.alt_press(SDLK_c);
    EXPECT_FALSE(app.storage_dir_picker.picker.modal.is_open());
    EXPECT_EQ(app.page, WizardPage::Options);
    // Moving between Welcome and Options and opening the folder pickers needs no manifest; it is
    // Next on Options that loads it.
    EXPECT_EQ(engine.loads, 0);
    h.alt_press(SDLK_n);
    EXPECT_EQ(app.page, WizardPage::Components);
    EXPECT_EQ(engine.loads, 1);
    EXPECT_EQ(engine.load_languages, std::vector<std::string>{"en-us"});
    h.frames(2);
    h.alt_press(SDLK_b);
    EXPECT_EQ(app.page, WizardPage::Options);
    h.frames(2);
    h.click_widget("button", "next");
    EXPECT_EQ(app.page, WizardPage::Components);
    EXPECT_EQ(engine.loads, 1) << "the manifest is loaded once";
    h.frames(2);
    // Docs unticked: Install collects the rest.
    app.app_state.features[1].selected = false;
    // Install has to replace the selection, not add to it. Afterwards the old entry is gone and
    // only the ticked features, core and its child cli, remain.
    app.app_state.config.selected_features = {"stale"};
    h.frames(1);
    h.alt_press(SDLK_i);
    EXPECT_EQ(app.page, WizardPage::Progress);
    EXPECT_EQ(app.app_state.config.selected_features, (std::set<std::string>{"core", "cli"}));
}

TEST_F(PagesTest, QuickInstallFailureShowsTheMessageUntilALoadSucceeds) {
    // The page's own prefix goes in front of the full error chain, which reads from the outermost
    // context to the root cause.
    engine.load_error =
        vrn::Error("connection refused").context("Failed to download release manifest from x");
    InstallerApp& app = start();
    // Kept for comparison: a failed load must leave the tree exactly as it was.
    const auto tree_before = app.app_state.features;
    h.alt_press(SDLK_q);
    h.frames(2);
    EXPECT_EQ(app.page, WizardPage::Welcome);
    const std::string message =
        "Failed to load installer metadata: Failed to download release manifest from x: connection "
        "refused";
    ASSERT_EQ(app.app_state.message, message);
    EXPECT_EQ(app.app_state.features, tree_before);
    const gui::WidgetRecord& line = label(message);
    EXPECT_EQ(line.colour, kRed);
    EXPECT_EQ(h.label_texts().front(), message) << "the message line comes first";
    // It stays on the other pages, the Progress page too.
    show(WizardPage::Options);
    EXPECT_EQ(h.label_texts().front(), message);
    h.alt_press(SDLK_n);
    // The failed load holds the wizard on Options, and pressing Next again is a new attempt, which
    // succeeds once the engine's error is cleared.
    EXPECT_EQ(app.page, WizardPage::Options);
    engine.load_error.reset();
    h.alt_press(SDLK_n);
    EXPECT_EQ(app.page, WizardPage::Components);
    EXPECT_FALSE(app.app_state.message.has_value());
    EXPECT_EQ(app.app_state.features, gui_test::sample_features());
    // Quick install with the tree left as the user left it.
    app.page = WizardPage::Welcome;
    // The manifest is already loaded by now, so Quick Install goes straight on with this
    // selection, and the documentation is not collected.
    app.app_state.features[1].selected = false;
    h.frames(2);
    h.alt_press(SDLK_q);
    EXPECT_EQ(app.page, WizardPage::Progress);
    EXPECT_EQ(app.app_state.config.selected_features, (std::set<std::string>{"core", "cli"}));
}

TEST_F(PagesTest, WelcomeButtonsMoveToTheRightAfterTheFirstFrame) {
    std::unique_ptr<InstallerApp> owned = InstallerApp::make(h.ctx(), engine.services());
    h.set_app(std::move(owned));
    // Frames are drawn one by one here because start() would draw three, and the first layout
    // would be gone before it could be looked at.
    h.frame();
    // Copied, so that the position from the first frame can still be read after the next one is
    // drawn.
    const gui::WidgetRecord first = *h.find("button", "customize");
    h.frame();
    const gui::WidgetRecord later = *h.find("button", "quick_install");
    EXPECT_LT(first.min.x, 40.0f) << "the first frame draws the buttons at the left";
    // The page's right edge: the window less its padding and the frame's 20-point margin.
    const float right = 600.0f - ImGui::GetStyle().WindowPadding.x - 20.0f;
    // Half a point of rounding on each side would already break an exact comparison, so the edge
    // may be off by 1.5 points.
    EXPECT_NEAR(later.max.x, right, 1.5f);
}

TEST_F(PagesTest, ThemeButtons) {
    InstallerApp& app = start();
    const auto& auto_button = *h.find("button", "theme_auto");
    // The button of the current theme stands out by its outline and by a fill unlike that of the
    // other two. Auto is chosen at the start, so it has the outline and Light has the plain fill.
    EXPECT_EQ(auto_button.stroke, IM_COL32(51, 51, 51, 255));
    EXPECT_EQ(h.find("button", "theme_light")->fill, IM_COL32(242, 242, 242, 255));
    EXPECT_NE(auto_button.fill, IM_COL32(242, 242, 242, 255));
    h.alt_press(SDLK_d);
    // The choice is held in three places: the application, the window state and the configuration.
    // All three must change together, or the window and the saved setting would disagree.
    EXPECT_EQ(app.theme, vrn_installer::record::ThemePreference::Dark);
    EXPECT_EQ(app.gui_state.theme_preference(), vrn_installer::record::ThemePreference::Dark);
    EXPECT_EQ(app.app_state.config.theme, vrn_installer::record::ThemePreference::Dark);
    h.frames(2);
    EXPECT_TRUE(h.ctx().dark_visuals());
    EXPECT_EQ(h.find("button", "theme_dark")->stroke, IM_COL32(204, 204, 204, 255));
    EXPECT_EQ(h.find("button", "theme_light")->fill, IM_COL32(34, 34, 34, 255));
    // The pixel near the top left corner shows the background itself, which proves that the theme
    // reached the screen and not just the records.
    const auto corner = h.pixel(2, 2);
    EXPECT_LT(corner.r, 80) << "the page is dark";
    h.alt_press(SDLK_l);
    h.frames(2);
    EXPECT_FALSE(h.ctx().dark_visuals());
    EXPECT_GT(h.pixel(2, 2).r, 200);
    h.alt_press(SDLK_a);
    EXPECT_EQ(app.theme, vrn_installer::record::ThemePreference::Auto);
    EXPECT_EQ(app.app_state.config.theme, vrn_installer::record::ThemePreference::Auto);
}

TEST_F(PagesTest, LanguageChoice) {
    InstallerApp& app = start();
    h.click_widget("combo", "language_combo_intro");
    h.frames(1);
    // The items are looked up after the click has opened the list, one frame later.
    const gui::WidgetRecord* pt = h.find("item", "pt-BR");
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(pt->text, "Português (Brasil)");
    EXPECT_TRUE(h.find("item", "en-US")->checked);
    EXPECT_EQ(h.all("item").size(), 22u);
    h.click_widget("item", "pt-BR");
    h.frames(2);
    // The configuration stores the language in lower case, while the ids in the list keep the
    // usual form "pt-BR".
    EXPECT_EQ(app.app_state.config.language, "pt-br");
    EXPECT_EQ(vrn_installer::i18n::current_locale(), Locale::PtBr);
    EXPECT_EQ(h.find("combo", "language_combo_intro")->text, "Português (Brasil)");
    // Other widgets follow the language in the same run, so the button drawn after the choice no
    // longer has its English text.
    EXPECT_NE(h.find("button", "quick_install")->text, "Quick Install");
    h.click_widget("combo", "language_combo_intro");
    h.frames(1);
    EXPECT_TRUE(h.find("item", "pt-BR")->checked);
    // A manifest loaded now is loaded in the chosen language.
    h.click_widget("item", "de");
    h.frames(2);
    h.alt_press(SDLK_q);
    EXPECT_EQ(engine.load_languages, std::vector<std::string>{"de"});
}

TEST_F(PagesTest, LicenceDialog) {
    InstallerApp& app = start();
    // A point at the bottom left of the 600 by 500 window, taken before the dialog opens so that
    // it can be compared with the darkened one.
    const auto light = h.pixel(3, 497);
    h.click_widget("button", "license_link");
    EXPECT_TRUE(app.license_modal.is_open());
    h.frame();
    const gui::WidgetRecord* view = h.find("textview", "license_text");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text, vrn_licenses::get_license_text());
    EXPECT_EQ(view->style.family, text::Family::Monospace);
    EXPECT_EQ(view->style.size, 12.0f);
    EXPECT_TRUE(h.find("label", "License text")->style.weight == text::Weight::Bold);
    const gui::WidgetRecord* close = h.find("button", "license_close");
    ASSERT_NE(close, nullptr);
    EXPECT_NEAR(close->max.x - close->min.x, 80.0f, 0.5f);
    EXPECT_NEAR(close->max.y - close->min.y, 24.0f, 0.5f);
    h.frame();
    EXPECT_TRUE(h.find("button", "license_close")->focused) << "Close takes the focus at once";
    const auto dark = h.pixel(3, 497);
    // The allowance of 4 covers rounding in the blend: a corner of 240 would have to come out
    // between 116 and 124.
    EXPECT_NEAR(dark.r, light.r / 2, 4) << "the backdrop darkens the corner to about half";

    // Tab keeps the focus on Close; Enter closes.
    h.press(SDLK_TAB);
    h.frame();
    EXPECT_TRUE(h.find("button", "license_close")->focused);
    h.press(SDLK_RETURN);
    h.frame();
    EXPECT_FALSE(app.license_modal.is_open());
    // The text is kept after the dialog closes, and the openings below show it again.
    ASSERT_TRUE(app.license_text.has_value());

    // Escape, Ctrl+Escape and the title bar's button all close it; the text stays loaded.
    const SDL_Keycode esc = SDLK_ESCAPE;
    for (Uint16 mod : {Uint16(KMOD_NONE), Uint16(KMOD_LCTRL)}) {
        // Opened without the link on the page, which leaves closing by Escape as the thing under
        // test. Both ways of pressing it must close the dialog and leave the page behind where it
        // was.
        app.license_modal.open();
        h.frames(2);
        ASSERT_NE(h.find("textview", "license_text"), nullptr);
        h.press(esc, mod);
        h.frame();
        EXPECT_FALSE(app.license_modal.is_open()) << mod;
        EXPECT_EQ(app.page, WizardPage::Welcome);
    }
    EXPECT_EQ(app.license_text, vrn_licenses::get_license_text());
}

TEST_F(PagesTest, PageKeysWaitWhileADialogIsOpen) {
    InstallerApp& app = start();
    app.license_modal.open();
    h.frames(2);
    // On the open page these keys would go to Options and start a quick install. Neither the page
    // nor the number of loads changes, so the dialog has kept both keys from it.
    h.alt_press(SDLK_c);
    h.alt_press(SDLK_q);
    EXPECT_EQ(app.page, WizardPage::Welcome);
    EXPECT_EQ(engine.loads, 0);
    // The page behind takes no clicks either.
    const gui::WidgetRecord* customize = h.find("button", "customize");
    ASSERT_NE(customize, nullptr);
    // The button behind the dialog is still drawn and recorded, so its middle can be worked out
    // and clicked directly.
    h.click((customize->min.x + customize->max.x) / 2, (customize->min.y + customize->max.y) / 2);
    EXPECT_EQ(app.page, WizardPage::Welcome);
}

TEST_F(PagesTest, FolderFieldsAndCheckboxes) {
    InstallerApp& app = start();
    show(WizardPage::Options);
    h.click_widget("field", "install_dir");
    // A click puts the caret wherever it lands in the text. End moves it behind the last
    // character, so that "/more" is appended and becomes the last part of the path.
    h.frame({Harness::key_down(SDLK_END), Harness::key_up(SDLK_END)});
    h.type_text("/more");
    h.frames(1);
    EXPECT_EQ(app.app_state.config.install_dir.filename(), "more");
    // Emptied: an empty folder, accepted as typed.
    h.press(SDLK_a, KMOD_LCTRL);
    h.press(SDLK_BACKSPACE);
    h.frames(1);
    EXPECT_TRUE(app.app_state.config.install_dir.empty());
    // The box starts ticked, so one click turns the option off.
    h.click_widget("checkbox", "add_to_path");
    EXPECT_FALSE(app.app_state.config.add_to_path);
    h.click_widget("checkbox", "add_desktop_shortcut");
    EXPECT_FALSE(app.app_state.config.add_desktop_shortcut);
}

// X11 delivers Alt+N as the text "n" as well: the focused folder field keeps its text, and the
// access key still presses Next (then Back, with Alt+A).
TEST_F(PagesTest, AccessKeysTypeNothingIntoTheFocusedField) {
    InstallerApp& app = start();
    show(WizardPage::Options);
    const std::filesystem::path folder = app.app_state.config.install_dir;
    h.click_widget("field", "install_dir");
    h.frames(1);
    // Without the focus nothing could be typed into the field, and the unchanged folder below
    // would prove nothing.
    ASSERT_TRUE(h.find("field", "install_dir")->focused);
    // The last argument is the text that arrives together with the key.
    h.press(SDLK_n, KMOD_LALT, "n");
    h.frames(2);
    EXPECT_EQ(app.app_state.config.install_dir, folder);
    EXPECT_EQ(app.page, WizardPage::Components);
    // Back answers to B on the Components page; on Options it answers to A, because B belongs to
    // the first Browse button there.
    h.press(SDLK_b, KMOD_LALT, "b");
    h.frames(2);
    EXPECT_EQ(app.page, WizardPage::Options);
    EXPECT_EQ(app.app_state.config.install_dir, folder);
}

// At the window's first size both Browse buttons are whole in every language, each folder field
// taking the width left beside them; at the smallest size the page scrolls sideways to them.
TEST_F(PagesTest, BrowseButtonsAreWholeInEveryLanguage) {
    InstallerApp& app = start();
    // In Dear ImGui the text after ### alone identifies a window. The lookup gives null when there
    // is no such window, hence the check before its first use.
    const auto page_window = [] { return ImGui::FindWindowByName("###central_panel"); };
    for (const Locale locale : Locale::ALL) {
        vrn_installer::i18n::set_locale(locale);
        // The locale changes the strings, while the text drawing has a language of its own.
        // Setting the locale directly, without the page's language list, means setting both.
        h.ctx().text().set_language(locale.code());
        show(WizardPage::Options);
        h.frames(2);  // the new texts' glyphs, then the grid's column widths settle
        ImGuiWindow* page = page_window();
        ASSERT_NE(page, nullptr);
        for (const char* row : {"install_dir", "storage_dir"}) {
            const gui::WidgetRecord* field = h.find("field", row);
            const gui::WidgetRecord* browse = h.find("button", std::string(row) + "_browse");
            ASSERT_NE(browse, nullptr);
            // InnerClipRect is the visible inside of the page, so a button whose right edge lies
            // beyond it would be cut off.
            EXPECT_LE(browse->max.x, page->InnerClipRect.Max.x) << locale.code() << " " << row;
            EXPECT_GE(field->max.x - field->min.x, 120.0f) << locale.code() << " " << row;
        }
        // No sideways scrolling means that the whole page fits the width, not just the two rows
        // checked above.
        EXPECT_EQ(page->ScrollMax.x, 0.0f) << locale.code();
    }
    vrn_installer::i18n::set_locale(Locale::EnUs);
    SDL_SetWindowSize(h.window().sdl_window(), 320, 320);
    h.frames(3);
    ImGuiWindow* page = page_window();
    EXPECT_GT(page->ScrollMax.x, 0.0f) << "the page is wider than the window";
    // Dear ImGui applies a new scroll position in a following frame, so the button is measured
    // after two more.
    ImGui::SetScrollX(page, page->ScrollMax.x);
    h.frames(2);
    const gui::WidgetRecord* browse = h.find("button", "install_dir_browse");
    EXPECT_LE(browse->max.x, page->InnerClipRect.Max.x);
    EXPECT_GE(browse->min.x, page->InnerClipRect.Min.x);
    // The window is shared with the other tests, and some of them count on this size, such as
    // those reading pixels near the bottom edge or measuring from a width of 600.
    SDL_SetWindowSize(h.window().sdl_window(), 600, 500);
    h.frames(3);
    (void)app;
}

// The widget holding the keyboard focus as kind:id, with #n for the n-th widget of that kind and
// id in the frame (the tree's rows share their ids); empty when none has it.
std::string focused_widget(const Harness& h) {
    std::map<std::string, int> seen;
    for (const gui::WidgetRecord& r : h.records()) {
        const std::string name = r.kind + ":" + r.id;
        // The count before the increment is the number of earlier widgets with the same name. The
        // first therefore gets the plain name, and the second checkbox becomes
        // "checkbox:selected#1".
        const int n = seen[name]++;
        if (r.focused) return n == 0 ? name : name + "#" + std::to_string(n);
    }
    return {};
}

// Tab and Shift+Tab walk every interactive widget of a page in reading order, wrapping around;
// a disabled one (the required feature's checkbox) is passed over.
TEST_F(PagesTest, TabWalksThePageInReadingOrder) {
    const struct {
        WizardPage page;
        // Written in reading order. The Components list starts its checkboxes at #1, because the
        // first one, #0, belongs to the required feature and is disabled.
        std::vector<std::string> order;
    } cases[] = {
        {WizardPage::Welcome,
         {"button:theme_auto", "button:theme_light", "button:theme_dark",
          "combo:language_combo_intro", "button:customize", "button:quick_install",
          "button:license_link"}},
        {WizardPage::Options,
         {"field:install_dir", "button:install_dir_browse", "field:storage_dir",
          "button:storage_dir_browse", "checkbox:add_to_start_menu",
          "checkbox:add_desktop_shortcut", "checkbox:add_to_path", "button:back", "button:next"}},
        {WizardPage::Components,
         {"button:complete", "button:minimal", "button:expander", "checkbox:selected#1",
          "checkbox:selected#2", "button:back", "button:install"}},
    };
    for (const auto& c : cases) {
        h.reset();
        InstallerApp& app = start();
        // Components has no rows to step through without a loaded tree; loading it for the other
        // pages too does them no harm, as neither shows it.
        ASSERT_TRUE(app.ensure_manifest_loaded().has_value());
        show(c.page);
        std::vector<std::string> forward;
        // One press more than there are widgets, so that the last press shows the focus coming
        // back to the first.
        for (std::size_t i = 0; i <= c.order.size(); ++i) {
            h.press(SDLK_TAB);
            h.frames(1);
            forward.push_back(focused_widget(h));
        }
        std::vector<std::string> want = c.order;
        want.push_back(c.order.front());
        EXPECT_EQ(forward, want) << static_cast<int>(c.page);
        std::vector<std::string> backward;
        // The forward walk ended on the first widget, so the first Shift+Tab wraps to the last one
        // and the following presses come back to the first: exactly the list reversed.
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            h.press(SDLK_TAB, KMOD_LSHIFT);
            h.frames(1);
            backward.push_back(focused_widget(h));
        }
        want.assign(c.order.rbegin(), c.order.rend());
        EXPECT_EQ(backward, want) << static_cast<int>(c.page);
        EXPECT_EQ(app.page, c.page) << "moving the focus presses nothing";
    }
}

// The focused widget shows the focus frame; Space and Enter press it, and a field reached by
// Tab takes typed text.
TEST_F(PagesTest, TabFocusShowsTheFrameAndEnterOrSpacePresses) {
    InstallerApp& app = start();
    show(WizardPage::Options);
    h.press(SDLK_TAB);
    h.frames(1);
    h.type_text("/x");
    h.frames(1);
    EXPECT_EQ(app.app_state.config.install_dir, std::filesystem::path("/x"))
        << "Tab selects the field's text, typing replaces it";
    // From the installation folder, four steps pass its Browse button, the storage folder and the
    // second Browse button, and end on the Start Menu checkbox.
    for (int i = 0; i < 4; ++i) h.press(SDLK_TAB);
    h.frames(1);
    const gui::WidgetRecord* box = h.find("checkbox", "add_to_start_menu");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->focused);
    // The focus frame: a blue line a few points outside the widget (the page is grey).
    const auto frame_left_of = [&](const gui::WidgetRecord& r) {
        // Looks at up to six pixels to the left of the widget, at half its height, so the exact
        // distance of the frame does not matter.
        for (int dx = 1; dx <= 6; ++dx) {
            const Harness::Rgb px =
                h.pixel(static_cast<int>(r.min.x) - dx, static_cast<int>((r.min.y + r.max.y) / 2));
            // On grey, blue and red are about equal and the difference is near 0; a gap of 100 or
            // more means the blue line.
            if (px.b - px.r >= 100) return true;
        }
        return false;
    };
    EXPECT_TRUE(frame_left_of(*box));
    // A second checkbox without the focus shows that the blue found above is the focus frame and
    // not part of how checkboxes are drawn.
    EXPECT_FALSE(frame_left_of(*h.find("checkbox", "add_desktop_shortcut")));
    // Compared with its earlier value, so the test does not depend on the option's default.
    const bool before = app.app_state.config.add_to_start_menu;
    h.press(SDLK_SPACE);
    h.frames(1);
    EXPECT_NE(app.app_state.config.add_to_start_menu, before);
    // Four more steps pass the desktop and PATH checkboxes and Back, and end on Next.
    for (int i = 0; i < 4; ++i) h.press(SDLK_TAB);
    h.frames(1);
    ASSERT_TRUE(h.find("button", "next")->focused);
    h.press(SDLK_RETURN);
    h.frames(1);
    EXPECT_EQ(app.page, WizardPage::Components);
}

TEST_F(PagesTest, ComponentsTree) {
    InstallerApp& app = start();
    ASSERT_TRUE(app.ensure_manifest_loaded().has_value());
    show(WizardPage::Components);
    const std::vector<std::string> labels = h.label_texts();
    // The sample tree holds 15 MiB for the core, 2 MiB for its command line child and 1000 bytes
    // of documentation, 17826792 bytes in all. Everything starts ticked, so the selected and total
    // sizes are the same text.
    const std::string all = format_bytes_both(15 * 1024 * 1024 + 2 * 1024 * 1024 + 1000);
    const std::vector<std::string> want = {
        "Select Components",
        "Choose which components to install:",
        "Core (" + format_bytes_both(15 * 1024 * 1024) + ")",
        "(required)",
        "Command line (" + format_bytes_both(2 * 1024 * 1024) + ")",
        "Documentation (" + format_bytes_both(1000) + ")",
        "Selected: " + L + all + R + " (of " + L + all + R + " total)",
        "These file sizes reflect the storage needed by the application itself. Your own documents "
        "will occupy "
        "additional space; if you're unsure what you'll need, we recommend having at least 20 GB "
        "free.",
    };
    EXPECT_EQ(labels, want);
    expect_style(label("(required)"), text::kBodySize, text::Weight::Italic);
    const gui::WidgetRecord& note = label(
        "These file sizes reflect the storage needed by the application itself. Your own documents "
        "will occupy "
        "additional space; if you're unsure what you'll need, we recommend having at least 20 GB "
        "free.");
    expect_style(note, 12.0f, text::Weight::Italic);
    // The required checkbox cannot be changed.
    EXPECT_FALSE(h.all("checkbox")[0]->enabled);
    // The click goes to the middle of the box by position, since the rows of the tree share one id
    // and cannot be told apart by it.
    h.click((h.all("checkbox")[0]->min.x + h.all("checkbox")[0]->max.x) / 2,
            (h.all("checkbox")[0]->min.y + h.all("checkbox")[0]->max.y) / 2);
    EXPECT_TRUE(app.app_state.features[0].selected);

    h.alt_press(SDLK_m);
    h.frames(1);
    EXPECT_TRUE(app.app_state.features[0].selected) << "minimal keeps required features";
    EXPECT_FALSE(app.app_state.features[0].children[0].selected);
    EXPECT_FALSE(app.app_state.features[1].selected);
    // The sum is the seventh label: two heading lines, the core row with its "(required)" mark,
    // and two more rows come before it. Only the 15 MiB of the core are left in it.
    EXPECT_EQ(h.label_texts()[6], "Selected: " + L + format_bytes_both(15 * 1024 * 1024) + R +
                                      " (of " + L + all + R + " total)");
    h.alt_press(SDLK_c);
    h.frames(1);
    EXPECT_TRUE(app.app_state.features[0].children[0].selected);
    EXPECT_TRUE(app.app_state.features[1].selected);

    // Collapsing hides the subtree in the same frame; the child keeps its selection.
    h.click_widget("button", "expander");
    EXPECT_FALSE(app.app_state.features[0].expanded);
    // Three boxes become two, as the command line row goes with its collapsed parent.
    EXPECT_EQ(h.all("checkbox").size(), 2u);
    EXPECT_TRUE(app.app_state.features[0].children[0].selected);

    // Unticking a parent leaves its children ticked, and the sum still counts them.
    app.app_state.features[0].required = false;
    h.frames(1);
    h.click((h.all("checkbox")[0]->min.x + h.all("checkbox")[0]->max.x) / 2,
            (h.all("checkbox")[0]->min.y + h.all("checkbox")[0]->max.y) / 2);
    EXPECT_FALSE(app.app_state.features[0].selected);
    EXPECT_TRUE(app.app_state.features[0].children[0].selected);
    h.frames(1);
    // The sum has moved from label 6 to label 4, because the collapsed child row and the
    // "(required)" mark are gone. It is now 2 MiB + 1000 bytes: the hidden child still counts
    // although its parent is off, and the total is unchanged.
    EXPECT_EQ(h.label_texts()[4], "Selected: " + L + format_bytes_both(2 * 1024 * 1024 + 1000) + R +
                                      " (of " + L + all + R + " total)");
}

TEST_F(PagesTest, ComponentsAndProgressTextsInGerman) {
    InstallerApp& app = start();
    vrn_installer::i18n::set_locale(Locale::De);
    app.app_state.manifest.emplace();
    // Tree and manifest are filled in by hand, with no load by the engine, so the feature names
    // are those of the sample while the page's own texts are German.
    app.app_state.features = gui_test::sample_features();
    show(WizardPage::Components);
    const std::vector<std::string> labels = h.label_texts();
    const std::string all = format_bytes_both(15 * 1024 * 1024 + 2 * 1024 * 1024 + 1000);
    EXPECT_EQ(labels[0], "Komponenten auswählen");
    EXPECT_EQ(labels[1], "Wählen Sie die zu installierenden Komponenten aus:");
    EXPECT_EQ(labels[3], "(erforderlich)");
    EXPECT_EQ(labels[6], "Ausgewählt: " + L + all + R + " (von insgesamt " + L + all + R + ")");
    EXPECT_EQ(h.find("button", "complete")->text, "Vollständig");
    EXPECT_EQ(h.find("button", "minimal")->text, "Minimal");
    EXPECT_EQ(h.find("button", "back")->text, "← Zurück");
    EXPECT_EQ(h.find("button", "install")->text, "Installieren →");
    EXPECT_EQ(h.find("button", "install")->underlined, "I");
    // The Progress page of a run that sends nothing yet.
    app.started = true;
    app.app_state.progress.files_total = 3;
    app.app_state.progress.current_file = "a/b.txt";
    // The file counts come from the values just set, giving 0 of 3, and the block counts are still
    // at their initial 0 of 0.
    show(WizardPage::Progress);
    const std::vector<std::string> progress = h.label_texts();
    EXPECT_EQ(progress[0], "Installation läuft...");
    EXPECT_EQ(progress[1], "Gesamtfortschritt (Dateien): " + L + "0" + R + "/" + L + "3" + R);
    EXPECT_EQ(progress[2], "Aktuelle Datei: " + L + "a/b.txt" + R);
    EXPECT_EQ(progress[3], "Block " + L + "0" + R + "/" + L + "0" + R);
    EXPECT_EQ(progress[4], "Installationsprotokoll:");
    EXPECT_EQ(h.find("button", "cancel")->text, "Abbrechen");
}

TEST_F(PagesTest, TheLongestChainIsDrawnAndToggled) {
    // c1 <- c2 <- ... <- c99999: the deepest tree the loader takes, drawn row by row on the
    // window's thread, collapsed and expanded, its deepest box ticked off, and collected.
    constexpr std::size_t kChain = feature::kMaxFeatureTreeNodes - 1;
    const std::string deepest = "c" + std::to_string(kChain);
    InstallerApp& app = start();
    feature::Feature chain = feature::Feature::make(deepest, deepest, 1);
    // Built from the deepest node upwards: each turn moves the finished chain into a new parent,
    // so nothing is copied and no recursion is needed. The index is unsigned, and stopping at 1
    // keeps it from wrapping below zero.
    for (std::size_t i = kChain - 1; i >= 1; --i) {
        const std::string id = "c" + std::to_string(i);
        chain = feature::Feature::make(id, id, 1).with_child(std::move(chain));
    }
    app.app_state.features.clear();
    app.app_state.features.push_back(std::move(chain));
    app.app_state.manifest.emplace();
    show(WizardPage::Components);
    // One box for each node means that every row is recorded, including those far outside the
    // visible part of the page.
    EXPECT_EQ(h.all("checkbox").size(), kChain);
    const std::string one = format_bytes_both(1);
    const std::string all = format_bytes_both(kChain);
    EXPECT_NE(h.find("label", deepest + " (" + one + ")"), nullptr);
    EXPECT_NE(h.find("label", "Selected: " + L + all + R + " (of " + L + all + R + " total)"),
              nullptr);

    // Unticking the deepest node counts in the sum of the next frame.
    feature::Feature* tip = &app.app_state.features[0];
    while (!tip->children.empty()) tip = &tip->children[0];
    tip->selected = false;
    h.frames(1);
    // Each node has size 1, so losing one node lowers the selected sum by exactly 1 while the
    // total stays.
    const std::string less = format_bytes_both(kChain - 1);
    EXPECT_NE(h.find("label", "Selected: " + L + less + R + " (of " + L + all + R + " total)"),
              nullptr);

    h.click_widget("button", "expander");
    EXPECT_FALSE(app.app_state.features[0].expanded);
    // Collapsing the root hides all the other rows at once; the next click brings them all back.
    EXPECT_EQ(h.all("checkbox").size(), 1u);
    h.click_widget("button", "expander");
    EXPECT_EQ(h.all("checkbox").size(), kChain);

    h.alt_press(SDLK_i);
    EXPECT_EQ(app.page, WizardPage::Progress);
    // All nodes but the unticked tip are collected, and their ids differ, so the set has kChain -
    // 1 entries.
    EXPECT_EQ(app.app_state.config.selected_features.size(), kChain - 1);
    EXPECT_FALSE(app.app_state.config.selected_features.contains(deepest));
}

TEST_F(PagesTest, SizeSumsSaturate) {
    InstallerApp& app = start();
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // (kMax - 5) + 100 would wrap round to 94. The page must show the maximum instead, for the
    // selected size and for the total.
    app.app_state.features = {feature::Feature::make("a", "A", kMax - 5),
                              feature::Feature::make("b", "B", 100)};
    app.app_state.manifest.emplace();
    show(WizardPage::Components);
    const std::string all = vrn_utilities::strings::format_bytes_both(kMax);
    EXPECT_EQ(h.label_texts()[4], "Selected: " + L + all + R + " (of " + L + all + R + " total)");
    // With no features the two heading lines are followed directly by the sum, now label 2, and
    // both sizes are zero.
    app.app_state.features = {};
    h.frames(2);
    const std::string zero = vrn_utilities::strings::format_bytes_both(0);
    EXPECT_EQ(h.label_texts()[2], "Selected: " + L + zero + R + " (of " + L + zero + R + " total)");
}

// ---- Completion, repair and uninstall -------------------------------------------------------

TEST_F(PagesTest, FinishEndsTheProcessOrShowsTheLaunchFailure) {
    InstallerApp& app = start();
    show(WizardPage::Complete);
    // The launch is made to fail first: the process must then stay open with the message on the
    // page, since after an exit nobody would see it.
    engine.launch_result =
        vrn::fail(vrn::Error("Permission denied (os error 13)")
                      .context("Failed to launch installed app at /opt/app/varnel"));
    h.alt_press(SDLK_f);
    EXPECT_EQ(engine.launches, 1);
    EXPECT_FALSE(engine.exit_code.has_value());
    EXPECT_EQ(app.app_state.message,
              "Failed to launch installed app: Failed to launch installed app at /opt/app/varnel: "
              "Permission denied "
              "(os error 13)");
    h.frames(1);
    EXPECT_EQ(h.find("label", *app.app_state.message)->colour, kRed);
    h.click_widget("checkbox", "launch_after_install");
    EXPECT_FALSE(app.app_state.launch_after_install);
    // With the box unticked Finish ends with code 0 and does not try to launch, so the count stays
    // at 1.
    h.click_widget("button", "finish");
    EXPECT_EQ(engine.exit_code, 0);
    EXPECT_EQ(engine.launches, 1);

    // The fake engine notes the exit code and the test runs on, so it is cleared before each
    // further try; otherwise the old 0 would satisfy the next check.
    engine.exit_code.reset();
    engine.launch_result = vrn::ok();
    app.app_state.launch_after_install = true;
    app.mode = InstallerMode::Repair;
    h.frames(1);
    h.alt_press(SDLK_f);
    EXPECT_EQ(engine.launches, 2);
    EXPECT_EQ(engine.exit_code, 0);

    engine.exit_code.reset();
    app.mode = InstallerMode::Uninstall;
    h.frames(2);
    EXPECT_EQ(h.find("checkbox", "launch_after_install"), nullptr);
    h.alt_press(SDLK_f);
    // The launch option is still set from before, so it is the mode that prevents the launch here,
    // along with hiding the checkbox.
    EXPECT_EQ(engine.launches, 2) << "an uninstall launches nothing";
    EXPECT_EQ(engine.exit_code, 0);
}

TEST_F(PagesTest, RepairAndUninstallPagesLeadOn) {
    engine.record_on_disk = gui_test::sample_record("/opt/app", {"a.txt"});
    {
        InstallerApp& app = start(InstallerMode::Repair);
        EXPECT_EQ(app.app_state.config.install_dir, "/opt/app");
        ASSERT_TRUE(app.app_state.existing_installation.has_value());
        // Cancel changes the page and the mode together. With the mode left at Repair, the wizard
        // would look like an installation and run a repair.
        h.alt_press(SDLK_c);
        EXPECT_EQ(app.page, WizardPage::Welcome);
        EXPECT_EQ(app.mode, InstallerMode::Install);
        // Both are put back by hand to return to the Repair page, since cancelling has changed
        // both.
        app.page = WizardPage::Repair;
        app.mode = InstallerMode::Repair;
        h.frames(2);
        h.alt_press(SDLK_r);
        EXPECT_EQ(app.page, WizardPage::Progress);
        EXPECT_EQ(app.mode, InstallerMode::Repair);
        h.set_app(nullptr);
    }
    {
        h.reset();
        // The engine is shared by the three parts of this test, so its load count starts again for
        // each new application.
        engine.loads = 0;
        InstallerApp& app = start(InstallerMode::Uninstall);
        h.alt_press(SDLK_u);
        EXPECT_EQ(app.page, WizardPage::Progress);
        EXPECT_EQ(app.mode, InstallerMode::Uninstall);
        h.set_app(nullptr);
    }
    {
        // Cancel, then Quick install: the manifest is loaded and an installation runs.
        h.reset();
        engine.loads = 0;
        InstallerApp& app = start(InstallerMode::Uninstall);
        EXPECT_TRUE(app.ensure_manifest_loaded().has_value());
        // The call reports success all the same, so callers need no special case for uninstalling.
        EXPECT_EQ(engine.loads, 0) << "nothing is loaded in uninstall mode";
        h.alt_press(SDLK_c);
        EXPECT_EQ(app.mode, InstallerMode::Install);
        h.frames(2);
        h.alt_press(SDLK_q);
        // Cancelling has made this an installation, and now the same application does load the
        // manifest.
        EXPECT_EQ(engine.loads, 1);
        EXPECT_EQ(app.page, WizardPage::Progress);
        h.frames(2);
        // The first log line shows which kind of run was started, which the page alone would not
        // tell.
        EXPECT_EQ(app.app_state.progress.log.front(), "Starting installation...");
    }
}

TEST_F(PagesTest, RepairWithoutARecord) {
    InstallerApp& app = start(InstallerMode::Repair);
    const std::string message =
        "Failed to load existing installation: Failed to read installation record from "
        "\"/x/installation.json\": No "
        "such file or directory (os error 2)";
    EXPECT_EQ(app.app_state.message, message);
    EXPECT_EQ(h.label_texts().front(), message);
    // The error takes the first label and moves the page's heading to the second; the page is
    // still shown, with no installation known.
    EXPECT_EQ(h.label_texts()[1], "Repair Installation");
    EXPECT_EQ(app.page, WizardPage::Repair);
    EXPECT_FALSE(app.app_state.existing_installation.has_value());
    // A successful load clears it; an uninstall-mode load changes nothing.
    ASSERT_TRUE(app.ensure_manifest_loaded().has_value());
    EXPECT_FALSE(app.app_state.message.has_value());
    // Set again to show what a repeated call does: the load count stays at 1, so the manifest is
    // not fetched twice, but the message is cleared nevertheless.
    app.app_state.message = "kept";
    ASSERT_TRUE(app.ensure_manifest_loaded().has_value());
    EXPECT_EQ(engine.loads, 1);
    EXPECT_FALSE(app.app_state.message.has_value()) << "a loaded manifest still clears the message";
    app.mode = InstallerMode::Uninstall;
    // In uninstall mode the call succeeds without touching the message, unlike the same call just
    // before.
    app.app_state.message = "kept";
    ASSERT_TRUE(app.ensure_manifest_loaded().has_value());
    EXPECT_EQ(app.app_state.message, "kept");
}

// ---- Frame pieces ---------------------------------------------------------------------------

TEST(SimulatedLag, Setting) {
    // The lag is off when the value is unset, empty, exactly "0", or "false" in any mix of cases.
    // The value is neither trimmed nor read as a number, so " 0" and "00" turn it on, and so does
    // "no".
    const struct {
        std::optional<std::string> value;
        bool lag;
    } cases[] = {{std::nullopt, false}, {"", false},      {"0", false},  {"false", false},
                 {"FALSE", false},      {"False", false}, {"00", true},  {" 0", true},
                 {"no", true},          {"1", true},      {"true", true}};
    for (const auto& c : cases)
        EXPECT_EQ(gui::simulated_lag_requested(c.value), c.lag) << c.value.value_or("<unset>");
}

TEST(SimulatedLag, SpinsUntil300MillisecondsHavePassed) {
    auto now = std::chrono::steady_clock::time_point{};
    int reads = 0;
    // The false clock returns the current time and then moves on by 100 ms, so the reads give 0,
    // 100, 200 and 300. The wait ends when exactly 300 ms have passed; if it needed more than
    // that, there would be a fifth read.
    gui::busy_wait_300ms([&] {
        ++reads;
        const auto t = now;
        now += std::chrono::milliseconds(100);
        return t;
    });
    EXPECT_EQ(reads, 4) << "start, then 100, 200 and 300 ms, the last ending the wait";
}

TEST_F(PagesTest, LagIsReadAfreshEveryFrame) {
    start();
    // Counted from here, because the frames drawn by start() may have read the clock already.
    const int before = engine.clock_reads;
    h.frame();
    EXPECT_EQ(engine.clock_reads, before) << "no lag: the clock is not even read";
    engine.lag = "1";
    h.frame();
    EXPECT_EQ(engine.clock_reads, before + 4) << "a lagging frame spins 300 ms";
    // The lag was on for the previous frame. It stops with this one, so the setting is asked for
    // each time and not remembered from the start.
    engine.lag = "FALSE";
    h.frame();
    EXPECT_EQ(engine.clock_reads, before + 4);
}

}  // namespace
