// The widget layer on the offscreen window: access keys, modal dialogs, focus scopes, the
// screen helpers and the theme with its detector.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "harness.h"
#include "installer/gui/toolkit/toolkit.h"
#include "utilities/system_theme/system_theme.h"

namespace {

namespace gui = vrn_installer::gui;
using gui_test::Harness;

// Adapter that lets a test supply its frame as a lambda. `body` has to be set before the first
// frame, because calling an empty std::function throws.
struct LambdaApp final : gui::shell::App {
    std::function<void(gui::Context&)> body;
    void update(gui::Context& ctx) override { body(ctx); }
};

// Draws `page` in a window that covers the whole window, as the wizard's central panel does.
void in_page(gui::Context& ctx, const std::function<void()>& page) {
    // Position and size apply to the next Begin only, so they are set again on each call and the
    // page follows a change of the content size.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ctx.content_size());
    // NoBringToFrontOnFocus matters with dialogs: a click on the page must not raise it above the
    // dialog window.
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration |
                             ImGuiWindowFlags_NoBringToFrontOnFocus |
                             ImGuiWindowFlags_NoSavedSettings;
    // While a dialog is up, the page is still drawn but ImGui gives it no mouse or navigation
    // input. The flag is read here, at the time of the call, so a caller that also shows a dialog
    // has to consider which of the two it draws first.
    if (ctx.modal_layer_active()) flags |= ImGuiWindowFlags_NoInputs;
    // ImGui takes the id from the "###" part, which keeps it constant. End has to follow Begin
    // whatever Begin returns, so its result is not looked at.
    ImGui::Begin("###page", nullptr, flags);
    page();
    ImGui::End();
}

// Fixture for the cases that need a drawn window. They share one harness, so SetUp resets it
// before each case, and a body set by one case must not be relied on in the next.
class ToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Harness::get().reset();
        Harness::get().ctx().set_fonts(vrn_installer::gui::text::installer_font_definitions());
    }
    // Installs the body as the app and draws two frames, so the body has already run and widgets
    // can be looked up when this returns. Bodies capture test locals by reference, hence frames
    // that use them may be drawn only while those locals are alive.
    void run(std::function<void(gui::Context&)> body) {
        auto app = std::make_unique<LambdaApp>();
        app->body = std::move(body);
        Harness::get().set_app(std::move(app));
        Harness::get().frames(2);
    }
    Harness& h = Harness::get();
};

// ---- Access keys -----------------------------------------------------------------------------

TEST(AccessKeyText, UnderlinesTheFirstMatchInTheCaseTheLabelWritesIt) {
    // Each row lists the expected pieces as text and underline flag. "xAa" with 'a' underlines the
    // capital, since the first match wins and case is ignored. "Éé" with 'é' skips the capital, so
    // that folding does not reach É. A label without its key stays one plain piece, and an empty
    // label still gives one empty piece rather than none.
    const struct {
        std::string label;
        char32_t key;
        std::vector<std::pair<std::string, bool>> sections;
    } cases[] = {
        {"Quick Install", U'Q', {{"Q", true}, {"uick Install", false}}},
        {"Quick Install", U'q', {{"Q", true}, {"uick Install", false}}},
        {"quick", U'Q', {{"q", true}, {"uick", false}}},
        {"Back", U'A', {{"B", false}, {"a", true}, {"ck", false}}},
        {"xAa", U'a', {{"x", false}, {"A", true}, {"a", false}}},
        {"Next", U't', {{"Nex", false}, {"t", true}}},
        {"Zurück", U'Q', {{"Zurück", false}}},
        {"Éé", U'é', {{"É", false}, {"é", true}}},
        {"Help?", U'?', {{"Help", false}, {"?", true}}},
        {"", U'A', {{"", false}}},
    };
    for (const auto& c : cases) {
        const gui::ui::StyledText t =
            gui::format_access_key_text(c.label, c.key, IM_COL32(1, 2, 3, 255), std::nullopt);
        // Reduced to pairs of text and flag, which gtest can compare and print in one go.
        std::vector<std::pair<std::string, bool>> got;
        for (const auto& s : t.sections) got.emplace_back(s.text, s.underline);
        EXPECT_EQ(got, c.sections) << c.label;
        EXPECT_EQ(t.colour, IM_COL32(1, 2, 3, 255));
        // Joined together, the pieces must give back the label, so splitting loses or repeats no
        // characters.
        EXPECT_EQ(t.plain(), c.label);
    }
}

