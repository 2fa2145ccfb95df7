// The folder picker's dialog on the offscreen window, driven frame by frame through the
// wizard's harness: every key of the dialog, Enter and Escape with and without focus or the
// new-folder editor, the arrow keys, the narrow-window menu, the disabled OK, the dialog's size,
// the scroll position of a reopened dialog, the title-bar close, clicks, double clicks and the
// path field; and the Options page's Browse buttons with the chosen folder written back.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <utility>

#include "fake_services.h"
#include "harness.h"
#include "installer/gui/picker/picker.h"
#include "installer/gui/text/text.h"
#include "installer/i18n/i18n.h"

namespace {

namespace fs = std::filesystem;
namespace gui = vrn_installer::gui;
using gui::picker::FilePicker;
using gui::picker::FilePickerMode;
using gui::picker::FocusArea;
using gui::picker::FolderPickerState;
using gui_test::Harness;

constexpr ImU32 kLightDisabledGrey = IM_COL32(85, 85, 85, 255);
const std::string kFolder = "\U0001F4C1 ";
const std::string kFile = "\U0001F4C4 ";

// Shows one picker every frame and keeps what the frames delivered.
struct PickerApp final : gui::shell::App {
    explicit PickerApp(gui::GuiState state) : picker(std::move(state)) {}
    void update(gui::Context& ctx) override {
        if (content_size) {
            // The window stays 600 points wide; the content area the helpers read is narrower.
            std::vector<gui::KeyPress> presses(ctx.key_presses().begin(), ctx.key_presses().end());
            ctx.begin_frame(std::move(presses), ctx.modifiers(), *content_size);
        }
        if (picker.show(ctx)) {
            ++deliveries;
            delivered = std::exchange(picker.selected_path, std::nullopt);
        }
    }
    FolderPickerState picker;
    std::optional<ImVec2> content_size;
    int deliveries = 0;
    std::optional<fs::path> delivered;
};

ImGuiWindow* find_window(std::string_view part, bool child) {
    for (ImGuiWindow* w : GImGui->Windows) {
        const std::string_view name(w->Name);
        if (name.find(part) != std::string_view::npos &&
            (name.find('/') != std::string_view::npos) == child && w->Active) {
            return w;
        }
    }
    return nullptr;
}

class PickerViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.reset();
        h.ctx().set_fonts(gui::text::installer_font_definitions());
        ::setenv("USER", "vrn-picker-test-nobody", 1);
        home_ = h.home();
        for (const char* d : {"Documents/a/b", "alpha", "beta", "gamma"}) {
            fs::create_directories(home_ / d);
        }
        std::ofstream(home_ / "notes.txt") << "x";
        auto app = std::make_unique<PickerApp>(
            gui::GuiState([] { return vrn::Result<gui::SystemTheme>(gui::SystemTheme::Light); }));
        app_ = app.get();
        h.set_app(std::move(app));
    }
    void TearDown() override { h.set_app(nullptr); }

    FilePicker& picker() { return app_->picker.picker; }
    const fs::path& current() { return picker().columns.back().path; }
    void open(std::optional<fs::path> at = std::nullopt) {
        app_->picker.open(at);
        h.frames(3);
    }
    const gui::WidgetRecord& record(std::string_view kind, std::string_view id_or_text) {
        const gui::WidgetRecord* r = h.find(kind, id_or_text);
        EXPECT_NE(r, nullptr) << kind << " " << id_or_text;
        static const gui::WidgetRecord none;
        return r != nullptr ? *r : none;
    }
    bool shown(std::string_view kind, std::string_view id_or_text) {
        return h.find(kind, id_or_text) != nullptr;
    }
    // One frame holding `n` presses of the key (the first a press, the rest repeats).
    void presses(SDL_Keycode key, int n, Uint16 mod = KMOD_NONE) {
        std::vector<SDL_Event> events;
        if (mod & KMOD_CTRL) events.push_back(Harness::key_down(SDLK_LCTRL, mod));
        for (int i = 0; i < n; ++i) events.push_back(Harness::key_down(key, mod, i > 0));
        events.push_back(Harness::key_up(key, mod));
        if (mod & KMOD_CTRL) events.push_back(Harness::key_up(SDLK_LCTRL));
        h.frame(std::move(events));
    }
    void double_click(std::string_view text) {
        const gui::WidgetRecord& r = record("item", text);
        const float x = (r.min.x + r.max.x) * 0.5f;
        const float y = (r.min.y + r.max.y) * 0.5f;
        h.click(x, y);
        h.click(x, y);
        h.frames(2);
    }
    // Typed text, in pieces small enough for SDL's text events.
    void type(const std::string& text) {
        std::vector<SDL_Event> events;
        for (std::size_t i = 0; i < text.size(); i += 16) {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            std::snprintf(e.text.text, sizeof e.text.text, "%s", text.substr(i, 16).c_str());
            events.push_back(e);
        }
        h.frame(std::move(events));
    }
    void clear_focus() {
        gui::ui::clear_keyboard_focus();
        h.frames(1);
    }

    Harness& h = Harness::get();
    PickerApp* app_ = nullptr;
    fs::path home_;
};

