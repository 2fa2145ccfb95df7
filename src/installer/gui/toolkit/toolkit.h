// The wizard's widget layer over Dear ImGui: the per-frame context (this frame's key presses,
// repaint requests, the text system, the modal layer), the widgets the pages are drawn with
// (each passes its text through the text system and, while recording, leaves a record of its
// text, rectangle, state and colour for the tests), access-key buttons, modal dialogs, focus
// scopes, the theme and the screen helpers. Everything runs on the window's thread inside a
// frame; it opens no window and reads no device (the shell feeds it).
#pragma once

#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "installer/gui/text/text.h"
#include "installer/record/record.h"

struct ImGuiWindow;

namespace vrn_installer::gui {

// ---- Keys ------------------------------------------------------------------------------------

// The keys the wizard reacts to by name; the letters and digits as the keyboard layout
// produces them.
enum class Key : std::uint8_t {
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Escape,
    Enter,
    Tab,
    Space,
    Backspace,
    Left,
    Right,
    Up,
    Down,
    Other,
};

struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool operator==(const Modifiers&) const = default;
};

// One key-down event of this frame, auto-repeats included.
struct KeyPress {
    Key key = Key::Other;
    Modifiers mods;
    bool repeat = false;
    int scancode = 0;  // the toolkit's index of the key (its KeysDown slot)
};

// ---- Records (tests) -------------------------------------------------------------------------

struct WidgetRecord {
    std::string kind;  // "label", "button", "checkbox", "progress", "field", "combo", "item", ...
    std::string id;
    std::string text;  // the program's text, before any mapping
    ImVec2 min{0, 0};
    ImVec2 max{0, 0};
    ImU32 colour = 0;  // text colour
    text::TextStyle style;
    bool enabled = true;
    bool checked = false;  // checkbox ticked, selectable or theme button selected
    bool focused = false;  // has keyboard focus
    bool hovered = false;
    std::string underlined;  // the access character drawn underlined
    float value = 0.0f;      // progress fraction
    ImU32 fill = 0;          // button fill when set
    ImU32 stroke = 0;        // button outline when set
};

// ---- Context -------------------------------------------------------------------------------

class Context {
  public:
    // A new toolkit context (keyboard navigation on, nothing written to the working folder,
    // no caret blink) over a font atlas of its own. It becomes the current one.
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    ImGuiContext* imgui() const { return imgui_; }
    // A fresh toolkit context over the same atlas (tests start each case from it).
    void reset_toolkit_state();
    ImFontAtlas& atlas() { return atlas_; }

    // Fonts: the definitions replace the toolkit's built-in font from the next frame on (the
    // same definitions again keep the atlas as it is).
    void set_fonts(text::FontDefinitions definitions);
    bool has_fonts() const { return text_ != nullptr; }
    text::TextSystem& text();
    // Builds the atlas when a text asked for glyphs it lacks (between frames only); true
    // when it did, and the renderer must upload the atlas again.
    bool rebuild_fonts_if_needed();

    // ---- Input of this frame (set by the shell before the frame) ----
    void begin_frame(std::vector<KeyPress> presses, Modifiers modifiers, ImVec2 content_size);
    std::span<const KeyPress> key_presses() const { return presses_; }
    // The modifiers held after this frame's events.
    Modifiers modifiers() const { return modifiers_; }
    // At least one press (or repeat) of the key in this frame, not removed.
    bool key_pressed(Key key) const;
    // Removes this frame's presses of `key` that `which` accepts; the toolkit's widgets drawn
    // later see none of them either. Returns how many went.
    std::size_t consume_key_presses(Key key, const std::function<bool(const KeyPress&)>& which);

    // Size of the window's content area in points.
    ImVec2 content_size() const { return content_size_; }

    // ---- Repaint requests of this frame ----
    void request_repaint();
    void request_repaint_after(std::chrono::milliseconds delay);
    // The earliest frame asked for since the last take (none: wait for input).
    std::optional<std::chrono::steady_clock::time_point> take_repaint_deadline();

    // ---- Dialog state of this frame ----
    // Whether access keys drawn from now on react (the page's are off in a frame that began
    // with a dialog open).
    void set_access_keys_enabled(bool enabled) { access_keys_enabled_ = enabled; }
    bool access_keys_enabled() const { return access_keys_enabled_; }
    // Set by a modal dialog shown in this frame: windows drawn below it take no pointer input.
    void set_modal_layer(ImGuiID id) { modal_layer_ = id; }
    bool modal_layer_active() const { return modal_layer_ != 0; }

    // The dialog window shown this frame (null: none): Tab stays among its widgets.
    void set_modal_window(ImGuiWindow* window) { modal_window_ = window; }

    // ---- Keyboard focus order ----
    // Widgets that take the keyboard focus note themselves in drawing order, which is the
    // pages' reading order. After the frame's widgets, each Tab press of the frame moves the
    // focus to the next one (Shift+Tab: the one before), wrapping around, within the dialog
    // when one is shown; the toolkit's own Tab handling (text fields only) is not used.
    void add_tab_stop(ImGuiID id, bool text_input);
    void move_focus_by_tab();