// Letters map regardless of case and digits to their own key. The two other characters tried, '?'
// and 'é', fall back to A; the button test below relies on this when Alt+A presses "Help?".
TEST(AccessKeyText, KeysOfCharacters) {
    EXPECT_EQ(gui::key_of_character(U'q'), gui::Key::Q);
    EXPECT_EQ(gui::key_of_character(U'Q'), gui::Key::Q);
    EXPECT_EQ(gui::key_of_character(U'7'), gui::Key::Num7);
    EXPECT_EQ(gui::key_of_character(U'?'), gui::Key::A);
    EXPECT_EQ(gui::key_of_character(U'é'), gui::Key::A);
}

TEST_F(ToolkitTest, AccessKeysFireOnceForEveryButtonOfTheirKey) {
    // An entry appears only when a button fires, so an empty map means that nothing was pressed.
    std::map<std::string, int> fired;
    bool enabled = true;
    run([&](gui::Context& ctx) {
        // Passed on in each frame from the captured flag, so changing `enabled` in the test takes
        // effect with the next frame.
        ctx.set_access_keys_enabled(enabled);
        in_page(ctx, [&] {
            const struct {
                const char* id;
                const char* label;
                char32_t key;
            } buttons[] = {{"quick", "Quick", U'Q'},
                           {"quit", "Quit", U'q'},
                           {"help", "Help?", U'?'},
                           {"plain", "Back", U'Z'}};
            for (const auto& b : buttons) {
                if (gui::access_key_button(
                        ctx, b.id,
                        gui::AccessKeyButton{b.label, b.key, std::nullopt, std::nullopt})) {
                    ++fired[b.id];
                }
            }
        });
    });
    // Compares the whole map, so a press of an unexpected button fails as well, then clears it so
    // that each step counts from zero.
    const auto expect = [&](std::map<std::string, int> want, const char* what) {
        EXPECT_EQ(fired, want) << what;
        fired.clear();
    };
    h.alt_press(SDLK_q);
    // One more frame after the press: the counts must still be 1, which shows that the press is
    // not answered a second time.
    h.frames(1);
    expect({{"quick", 1}, {"quit", 1}}, "Alt+Q presses both buttons with Q, once");
    h.alt_press(SDLK_a);
    expect({{"help", 1}}, "a key that is no letter or digit answers Alt+A");
    h.alt_press(SDLK_z);
    expect({{"plain", 1}}, "a label without its key is still pressed");
    const gui::WidgetRecord* plain = h.find("button", "plain");
    ASSERT_NE(plain, nullptr);
    // 'Z' does not occur in "Back", so nothing is underlined although the key works.
    EXPECT_EQ(plain->underlined, "");
    EXPECT_EQ(h.find("button", "quick")->underlined, "Q");

    // The key first, Alt only afterwards: no new press of the key, nothing happens.
    h.frame({Harness::key_down(SDLK_q), Harness::key_up(SDLK_q)});
    h.frame({Harness::key_down(SDLK_LALT, KMOD_LALT)});
    expect({}, "Alt after the key does not press");
    // A repeat of the key while Alt is held does.
    h.frame({Harness::key_down(SDLK_q, KMOD_LALT, true)});
    expect({{"quick", 1}, {"quit", 1}}, "a repeat with Alt held presses");
    // Releases both keys, so the click below starts with no key held.
    h.frame({Harness::key_up(SDLK_q, KMOD_LALT), Harness::key_up(SDLK_LALT)});

    // A click and the access key in the same frame activate once.
    const gui::WidgetRecord* quick = h.find("button", "quick");
    ASSERT_NE(quick, nullptr);
    const float x = (quick->min.x + quick->max.x) / 2;
    const float y = (quick->min.y + quick->max.y) / 2;
    // The button goes down in one frame and up in the next. The release completes the click, so
    // the following frame holds both the click and Alt+Q. "quick" is then activated in two ways
    // but must count 1, while "quit" gets its 1 from the key alone.
    h.frame({Harness::mouse_move(x, y), Harness::mouse_button(true, x, y)});
    h.frame({Harness::mouse_button(false, x, y), Harness::key_down(SDLK_LALT, KMOD_LALT),
             Harness::key_down(SDLK_q, KMOD_LALT)});
    expect({{"quick", 1}, {"quit", 1}}, "click and key together count once");
    h.frame({Harness::key_up(SDLK_q, KMOD_LALT), Harness::key_up(SDLK_LALT)});

    enabled = false;
    h.alt_press(SDLK_q);
    expect({}, "access keys switched off for the region");
}