// ---- The key table ---------------------------------------------------------------------------

TEST_F(PickerViewTest, ToolbarKeys) {
    open();
    // Nothing to go back or forward to: both icons disabled in grey, and their keys do nothing.
    for (const char* id : {"picker_back", "picker_forward"}) {
        EXPECT_FALSE(record("button", id).enabled) << id;
        EXPECT_EQ(record("button", id).colour, kLightDisabledGrey) << id;
    }
    h.alt_press(SDLK_b);
    h.alt_press(SDLK_f);
    EXPECT_EQ(current(), home_);

    picker().navigate_to(home_ / "alpha", true);
    h.frames(2);
    EXPECT_TRUE(record("button", "picker_back").enabled);
    EXPECT_EQ(record("button", "picker_back").colour, gui::ui::rgb(0, 0, 0));
    h.alt_press(SDLK_b);
    EXPECT_EQ(current(), home_);
    h.alt_press(SDLK_f);
    EXPECT_EQ(current(), home_ / "alpha");
    h.alt_press(SDLK_u);
    EXPECT_EQ(current(), home_);
    EXPECT_EQ(picker().back_history.back(), home_ / "alpha");
    picker().navigate_to("/", false);
    h.frames(2);
    EXPECT_FALSE(record("button", "picker_up").enabled);
    const auto back_before = picker().back_history;
    h.alt_press(SDLK_u);
    EXPECT_EQ(current(), "/");
    EXPECT_EQ(picker().back_history, back_before);

    // Refresh and the hidden switch re-read the folder.
    picker().navigate_to(home_, false);
    h.frames(2);
    fs::create_directory(home_ / "zeta");
    fs::create_directory(home_ / ".dotted");
    h.frames(1);
    EXPECT_FALSE(shown("item", kFolder + "zeta"));
    h.alt_press(SDLK_r);
    h.frames(1);
    EXPECT_TRUE(shown("item", kFolder + "zeta"));
    EXPECT_FALSE(shown("item", kFolder + ".dotted"));
    h.alt_press(SDLK_h);
    h.frames(1);
    EXPECT_TRUE(picker().show_hidden);
    EXPECT_TRUE(shown("item", kFolder + ".dotted"));
    EXPECT_TRUE(record("item", "picker_show_hidden").checked);
    h.alt_press(SDLK_h);
    h.frames(1);
    EXPECT_FALSE(shown("item", kFolder + ".dotted"));
}