    // Whether the visuals applied this frame are the dark ones.
    bool dark_visuals() const { return dark_visuals_; }
    void set_dark_visuals(bool dark) { dark_visuals_ = dark; }

    // ---- Recording (tests) ----
    void set_recording(bool on) { recording_ = on; }
    bool recording() const { return recording_; }
    void record(WidgetRecord r);
    const std::vector<WidgetRecord>& records() const { return records_; }

  private:
    void create_imgui();

    ImFontAtlas atlas_;
    ImGuiContext* imgui_ = nullptr;
    std::unique_ptr<text::TextSystem> text_;
    text::FontDefinitions definitions_;
    std::vector<KeyPress> presses_;
    Modifiers modifiers_;
    ImVec2 content_size_{0, 0};
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool access_keys_enabled_ = true;
    ImGuiID modal_layer_ = 0;
    ImGuiWindow* modal_window_ = nullptr;
    struct TabStop {
        ImGuiID id = 0;
        ImGuiWindow* window = nullptr;
        ImGuiID focus_scope = 0;
        ImVec2 min{0, 0};
        ImVec2 max{0, 0};
        bool text_input = false;
    };
    std::vector<TabStop> tab_stops_;
    bool dark_visuals_ = false;
    bool recording_ = false;
    std::vector<WidgetRecord> records_;
};

// Key of a character for access keys: a-z as A-Z, the digits, anything else A.
Key key_of_character(char32_t c);

// ---- Widgets -------------------------------------------------------------------------------

namespace ui {

inline constexpr ImU32 rgb(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

struct TextSection {
    std::string text;
    bool underline = false;
};

// A label made of sections in one colour and font: a plain text or an access-key layout.
struct StyledText {
    std::vector<TextSection> sections;
    ImU32 colour = 0;
    text::TextStyle style;
    std::string plain() const;
};

struct LabelOptions {
    text::TextStyle style;
    std::optional<ImU32> colour;  // absent: the current text colour
    bool wrap = true;
};

// The current text colour.
ImU32 text_colour();

// A label that wraps at the available width.
void label(Context& ctx, std::string_view text, const LabelOptions& options = {});
void heading(Context& ctx, std::string_view text);
// Vertical space of `points` between the items before and after.
void space(float points);
// Lines the next item up with the text of framed widgets in a row.
void align_to_frame();
// The next item on the same row, `spacing` points after the last one (negative: default).
void same_line(float spacing = -1.0f);

struct ButtonOptions {
    std::optional<ImVec2> size;
    std::optional<ImU32> fill;
    std::optional<ImU32> stroke;  // 1-point outline
    bool enabled = true;
};

// A framed button showing `text`; true when clicked (pointer, or the keyboard while it has
// focus: Enter or Space). `id` keeps its identity whatever the text.
bool button(Context& ctx, std::string_view id, const StyledText& text,
            const ButtonOptions& options = {});
// The same with a plain label in the current colour and the body font.
bool button(Context& ctx, std::string_view id, std::string_view text,
            const ButtonOptions& options = {}, std::optional<text::TextStyle> style = {});
float button_width(Context& ctx, const StyledText& text);

// A checkbox; `text` may be empty. True in a frame in which the user toggled it.
bool checkbox(Context& ctx, std::string_view id, bool& value, std::string_view text = {},
              bool enabled = true);

// A bar as wide as the available width, with its percentage written on it or no text.
void progress_bar(Context& ctx, std::string_view id, float fraction, bool show_percentage);

// A single-line text field; true in a frame in which the user changed the text.
bool text_field(Context& ctx, std::string_view id, std::string& value, float width = 0.0f);

// A combo box showing `preview`; while open, its entries are drawn until combo_end().
bool combo_begin(Context& ctx, std::string_view id, std::string_view preview);
// `tab_stop`: whether Tab stops on it (a list's rows other than its selected one do not).
bool selectable(Context& ctx, std::string_view id, std::string_view text, bool selected,
                bool tab_stop = true);
// A selectable showing styled text (an access-key label), as wide as its text.
bool selectable(Context& ctx, std::string_view id, const StyledText& text, bool selected);
void combo_end();

// A grid: cells left to right, row by row, `spacing` between columns and between rows.
void begin_grid(std::string_view id, int columns, ImVec2 spacing);
void grid_cell();  // moves to the next cell (call before each cell's contents)
void end_grid();

// Continues the row with an item of `width` placed at its right end.
void align_right(float width);

// A vertical scroll area as wide as the region and at most `max_height` high (lower when its
// content is); `stick_to_bottom` keeps it at its end while content grows; `horizontal`: it
// also scrolls sideways when its content is wider.
void begin_scroll_area(std::string_view id, float max_height, bool stick_to_bottom = false,
                       bool horizontal = false);
// The content of the scroll area is at least `width` wide (for rows it does not lay out).
void extend_scroll_width(float width);
void end_scroll_area();

// Insets what follows by `margin` on every side, until end_margin.
void begin_margin(float margin);
void end_margin();

// The hover text of the item drawn last.
void tooltip(Context& ctx, std::string_view text);

// A widget that ImGui laid out with a label: `display###id`, the display text kept from
// cutting itself short at a "##" it contains.
std::string imgui_label(std::string_view display, std::string_view id);

// Keyboard focus: the toolkit's navigation focus, or a text field being edited.
bool has_keyboard_focus();
void clear_keyboard_focus();
bool item_has_focus(ImGuiID id);
void focus_item(ImGuiID id);
// Gives the keyboard focus to the text field drawn last: it is edited from the next frame on,
// its text selected (typing replaces it).
void focus_text_field();

}  // namespace ui

// ---- Screen helpers ------------------------------------------------------------------------

namespace utils {

ImVec2 screen_center(const Context& ctx);
bool screen_width_small(const Context& ctx);
ImVec2 fill_most_of_screen(const Context& ctx);
ImVec2 file_browser_pleasant_size(const Context& ctx);
// Alt is held and this frame holds a press (or repeat) of the key; nothing is removed.
bool alt_key_pressed(const Context& ctx, Key key);

// The same sizes for a content area of W × H points.
ImVec2 fill_most_of_screen(float w, float h);
ImVec2 file_browser_pleasant_size(float w, float h);

}  // namespace utils

// ---- Access keys ---------------------------------------------------------------------------

struct AccessKeyResult {
    ui::StyledText text;
    char32_t key = 0;
    bool pressed = false;
};

struct AccessKeyButton {
    std::string label;
    char32_t access_key = 0;
    std::optional<text::TextStyle> font;
    std::optional<ImU32> colour;