// Text the system delivers with a key press reaches a focused field only when no shortcut
// modifier is held; AltGr (right Alt, on Windows with Ctrl) still types the letters it makes.
TEST_F(ToolkitTest, TextTypedWithAShortcutModifierReachesNoField) {
    std::string value;
    run([&](gui::Context& ctx) {
        in_page(ctx, [&] { gui::ui::text_field(ctx, "field", value); });
    });
    h.click_widget("field", "field");
    h.frames(1);
    // With right Alt the outcome depends on the text as well as the modifier: "n" is dropped as a
    // shortcut, while "ą" counts as typed and arrives. Shift alone does not hold text back, but
    // Alt with Shift does.
    const struct {
        Uint16 mod;
        SDL_Keycode key;
        const char* typed;
        const char* arrives;
    } cases[] = {
        {KMOD_NONE, SDLK_n, "n", "n"},
        {KMOD_LSHIFT, SDLK_n, "N", "N"},
        {KMOD_LALT, SDLK_n, "n", ""},
        {KMOD_LALT | KMOD_LSHIFT, SDLK_b, "B", ""},
        {KMOD_LCTRL, SDLK_e, "e", ""},
        {KMOD_LGUI, SDLK_e, "e", ""},
        {KMOD_RALT, SDLK_n, "n", ""},                          // right Alt as Alt
        {KMOD_RALT, SDLK_a, "\u0105", "\u0105"},               // AltGr+A on a Polish layout: ą
        {KMOD_LCTRL | KMOD_RALT, SDLK_e, "\u0119", "\u0119"},  // AltGr on Windows: ę
    };
    for (const auto& c : cases) {
        // The field keeps its text from row to row, so each row is checked as an addition to what
        // was there. After the first two rows it holds "nN", and the four rows after them must
        // leave it so.
        const std::string before = value;
        h.press(c.key, c.mod, c.typed);
        h.frames(1);
        EXPECT_EQ(value, before + c.arrives) << "modifiers " << c.mod << ", text " << c.typed;
    }
}

// ---- Modal dialogs --------------------------------------------------------------------------

struct ModalProbe {
    gui::Modal modal{"Dialog"};
    bool ran = false;
    bool focus_in_contents = false;
    ImVec2 window_min, window_max;
    float title_height = 0;
    int page_clicks = 0;
    // Escape is observed in two ways, through the context here and through ImGui's own key state
    // below. A dialog that takes the key has to hide it from both.
    bool page_saw_escape = false;
    bool toolkit_saw_escape = false;