TEST_F(PickerViewTest, NewFolderEditorKeys) {
    open();
    h.alt_press(SDLK_n);
    h.frames(1);
    ASSERT_TRUE(picker().creating_folder);
    EXPECT_EQ(record("field", "picker_new_folder_name").text, "New Folder");
    EXPECT_EQ(record("button", "picker_create").underlined, "e");
    EXPECT_EQ(record("button", "picker_cancel_new_folder").underlined, "a");
    EXPECT_FALSE(shown("button", "picker_new_folder"));
    h.alt_press(SDLK_a);
    EXPECT_FALSE(picker().creating_folder);
    EXPECT_EQ(picker().new_folder_name, "");

    // Escape closes only the editor.
    h.alt_press(SDLK_n);
    h.press(SDLK_ESCAPE);
    EXPECT_FALSE(picker().creating_folder);
    EXPECT_TRUE(picker().modal.is_open());
    EXPECT_EQ(app_->deliveries, 0);

    // Alt+E creates the folder and goes into it.
    h.alt_press(SDLK_n);
    h.alt_press(SDLK_e);
    EXPECT_TRUE(fs::is_directory(home_ / "New Folder"));
    EXPECT_EQ(current(), home_ / "New Folder");
    EXPECT_FALSE(picker().creating_folder);

    // Enter creates too; a failure keeps the editor open with the message in red.
    h.alt_press(SDLK_u);
    h.alt_press(SDLK_n);
    h.press(SDLK_RETURN);
    h.frames(1);
    EXPECT_TRUE(picker().creating_folder);
    EXPECT_EQ(picker().error_message, "'\u2068New Folder\u2069' already exists");
    EXPECT_EQ(record("label", *picker().error_message).colour, IM_COL32(255, 0, 0, 255));
    EXPECT_TRUE(picker().modal.is_open());
    picker().new_folder_name = "Second";
    h.press(SDLK_RETURN);
    EXPECT_EQ(current(), home_ / "Second");
    EXPECT_EQ(app_->deliveries, 0);

    // Enter belongs to the editor even while a toolbar button holds the keyboard focus: Back,
    // reached with the arrow keys from Up, is not pressed by it as well.
    h.click_widget("button", "picker_up");
    h.frames(1);
    ASSERT_EQ(current(), home_);
    presses(SDLK_LEFT, 1);
    h.frames(1);
    ASSERT_TRUE(record("button", "picker_back").focused);
    h.alt_press(SDLK_n);
    picker().new_folder_name = "Third";
    h.press(SDLK_RETURN);
    EXPECT_EQ(current(), home_ / "Third");
}

// The editor's field takes the keyboard focus when it opens, so typing names the folder; the
// Alt+E that creates it types no "e" into it.
TEST_F(PickerViewTest, NewFolderEditorFieldTakesTheFocus) {
    open();
    h.press(SDLK_n, KMOD_LALT, "n");
    h.frames(2);
    ASSERT_TRUE(picker().creating_folder);
    EXPECT_TRUE(record("field", "picker_new_folder_name").focused);
    EXPECT_EQ(picker().new_folder_name, "New Folder");
    type("Test");
    h.frames(1);
    EXPECT_EQ(picker().new_folder_name, "Test") << "typing replaces the proposed name";
    h.press(SDLK_e, KMOD_LALT, "e");
    h.frames(1);
    EXPECT_TRUE(fs::is_directory(home_ / "Test"));
    EXPECT_FALSE(fs::exists(home_ / "Teste"));
    EXPECT_EQ(current(), home_ / "Test");
}

// With the new-folder editor open the toolbar fits the 540-point dialog in every language: the
// field takes the room that is left, the switch going into "More…" when too little is.
TEST_F(PickerViewTest, ToolbarFitsTheDialogWithTheEditorOpen) {
    const std::vector<std::string> toolbar = {
        "picker_back",   "picker_forward",           "picker_up",   "picker_refresh",
        "picker_create", "picker_cancel_new_folder", "picker_more", "picker_show_hidden"};
    for (const vrn_installer::i18n::Locale locale : vrn_installer::i18n::Locale::ALL) {
        vrn_installer::i18n::set_locale(locale);
        open();
        h.alt_press(SDLK_n);
        h.frames(2);
        ImGuiWindow* dialog = nullptr;
        for (ImGuiWindow* w : GImGui->Windows) {
            const std::string_view name(w->Name);
            if (w->Active && name.find("###vrn_modal_") != std::string_view::npos &&
                name.find("backdrop") == std::string_view::npos && name.find('/') == name.npos)
                dialog = w;
        }
        ASSERT_NE(dialog, nullptr);
        const float right = dialog->InnerClipRect.Max.x;
        EXPECT_NEAR(dialog->Size.x, 540.0f, 0.5f);
        const gui::WidgetRecord& field = record("field", "picker_new_folder_name");
        EXPECT_GE(field.max.x - field.min.x, 80.0f) << locale.code();
        EXPECT_TRUE(shown("button", "picker_more") || shown("item", "picker_show_hidden"));
        for (const gui::WidgetRecord& r : h.records()) {
            if (std::find(toolbar.begin(), toolbar.end(), r.id) == toolbar.end() &&
                r.id != "picker_new_folder_name")
                continue;
            EXPECT_LE(r.max.x, right) << locale.code() << ": " << r.id << " " << r.text;
        }
        h.alt_press(SDLK_a);
        h.alt_press(SDLK_c);
    }
}