    AccessKeyResult build(const Context& ctx) const;
};

ui::StyledText format_access_key_text(std::string_view label, char32_t access_key, ImU32 colour,
                                      std::optional<text::TextStyle> font);
bool check_access_key_pressed(const Context& ctx, char32_t access_key);

// Draws the button and returns whether it was activated: a click or its access key; once.
bool access_key_button(Context& ctx, std::string_view id, const AccessKeyButton& button,
                       const ui::ButtonOptions& options = {});

// ---- Modal dialogs and focus scopes --------------------------------------------------------

class Modal {
  public:
    explicit Modal(std::string title);

    void open();
    void close();
    bool is_open() const { return open_; }
    const std::string& title() const { return title_; }
    ImGuiID id() const { return id_; }

    // The window's default size (applied when it is first shown), or a fixed one.
    void set_size(std::optional<ImVec2> size, bool fixed = false) {
        size_ = size;
        fixed_size_ = fixed;
    }
    void set_close_on_escape(bool on) { close_on_escape_ = on; }
    bool close_on_escape() const { return close_on_escape_; }
    bool focus_clear_pending() const { return focus_clear_pending_; }

    // Draws the dialog for this frame when it is open; true when `contents` ran.
    bool show(Context& ctx, const std::function<void(Context&)>& contents);

    // The dimming backdrop over the whole window.
    static void draw_backdrop(Context& ctx);

  private:
    std::string title_;
    ImGuiID id_ = 0;
    std::optional<ImVec2> size_;
    bool fixed_size_ = false;
    bool open_ = false;
    bool close_on_escape_ = true;
    bool focus_clear_pending_ = false;
};

struct FocusResponse {
    ImGuiID id = 0;
    bool has_focus = false;
};

class FocusScope {
  public:
    explicit FocusScope(std::string_view name);
    ImGuiID id() const { return id_; }
    // Registers the scope's widget over the area the current region has used so far.
    FocusResponse anchor(Context& ctx) const;

  private:
    ImGuiID id_;
};

// ---- Theme ---------------------------------------------------------------------------------

enum class SystemTheme : std::uint8_t { Dark, Light, Unspecified };
using ThemeDetector = std::function<vrn::Result<SystemTheme>()>;

// Theme state shared by the application and its folder pickers: every copy reads and writes
// the same cells.
class GuiState {
  public:
    // `detector` asks the system; absent: the platform's colour-scheme setting.
    explicit GuiState(ThemeDetector detector = {});

    std::optional<SystemTheme> system_theme() const;
    void set_system_theme(std::optional<SystemTheme> theme);
    bool system_theme_detection_attempted() const;
    void set_system_theme_detection_attempted(bool attempted);
    record::ThemePreference theme_preference() const;
    void set_theme_preference(record::ThemePreference preference);
    vrn::Result<SystemTheme> detect() const;

  private:
    template <typename T>
    struct Cell {
        mutable std::mutex mutex;
        T value{};
    };
    std::shared_ptr<Cell<std::optional<SystemTheme>>> system_theme_;
    std::shared_ptr<Cell<bool>> attempted_;
    std::shared_ptr<Cell<record::ThemePreference>> preference_;
    std::shared_ptr<const ThemeDetector> detector_;
};

namespace theme {
// Applies the stock dark or light visuals for the preference (Auto: the system's, asked once).
void update_theme(GuiState& state, Context& ctx);
}  // namespace theme

}  // namespace vrn_installer::gui