    // The dialog comes before the page on purpose: an Escape it takes must already be gone when
    // the page reads the keys. The geometry fields are written only while the contents run, so
    // after closing they keep the values of the last frame shown.
    void draw(gui::Context& ctx) {
        // Cleared first, so that a frame in which the dialog is closed, or closes before drawing,
        // leaves it false.
        ran = false;
        modal.set_size(ImVec2(220, 140));
        if (modal.is_open()) {
            ran = modal.show(ctx, [&](gui::Context& c) {
                focus_in_contents = gui::ui::has_keyboard_focus();
                window_min = ImGui::GetWindowPos();
                window_max = ImVec2(window_min.x + ImGui::GetWindowWidth(),
                                    window_min.y + ImGui::GetWindowHeight());
                title_height = ImGui::GetCurrentWindow()->TitleBarHeight();
                gui::ui::button(c, "inside", "Inside");
            });
        }
        in_page(ctx, [&] {
            if (gui::ui::button(ctx, "page_button", "Page button")) ++page_clicks;
            page_saw_escape = ctx.key_pressed(gui::Key::Escape);
            // The last argument turns off key repeat, so only a new press counts.
            toolkit_saw_escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
        });
    }
};

TEST_F(ToolkitTest, ModalOpensClearingFocusAndBlocksThePage) {
    ModalProbe p;
    run([&](gui::Context& ctx) { p.draw(ctx); });
    // The page button takes the focus, then the dialog opens.
    h.frame();
    const gui::WidgetRecord* page_button = h.find("button", "page_button");
    ASSERT_NE(page_button, nullptr);
    h.click_widget("button", "page_button");
    EXPECT_EQ(p.page_clicks, 1);
    EXPECT_TRUE(gui::ui::has_keyboard_focus());

    // open() arms a one-time clearing of the focus and the first show uses it up. The steps below
    // follow the flag: false before opening, true after open(), false after one frame, and still
    // false when open() is called on the dialog already shown.
    EXPECT_FALSE(p.modal.focus_clear_pending());
    p.modal.open();
    EXPECT_TRUE(p.modal.is_open());
    EXPECT_TRUE(p.modal.focus_clear_pending());
    p.modal.open();  // opening an open dialog changes nothing else
    h.frame();
    EXPECT_TRUE(p.ran);
    EXPECT_FALSE(p.focus_in_contents) << "the first show clears the keyboard focus";
    EXPECT_FALSE(p.modal.focus_clear_pending());
    p.modal.open();
    EXPECT_FALSE(p.modal.focus_clear_pending());

    // Centred on half the content size.
    EXPECT_NEAR((p.window_min.x + p.window_max.x) / 2, 300, 1.5);
    EXPECT_NEAR((p.window_min.y + p.window_max.y) / 2, 250, 1.5);

    // The page behind takes no clicks, and the backdrop darkens it to about half.
    h.frame();
    // A point near the lower left corner, outside the centred dialog, so it shows the page under
    // the backdrop. The same point is read again after closing, for comparison.
    const auto dark = h.pixel(3, 497);
    h.click((page_button->min.x + page_button->max.x) / 2,
            (page_button->min.y + page_button->max.y) / 2);
    EXPECT_EQ(p.page_clicks, 1);
    p.modal.close();
    h.frames(2);
    const auto light = h.pixel(3, 497);
    // The backdrop leaves 128/255 of the page colour: a channel of 240 becomes about 120, and a
    // difference of 3 is allowed for rounding in the blending.
    EXPECT_NEAR(dark.r, light.r * 128 / 255, 3);
    EXPECT_NEAR(dark.g, light.g * 128 / 255, 3);
}