TEST_F(PickerViewTest, AcceptAndCancel) {
    struct Case {
        const char* what;
        std::function<void(Harness&)> act;
        std::optional<fs::path> delivered;
    };
    const Case cases[] = {
        {"Enter with nothing focused", [](Harness& h) { h.press(SDLK_RETURN); }, home_},
        {"Alt+O", [](Harness& h) { h.alt_press(SDLK_o); }, home_},
        {"OK", [](Harness& h) { h.click_widget("button", "picker_ok"); }, home_},
        {"Escape", [](Harness& h) { h.press(SDLK_ESCAPE); }, std::nullopt},
        {"Alt+C", [](Harness& h) { h.alt_press(SDLK_c); }, std::nullopt},
        {"Cancel", [](Harness& h) { h.click_widget("button", "picker_cancel"); }, std::nullopt},
    };
    for (const Case& c : cases) {
        app_->deliveries = 0;
        app_->delivered = fs::path("untouched");
        open();
        c.act(h);
        h.frames(3);
        EXPECT_EQ(app_->deliveries, 1) << c.what;
        EXPECT_EQ(app_->delivered, c.delivered) << c.what;
        EXPECT_FALSE(picker().modal.is_open()) << c.what;
        EXPECT_FALSE(shown("button", "picker_ok")) << c.what << ": a closed dialog draws nothing";
    }
    // OK sits at the right end of the bottom row, Cancel to its left.
    open();
    const gui::WidgetRecord ok = record("button", "picker_ok");
    const gui::WidgetRecord cancel = record("button", "picker_cancel");
    EXPECT_EQ(ok.underlined, "O");
    EXPECT_EQ(cancel.underlined, "C");
    EXPECT_LT(cancel.max.x, ok.min.x);
    EXPECT_NEAR(ok.min.y, cancel.min.y, 0.5f);
}

TEST_F(PickerViewTest, EnterAfterARowClickDoesNotAccept) {
    open();
    h.click_widget("item", kFolder + "alpha");
    h.frames(1);
    ASSERT_EQ(current(), home_ / "alpha");
    EXPECT_TRUE(record("item", kFolder + "alpha").focused);
    EXPECT_EQ(picker().focus_area, FocusArea::Columns);
    h.press(SDLK_RETURN);
    h.frames(1);
    EXPECT_EQ(app_->deliveries, 0);
    EXPECT_TRUE(picker().modal.is_open());
    h.alt_press(SDLK_o);
    EXPECT_EQ(app_->deliveries, 1);
    EXPECT_EQ(app_->delivered, home_ / "alpha");
}

TEST_F(PickerViewTest, ArrowKeys) {
    open();
    picker().focus_area = FocusArea::Columns;
    // Three presses in one frame move three folders down (files are skipped in folder mode).
    presses(SDLK_DOWN, 3);
    ASSERT_EQ(picker().columns[0].selected, 2u);
    EXPECT_EQ(current(), home_ / "Documents");
    h.frames(1);
    EXPECT_TRUE(record("item", kFolder + "Documents").focused);
    clear_focus();
    presses(SDLK_DOWN, 5);
    EXPECT_EQ(picker().columns[0].selected, 3u) << "stops at the last folder";
    clear_focus();
    presses(SDLK_UP, 2, KMOD_CTRL);
    EXPECT_EQ(picker().columns[0].selected, 3u) << "presses with Ctrl held do not count";
    clear_focus();  // the toolkit's navigation took them
    presses(SDLK_UP, 1);
    EXPECT_EQ(picker().columns[0].selected, 2u);

    // Right enters the selected folder's column and selects its first folder; Left goes back.
    clear_focus();
    presses(SDLK_RIGHT, 1);
    EXPECT_EQ(picker().active_column, 1u);
    EXPECT_EQ(current(), home_ / "Documents/a");
    clear_focus();
    presses(SDLK_LEFT, 3);
    EXPECT_EQ(picker().active_column, 0u) << "any number of Left presses is one step";
    EXPECT_EQ(picker().accept_selected_path(), home_ / "Documents/a");

    // While a widget holds the focus the picker leaves the arrows to the toolkit.
    picker().navigate_to(home_, false);
    h.frames(2);
    h.click_widget("item", kFolder + "alpha");
    h.frames(1);
    ASSERT_EQ(picker().focus_area, FocusArea::Columns);
    presses(SDLK_DOWN, 1);
    EXPECT_EQ(picker().columns[0].selected, 0u);

    // Outside the columns the arrows do nothing here.
    clear_focus();
    picker().focus_area = FocusArea::Toolbar;
    presses(SDLK_DOWN, 1);
    EXPECT_EQ(picker().columns[0].selected, 0u);

    // Right on a selected file does nothing (file modes select files).
    picker().mode = FilePickerMode::SelectFile;
    picker().navigate_to(home_, false);
    picker().handle_entry_click(0, 4);  // notes.txt
    picker().focus_area = FocusArea::Columns;
    clear_focus();
    presses(SDLK_RIGHT, 1);
    EXPECT_EQ(picker().active_column, 0u);
    EXPECT_EQ(picker().columns.size(), 1u);
}

// ---- Layout ----------------------------------------------------------------------------------

TEST_F(PickerViewTest, FixedDialogSize) {
    open();
    ImGuiWindow* dialog = find_window("Select Folder###vrn_modal_", false);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Size.x, 540.0f);
    EXPECT_EQ(dialog->Size.y, 380.0f);
    EXPECT_EQ(dialog->Pos.x, 30.0f);
    EXPECT_EQ(dialog->Pos.y, 60.0f);
    EXPECT_EQ(dialog->ScrollMax.y, 0.0f) << "the panels fit the dialog";
    EXPECT_EQ(record("label", "Places").style.weight, gui::text::Weight::Bold);
    const gui::WidgetRecord& header = record("label", home_.filename().string());
    EXPECT_EQ(header.style.size, 12.0f);
    EXPECT_EQ(header.style.weight, gui::text::Weight::Bold);
    // Files cannot be chosen in folder mode: a plain label in grey.
    EXPECT_EQ(record("label", kFile + "notes.txt").colour, gui::ui::rgb(68, 68, 68));
}

TEST_F(PickerViewTest, ThemeColours) {
    const struct {
        gui::SystemTheme theme;
        ImU32 disabled;
        ImU32 unselectable;
        int fill;
    } cases[] = {
        {gui::SystemTheme::Light, gui::ui::rgb(85, 85, 85), gui::ui::rgb(68, 68, 68), 255},
        {gui::SystemTheme::Dark, gui::ui::rgb(170, 170, 170), gui::ui::rgb(187, 187, 187), 0},
    };
    for (const auto& c : cases) {
        auto app = std::make_unique<PickerApp>(
            gui::GuiState([t = c.theme] { return vrn::Result<gui::SystemTheme>(t); }));
        app_ = app.get();
        h.set_app(std::move(app));
        open();
        EXPECT_EQ(record("button", "picker_back").colour, c.disabled);
        EXPECT_EQ(record("label", kFile + "notes.txt").colour, c.unselectable);
        // Below the last row, the column's own background.
        const gui::WidgetRecord& header = record("label", home_.filename().string());
        const Harness::Rgb px = h.pixel(static_cast<int>(header.min.x) + 20, 320);
        EXPECT_EQ(px.r, c.fill);
        EXPECT_EQ(px.g, c.fill);
        EXPECT_EQ(px.b, c.fill);
    }
}