TEST_F(ToolkitTest, ModalEscapeHandling) {
    ModalProbe p;
    run([&](gui::Context& ctx) { p.draw(ctx); });
    // Shift and Alt do not stop Escape from closing the dialog, but Ctrl does. In the Ctrl row the
    // dialog stays open and drawn, and the page still sees the key.
    const struct {
        Uint16 mod;
        bool closes;
    } cases[] = {{KMOD_NONE, true}, {KMOD_LSHIFT, true}, {KMOD_LALT, true}, {KMOD_LCTRL, false}};
    for (const auto& c : cases) {
        p.modal.open();
        h.frame();
        ASSERT_TRUE(p.ran);
        std::vector<SDL_Event> events;
        // Modifier keys go down before Escape in the same frame, so they are already held when
        // Escape is handled.
        if (c.mod & KMOD_CTRL) events.push_back(Harness::key_down(SDLK_LCTRL, c.mod));
        if (c.mod & KMOD_SHIFT) events.push_back(Harness::key_down(SDLK_LSHIFT, c.mod));
        if (c.mod & KMOD_ALT) events.push_back(Harness::key_down(SDLK_LALT, c.mod));
        events.push_back(Harness::key_down(SDLK_ESCAPE, c.mod));
        h.frame(events);
        EXPECT_EQ(p.modal.is_open(), !c.closes) << c.mod;
        EXPECT_EQ(p.ran, !c.closes) << "a dialog closed by Escape is not drawn in that frame";
        // The press taken by the dialog is gone for everything drawn after it.
        EXPECT_EQ(p.page_saw_escape, !c.closes) << c.mod;
        EXPECT_EQ(p.toolkit_saw_escape, !c.closes) << c.mod;
        // Everything is released, including keys this row never pressed, so that the next row's
        // Escape is a new press. The close() after it is needed for the Ctrl row, whose dialog is
        // still open.
        h.frame({Harness::key_up(SDLK_ESCAPE), Harness::key_up(SDLK_LCTRL),
                 Harness::key_up(SDLK_LSHIFT), Harness::key_up(SDLK_LALT)});
        p.modal.close();
        h.frame();
    }
    // Switched off, Escape stays with the contents.
    p.modal.set_close_on_escape(false);
    p.modal.open();
    h.frame();
    // The page sees the key even though the dialog is open, so it is the taking of Escape that
    // hides it and not the mere presence of a dialog.
    h.frame({Harness::key_down(SDLK_ESCAPE)});
    EXPECT_TRUE(p.modal.is_open());
    EXPECT_TRUE(p.page_saw_escape);
    h.frame({Harness::key_up(SDLK_ESCAPE)});
}

TEST_F(ToolkitTest, ModalTitleBarCloseButton) {
    ModalProbe p;
    run([&](gui::Context& ctx) { p.draw(ctx); });
    p.modal.open();
    h.frames(2);
    ASSERT_TRUE(p.ran);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float size = ImGui::GetFontSize();
    // Aims at the centre of the close button, which ImGui sets one frame padding in from the right
    // edge and makes as wide as the font size. With a padding of 4 and a font size of 14, the
    // click lands 11 points left of the edge.
    h.click(p.window_max.x - style.FramePadding.x - size / 2, p.window_min.y + p.title_height / 2);
    EXPECT_FALSE(p.modal.is_open());
    EXPECT_FALSE(p.modal.focus_clear_pending());
    h.frame();
    EXPECT_FALSE(p.ran);
    // Reopened, it is where it was.
    const ImVec2 before = p.window_min;
    // `before` still holds the position of the last frame shown, because closed frames do not
    // write it. The comparison is exact: reopening must not shift the dialog at all.
    p.modal.open();
    h.frame();
    EXPECT_EQ(p.window_min.x, before.x);
    EXPECT_EQ(p.window_min.y, before.y);
}

TEST_F(ToolkitTest, ModalIdsAreUnique) {
    gui::Modal a("Same");
    gui::Modal b("Same");
    // ImGui uses 0 for "no item", so it cannot serve as an id. Two dialogs with one title need
    // different ids, or they would share their window state.
    EXPECT_NE(a.id(), 0u);
    EXPECT_NE(a.id(), b.id());
}

TEST_F(ToolkitTest, FocusScopeAnchorTakesKeyboardFocus) {
    const gui::FocusScope scope("file_picker_sidebar_scope:test");
    // The id follows from the string alone: equal strings give equal ids across objects, so code
    // in different places can name the same scope.
    EXPECT_EQ(scope.id(), gui::FocusScope("file_picker_sidebar_scope:test").id());
    EXPECT_NE(scope.id(), gui::FocusScope("file_picker_columns_scope:test").id());
    bool focus_now = false;
    gui::FocusResponse response;
    ImVec2 cursor_before, cursor_after;
    run([&](gui::Context& ctx) {
        in_page(ctx, [&] {
            gui::ui::button(ctx, "a", "A button");
            cursor_before = ImGui::GetCursorPos();
            response = scope.anchor(ctx);
            cursor_after = ImGui::GetCursorPos();
            if (focus_now) {
                // Asked for once and then switched off. The request comes after anchor() in the
                // frame, so the response of that frame cannot show it yet; the second of the two
                // frames drawn below does.
                gui::ui::focus_item(scope.id());
                focus_now = false;
            }
        });
    });
    EXPECT_FALSE(response.has_focus);
    EXPECT_EQ(cursor_before.y, cursor_after.y) << "the anchor takes no space";
    focus_now = true;
    h.frames(2);
    EXPECT_TRUE(response.has_focus);
    EXPECT_EQ(response.id, scope.id());
}

// ---- Glyphs --------------------------------------------------------------------------------