// The show-hidden switch is a selectable: plain on the dialog's background while off, filled
// with the selection colour while on, in both themes.
TEST_F(PickerViewTest, ShowHiddenSwitchShowsItsState) {
    for (const gui::SystemTheme theme : {gui::SystemTheme::Light, gui::SystemTheme::Dark}) {
        auto app = std::make_unique<PickerApp>(
            gui::GuiState([theme] { return vrn::Result<gui::SystemTheme>(theme); }));
        app_ = app.get();
        h.set_app(std::move(app));
        open();
        const auto sample = [&] {
            const gui::WidgetRecord& r = record("item", "picker_show_hidden");
            const gui::WidgetRecord& back = record("button", "picker_back");
            const int y = static_cast<int>((r.min.y + r.max.y) * 0.5f);
            return std::pair{h.pixel(static_cast<int>(r.min.x) + 2, y),
                             h.pixel(static_cast<int>(back.min.x) - 3, y)};
        };
        const auto distance = [](Harness::Rgb a, Harness::Rgb b) {
            return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        };
        const auto [off, background] = sample();
        EXPECT_FALSE(record("item", "picker_show_hidden").checked);
        EXPECT_LE(distance(off, background), 3) << "off: the dialog's background";
        h.alt_press(SDLK_h);
        h.frames(1);
        EXPECT_TRUE(record("item", "picker_show_hidden").checked);
        const auto [on, background_on] = sample();
        EXPECT_GE(distance(on, background_on), 40) << "on: visibly filled";
    }
}

TEST_F(PickerViewTest, MoreMenuBelowSixHundredPoints) {
    app_->content_size = ImVec2(599.5f, 500.0f);
    open();
    EXPECT_TRUE(shown("button", "picker_more"));
    EXPECT_FALSE(shown("item", "picker_show_hidden"));
    h.alt_press(SDLK_h);
    EXPECT_TRUE(picker().show_hidden);
    h.click_widget("button", "picker_more");
    h.frames(2);  // a menu takes a frame to find its size
    ASSERT_TRUE(shown("item", "picker_show_hidden"));
    EXPECT_TRUE(record("item", "picker_show_hidden").checked);
    h.click_widget("item", "picker_show_hidden");
    h.frames(2);
    EXPECT_FALSE(picker().show_hidden);
    EXPECT_FALSE(shown("item", "picker_show_hidden")) << "the menu closed";

    app_->content_size = ImVec2(600.0f, 500.0f);
    h.frames(2);
    EXPECT_FALSE(shown("button", "picker_more"));
    EXPECT_TRUE(shown("item", "picker_show_hidden"));
    EXPECT_EQ(record("item", "picker_show_hidden").underlined, "h");
}

TEST_F(PickerViewTest, NoColumnDisablesOk) {
    open();
    picker().columns.clear();
    h.frames(2);
    EXPECT_FALSE(record("button", "picker_ok").enabled);
    EXPECT_EQ(record("button", "picker_ok").colour, kLightDisabledGrey);
    EXPECT_TRUE(shown("label", "Path:"));
    EXPECT_FALSE(shown("field", "picker_path"));
    h.alt_press(SDLK_o);
    h.press(SDLK_RETURN);
    EXPECT_EQ(app_->deliveries, 0);
    EXPECT_TRUE(picker().modal.is_open());
    // The places still lead somewhere.
    h.click_widget("item", "\U0001F4C4 Documents");
    h.frames(1);
    EXPECT_EQ(current(), home_ / "Documents");
    EXPECT_TRUE(record("button", "picker_ok").enabled);
}