// Labels in every style the pages draw, black on the light page, through several builds of the
// atlas (each with a few more characters, so that every glyph moves in it and the atlas height
// changes): each letter's lowest row of ink is the baseline (all of them stand on it with a
// vertical stem), and the labels look the same in every build.
TEST_F(ToolkitTest, GlyphsStayOnTheirBaselineAcrossAtlasBuilds) {
    namespace text = vrn_installer::gui::text;
    const std::string letters = "EFHILMNT hilmnr";
    // The labels are drawn in this order, and the checks pair the recorded label i with style i,
    // so the order here and in the drawing loop must stay the same.
    const text::TextStyle styles[] = {
        {text::Family::Proportional, text::Weight::Regular, 14.0f},
        {text::Family::Proportional, text::Weight::Bold, 14.0f},
        {text::Family::Proportional, text::Weight::Italic, 14.0f},
        {text::Family::Proportional, text::Weight::Regular, 20.0f},
        {text::Family::Proportional, text::Weight::Regular, 18.0f},
        {text::Family::Proportional, text::Weight::Regular, 12.0f},
        {text::Family::Monospace, text::Weight::Regular, 12.0f},
        {text::Family::Proportional, text::Weight::Bold, 32.0f},
    };
    run([&](gui::Context& ctx) {
        in_page(ctx, [&] {
            for (const text::TextStyle& style : styles) {
                gui::ui::label(ctx, letters,
                               gui::ui::LabelOptions{style, gui::ui::rgb(0, 0, 0), false});
            }
        });
    });
    // Ink is measured against a page whose red is 240: bare page gives 0 and full black 240. The
    // threshold of 128 used below is met by a red of 112 or less, which leaves out faint
    // antialiased edges.
    const auto ink = [&](int x, int y) { return 240 - h.pixel(x, y).r; };
    const auto check_baselines = [&](int build) {
        const auto labels = h.all("label");
        // An ASSERT inside this lambda leaves only the lambda, so the test goes on with its next
        // step after such a failure.
        ASSERT_EQ(labels.size(), std::size(styles));
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const gui::WidgetRecord& r = *labels[i];
            ImFont* font = h.ctx().text().font(styles[i]);
            ASSERT_NE(font, nullptr);
            // The pen position is followed by hand from here, as ImGui lays out text: each glyph
            // covers X0 to X1 from the pen, then the pen moves by AdvanceX.
            float x = std::floor(r.min.x);
            std::set<int> bottoms;
            for (char c : letters) {
                const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c));
                ASSERT_NE(g, nullptr);
                int bottom = -1;
                // Scans the pixel columns of one glyph. With the pen at 10, X0 of 1 and X1 of 8,
                // these are columns 11 to 17. The space has no ink, so its loop does not run, yet
                // the pen still advances past it.
                for (int px = static_cast<int>(x + g->X0); c != ' ' && px < x + g->X1; ++px) {
                    for (int y = static_cast<int>(r.min.y); y < r.max.y; ++y) {
                        if (ink(px, y) >= 128) bottom = std::max(bottom, y);
                    }
                }
                // A letter with no ink at all puts in -1, which makes a second value in the set
                // and fails the check below.
                if (c != ' ') bottoms.insert(bottom);
                x += g->AdvanceX;
            }
            EXPECT_EQ(bottoms.size(), 1u)
                << "build " << build << ", style " << i << " (" << styles[i].size
                << " points): lowest ink rows " << ::testing::PrintToString(bottoms);
        }
    };
    // Collects the ink of the label rectangles in a fixed order by label, row and column. A moved,
    // resized or differently drawn glyph therefore changes the vector.
    const auto snapshot = [&] {
        std::vector<int> out;
        for (const gui::WidgetRecord* r : h.all("label")) {
            for (int y = static_cast<int>(r->min.y); y < r->max.y; ++y) {
                for (int x = static_cast<int>(r->min.x); x < r->max.x; ++x)
                    out.push_back(ink(x, y));
            }
        }
        return out;
    };
    h.frames(2);
    check_baselines(0);
    const std::vector<int> first = snapshot();
    std::set<int> heights{h.ctx().text().stats().height};
    // Rare Han characters, which no catalogue holds.
    const char* const additions[] = {"\u9F98\u9F96", "\u9F7E\u9F7D\u9F7C", "\u9F6F\u9F6E",
                                     "\u9F5F\u9F5E\u9F5D\u9F5C"};
    int build = 0;
    for (const char* more : additions) {
        // The new characters appear in no label. They only force another atlas, so any change in
        // the label pixels comes from the rebuild.
        h.ctx().text().add_characters(more);
        h.frames(3);
        heights.insert(h.ctx().text().stats().height);
        check_baselines(++build);
        // Compared inside EXPECT_TRUE so that a mismatch does not print thousands of pixel values.
        EXPECT_TRUE(first == snapshot()) << "build " << build << " draws the labels alike";
    }
    // Guards the test itself: if the atlas kept its height, the comparisons above would pass
    // without having tried the case they are for.
    EXPECT_GE(heights.size(), 3u) << "the atlas height changed with the builds";
}

// ---- Screen helpers -------------------------------------------------------------------------

TEST(ScreenHelpers, Sizes) {
    // The fill rows fit 82% of the width, held to 320 to 860, and 78% of the height, held to 240
    // to 760; a width of 200 thus gives 320, more than the window has. The browser rows fit 90% of
    // the width up to 860, and the smaller of 82% of the height and the height less 120, up to
    // 760. A height of 500 gives 380 rather than 410, and 900 gives 738 rather than 780.
    const struct {
        float w, h;
        ImVec2 fill, browser;
    } cases[] = {
        {500, 500, {410, 390}, {450, 380}},  {1200, 1000, {860, 760}, {860, 760}},
        {300, 300, {320, 240}, {270, 180}},  {200, 300, {320, 240}, {180, 180}},
        {1000, 900, {820, 702}, {860, 738}}, {600, 500, {492, 390}, {540, 380}},
    };
    for (const auto& c : cases) {
        const ImVec2 fill = gui::utils::fill_most_of_screen(c.w, c.h);
        const ImVec2 browser = gui::utils::file_browser_pleasant_size(c.w, c.h);
        EXPECT_NEAR(fill.x, c.fill.x, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(fill.y, c.fill.y, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(browser.x, c.browser.x, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(browser.y, c.browser.y, 0.01) << c.w << "x" << c.h;
    }
}

TEST_F(ToolkitTest, ScreenHelpersReadTheContentArea) {
    const struct {
        float w;
        bool small;
    } widths[] = {{600.0f, false}, {599.5f, true}, {320.0f, true}, {601.0f, false}};
    // The limit itself is not small: 599.5 is, 600 is not.
    for (const auto& c : widths) {
        // Begins a frame with no events, only to set the content size that the helpers read.
        h.ctx().begin_frame({}, {}, ImVec2(c.w, 400));
        EXPECT_EQ(gui::utils::screen_width_small(h.ctx()), c.small) << c.w;
        EXPECT_EQ(gui::utils::screen_center(h.ctx()).x, c.w * 0.5f);
        EXPECT_EQ(gui::utils::screen_center(h.ctx()).y, 200.0f);
    }
    h.ctx().begin_frame({}, {}, ImVec2(600, 500));
    // The overloads that take the context must agree with the numeric ones: 600 by 500 gives 492
    // and 380, as in the table above.
    EXPECT_EQ(gui::utils::fill_most_of_screen(h.ctx()).x, 492.0f);
    EXPECT_EQ(gui::utils::file_browser_pleasant_size(h.ctx()).y, 380.0f);
}

// ---- Theme ----------------------------------------------------------------------------------

TEST_F(ToolkitTest, AutoAsksTheDetectorOnceAndSharesItsCells) {
    using vrn_installer::record::ThemePreference;
    const struct {
        std::optional<gui::SystemTheme> detected;  // absent: the detector fails
        bool dark;
    } cases[] = {{gui::SystemTheme::Dark, true},
                 {gui::SystemTheme::Light, false},
                 {gui::SystemTheme::Unspecified, false},
                 {std::nullopt, false}};
    for (const auto& c : cases) {
        int asked = 0;
        // The detector counts its calls. Handing it over must not run it, which is why the attempt
        // flag is still false before the first update.
        gui::GuiState state([&]() -> vrn::Result<gui::SystemTheme> {
            ++asked;
            if (!c.detected) return vrn::fail("no setting");
            return *c.detected;
        });
        gui::GuiState copy = state;
        EXPECT_FALSE(copy.system_theme_detection_attempted());
        gui::theme::update_theme(copy, h.ctx());
        EXPECT_EQ(h.ctx().dark_visuals(), c.dark);
        EXPECT_TRUE(state.system_theme_detection_attempted()) << "copies share the cells";
        // A failed detection leaves the theme absent while the attempt still counts as made. That
        // is what keeps a failing detector from being asked again.
        EXPECT_EQ(state.system_theme(), c.detected);
        // Set on the original and applied through the copy, so the preference is shared between
        // copies too, not just the detected theme.
        state.set_theme_preference(ThemePreference::Dark);
        gui::theme::update_theme(copy, h.ctx());
        EXPECT_TRUE(h.ctx().dark_visuals());
        // Looks at the ImGui style itself: a dark window background shows that the colours were
        // changed, not just the flag of the context.
        EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x < 0.5f, true);
        state.set_theme_preference(ThemePreference::Light);
        gui::theme::update_theme(copy, h.ctx());
        EXPECT_FALSE(h.ctx().dark_visuals());
        // Back on Auto, the theme must come from the stored answer. The count stays 1 in each row,
        // including the one where the detector failed.
        state.set_theme_preference(ThemePreference::Auto);
        gui::theme::update_theme(state, h.ctx());
        EXPECT_EQ(h.ctx().dark_visuals(), c.dark);
        EXPECT_EQ(asked, 1);
    }
}

}  // namespace