TEST_F(PickerViewTest, ReopenedDialogStartsAtTheLastColumn) {
    open(home_ / "Documents/a/b");
    ASSERT_EQ(picker().columns.size(), 3u);
    const auto strip = [&] {
        return find_window("picker_strip_" + std::to_string(picker().open_count) + "_", true);
    };
    ASSERT_NE(strip(), nullptr);
    EXPECT_GT(strip()->ScrollMax.x, 0.0f);
    EXPECT_EQ(strip()->Scroll.x, strip()->ScrollMax.x);
    ImGui::SetScrollX(strip(), 0.0f);
    h.frames(2);
    EXPECT_EQ(strip()->Scroll.x, 0.0f);
    h.alt_press(SDLK_c);
    open();
    ASSERT_NE(strip(), nullptr);
    EXPECT_EQ(strip()->Scroll.x, strip()->ScrollMax.x);
    EXPECT_GT(strip()->Scroll.x, 0.0f);
}

TEST_F(PickerViewTest, TitleBarCloseDeliversNothing) {
    open();
    ImGuiWindow* dialog = find_window("Select Folder###vrn_modal_", false);
    ASSERT_NE(dialog, nullptr);
    const ImRect title = dialog->TitleBarRect();
    const float button = GImGui->FontSize;
    h.click(title.Max.x - GImGui->Style.FramePadding.x - button * 0.5f, title.GetCenter().y);
    h.frames(2);
    EXPECT_FALSE(picker().modal.is_open());
    EXPECT_EQ(app_->deliveries, 0);
    EXPECT_FALSE(shown("button", "picker_ok"));
}

// ---- Clicks and the path field ---------------------------------------------------------------

TEST_F(PickerViewTest, ClicksAndDoubleClicks) {
    open();
    double_click(kFolder + "alpha");
    EXPECT_EQ(picker().columns.size(), 2u) << "alpha became the current folder";
    EXPECT_EQ(current(), home_ / "alpha");
    // The first click had opened alpha already; the navigation records it all the same.
    EXPECT_EQ(picker().back_history, std::deque<fs::path>{home_ / "alpha"});

    // A double click on a row of a full strip: the first click opens a column and scrolls
    // the strip, so the second press lands on another spot of the columns; the double click
    // still belongs to the row first clicked.
    fs::create_directories(home_ / "deep/x/y");
    picker().navigate_to(home_ / "deep/x", true);
    h.frames(2);
    const auto last_strip_scroll = [&] {
        ImGuiWindow* w =
            find_window("picker_strip_" + std::to_string(picker().open_count) + "_", true);
        return w != nullptr ? w->Scroll.x : -1.0f;
    };
    const float before = last_strip_scroll();
    double_click(kFolder + "y");
    EXPECT_GT(last_strip_scroll(), before);
    EXPECT_EQ(current(), home_ / "deep/x/y");
    EXPECT_EQ(picker().back_history.back(), home_ / "deep/x/y");
    EXPECT_EQ(picker().columns[2].selected, 0u);

    h.click_widget("item", "\U0001F4C4 Documents");
    h.frames(1);
    EXPECT_EQ(current(), home_ / "Documents");
    EXPECT_EQ(picker().sidebar_focus_index, 1u);
    EXPECT_EQ(picker().focus_area, FocusArea::Sidebar);
    EXPECT_TRUE(record("item", "\U0001F4C4 Documents").checked);
    EXPECT_EQ(picker().back_history.back(), home_ / "deep/x/y");
}

TEST_F(PickerViewTest, PathFieldNavigatesWhenItLosesFocus) {
    open();
    const auto type_path = [&](const std::string& text) {
        h.click_widget("field", "picker_path");
        h.press(SDLK_a, KMOD_CTRL);
        type(text);
        h.frames(1);
        EXPECT_EQ(current(), home_) << "nothing happens while the field has the focus";
        h.click_widget("label", "Places");  // the focus leaves the field
        h.frames(2);
    };
    type_path((home_ / "Documents/a").string());
    EXPECT_EQ(current(), home_ / "Documents/a");
    EXPECT_EQ(picker().back_history.back(), home_);
    EXPECT_EQ(record("field", "picker_path").text, (home_ / "Documents/a").string());

    picker().navigate_to(home_, false);
    h.frames(1);
    type_path("/no/such/folder");
    EXPECT_EQ(current(), home_);
    EXPECT_EQ(picker().error_message, "Invalid path: \u2068/no/such/folder\u2069");
    EXPECT_EQ(record("field", "picker_path").text, home_.string()) << "shows the folder again";

    // A relative text is taken against the working folder.
    const fs::path old = fs::current_path();
    fs::current_path(home_);
    type_path("beta");
    fs::current_path(old);
    EXPECT_EQ(current(), home_ / "beta");
    EXPECT_EQ(picker().error_message, std::nullopt);
}

// ---- The Options page ------------------------------------------------------------------------

class OptionsBrowseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.reset();
        ::setenv("USER", "vrn-picker-test-nobody", 1);
        gui_test::clear_language_env();
        fs::create_directories(h.home() / "target");
        auto app = gui::InstallerApp::make(h.ctx(), engine.services());
        app_ = app.get();
        h.set_app(std::move(app));
        h.frames(3);
        app_->page = gui::WizardPage::Options;
        h.frames(3);
    }
    void TearDown() override {
        h.set_app(nullptr);
        engine.join();
    }
    Harness& h = Harness::get();
    gui_test::FakeEngine engine;
    gui::InstallerApp* app_ = nullptr;
};

TEST_F(OptionsBrowseTest, BrowseOpensThePickerAndOkWritesTheFolderBack) {
    const fs::path before = app_->app_state.config.install_dir;
    h.alt_press(SDLK_b);
    h.frames(2);
    FilePicker& p = app_->install_dir_picker.picker;
    ASSERT_TRUE(p.modal.is_open());
    // The page's keys are off while the picker is open: R refreshes, N opens the editor.
    h.alt_press(SDLK_r);
    h.alt_press(SDLK_n);
    EXPECT_FALSE(app_->storage_dir_picker.picker.modal.is_open());
    EXPECT_EQ(app_->page, gui::WizardPage::Options);
    EXPECT_TRUE(p.creating_folder);
    h.press(SDLK_ESCAPE);
    h.alt_press(SDLK_c);
    EXPECT_EQ(app_->app_state.config.install_dir, before) << "Cancel changes nothing";

    h.alt_press(SDLK_b);
    h.frames(2);
    app_->install_dir_picker.picker.navigate_to(h.home() / "target", true);
    h.alt_press(SDLK_o);
    EXPECT_EQ(app_->app_state.config.install_dir, h.home() / "target");
    EXPECT_EQ(app_->install_dir_picker.selected_path, std::nullopt) << "taken out";
    h.frames(2);
    EXPECT_EQ(h.find("field", "install_dir")->text, (h.home() / "target").string());
    EXPECT_EQ(app_->app_state.config.storage_dir.empty(), false);
}

// While the picker is open Tab walks its own (enabled) widgets, wrapping around, and never the
// page's.
TEST_F(OptionsBrowseTest, TabStaysInTheOpenPicker) {
    h.alt_press(SDLK_b);
    h.frames(2);
    ASSERT_TRUE(app_->install_dir_picker.picker.modal.is_open());
    std::set<std::string> reached;
    for (int i = 0; i < 40; ++i) {
        h.press(SDLK_TAB);
        h.frames(1);
        for (const gui::WidgetRecord& r : h.records()) {
            if (r.focused) reached.insert(r.id);
        }
    }
    for (const char* id : {"picker_up", "picker_refresh", "picker_new_folder", "picker_show_hidden",
                           "picker_path", "picker_cancel", "picker_ok"}) {
        EXPECT_TRUE(reached.count(id)) << id;
    }
    for (const char* id : {"install_dir", "install_dir_browse", "next", "back"}) {
        EXPECT_FALSE(reached.count(id)) << id << " is on the page behind";
    }
    EXPECT_TRUE(app_->install_dir_picker.picker.modal.is_open()) << "Tab pressed nothing";
}

}  // namespace
