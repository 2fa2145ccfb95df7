/*
 * Wraps Dear ImGui for the installer's windows: a context owns the ImGui state, the font atlas and
 * the frame's key presses, and free functions draw widgets through it. A frame starts with
 * begin_frame, which empties the per-frame lists; widgets then add tab stops and, while recording,
 * a description of themselves; move_focus_by_tab needs those stops, so it belongs after the
 * widgets. Modals narrow the Tab order to their own window and take Escape before their contents
 * run. Scroll areas and margins keep their begin/end data on file-wide stacks, so those calls must
 * nest and pair.
 */
#include "installer/gui/toolkit/toolkit.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>

#include "utilities/strings/strings.h"
#include "utilities/system_theme/system_theme.h"

namespace vrn_installer::gui {

namespace {

text::TextStyle body_style() { return text::TextStyle{}; }

// The toolkit's press of a key is taken back: the key counts as held since before this frame,
// so nothing drawn later sees a new press (a held key does not repeat for it either).
void hide_press_from_toolkit(int scancode) {
    ImGuiIO& io = ImGui::GetIO();
    if (scancode < 0 || scancode >= IM_ARRAYSIZE(io.KeysDown)) return;
    // ImGui treats a duration of exactly 0 as a new press and a negative one as a key that is up.
    // Raising 0 to 0.0001 therefore turns the press into a hold, while a duration already above
    // that, such as 0.2, stays as it is.
    if (io.KeysDownDuration[scancode] >= 0.0f &&
        io.KeysDownDuration[scancode] < io.KeyRepeatDelay) {
        io.KeysDownDuration[scancode] = std::max(io.KeysDownDuration[scancode], 1e-4f);
    }
}

}  // namespace

// ---- Context -------------------------------------------------------------------------------

Context::Context() { create_imgui(); }

// Windows, focus, storage and style belong to the ImGui context and are lost here, but the atlas
// is a member of this class and survives. The default font is a pointer in the lost IO block, so
// it has to be set again.
void Context::reset_toolkit_state() {
    ImGui::DestroyContext(imgui_);
    create_imgui();
    if (text_) ImGui::GetIO().FontDefault = text_->font(body_style());
}

// Handing in atlas_ makes ImGui share it instead of owning one, so destroying the context leaves
// the fonts alive. With the ini and log names null, ImGui writes neither file.
void Context::create_imgui() {
    imgui_ = ImGui::CreateContext(&atlas_);
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.ConfigInputTextCursorBlink = false;
    ImGui::StyleColorsLight();
}

// The context goes first because it still points into the atlas. The font data is released in the
// body, while atlas_ and definitions_ still exist as members.
Context::~Context() {
    ImGui::DestroyContext(imgui_);
    text::release_font_data(atlas_, definitions_);
}

void Context::set_fonts(text::FontDefinitions definitions) {
    // Setting equal definitions again costs nothing and keeps the built atlas, so a caller may
    // repeat the call.
    if (text_ && definitions == definitions_) return;
    // The release must see the old definitions, so it comes before they are overwritten. The new
    // ones are then copied into definitions_ before the parameter is moved into the text system.
    text::release_font_data(atlas_, definitions_);
    definitions_ = definitions;
    text_ = std::make_unique<text::TextSystem>(std::move(definitions));
    // The atlas is built once the first frame has shown which glyphs its texts need; that
    // frame is drawn with the toolkit's small built-in font and not shown.
    atlas_.Clear();
    atlas_.AddFontDefault();
    atlas_.Build();
    // The old default font was destroyed with the atlas contents. A null default makes ImGui fall
    // back to the first font in the atlas, the built-in one just added.
    ImGui::GetIO().FontDefault = nullptr;
}

text::TextSystem& Context::text() {
    if (!text_) throw vrn::Fault("the window's fonts were used before they were set");
    return *text_;
}

// Returns true just when the atlas was built anew. The default font is looked up again afterwards,
// because a pointer obtained before the build may no longer belong to the atlas.
bool Context::rebuild_fonts_if_needed() {
    if (!text_ || !text_->needs_rebuild()) return false;
    text_->build(atlas_);
    ImGui::GetIO().FontDefault = text_->font(body_style());
    return true;
}

// Resets what is valid for a single frame, including the tab stops, which hold raw window
// pointers. The repaint deadline is left alone, so a request made between frames is not lost.
void Context::begin_frame(std::vector<KeyPress> presses, Modifiers modifiers, ImVec2 content_size) {
    presses_ = std::move(presses);
    modifiers_ = modifiers;
    content_size_ = content_size;
    access_keys_enabled_ = true;
    modal_layer_ = 0;
    modal_window_ = nullptr;
    tab_stops_.clear();
    records_.clear();
}

// Describes the item submitted last in the current window, so it must be called straight after the
// widget and, for a disabled one, before EndDisabled; otherwise the disabled flag is no longer
// seen. The order of these calls is the Tab order.
void Context::add_tab_stop(ImGuiID id, bool text_input) {
    const ImGuiContext& g = *GImGui;
    if (id == 0 || (g.CurrentItemFlags & ImGuiItemFlags_Disabled) != 0) return;
    ImGuiWindow* window = g.CurrentWindow;
    tab_stops_.push_back(TabStop{id, window, window->DC.NavFocusScopeIdCurrent,
                                 g.LastItemData.Rect.Min, g.LastItemData.Rect.Max, text_input});
}

// Replaces focus movement on Tab with a walk through the stops registered this frame. It must run
// after the widgets and before the next begin_frame clears both the stops and the presses.
void Context::move_focus_by_tab() {
    ImGuiContext& g = *GImGui;
    // An open menu or list keeps its own keys.
    if (g.OpenPopupStack.Size > 0) return;
    // These pointers refer into tab_stops_, which must not grow while they are in use.
    std::vector<const TabStop*> stops;
    for (const TabStop& s : tab_stops_) {
        // Comparing root windows keeps widgets inside a modal's child windows, such as scroll
        // areas, in the modal's Tab order.
        if (modal_window_ == nullptr || s.window->RootWindow == modal_window_->RootWindow)
            stops.push_back(&s);
    }
    // The focus is read anew for each press, so two Tabs arriving in one frame move two stops.
    for (const KeyPress& p : presses_) {
        if (p.key != Key::Tab || p.mods.ctrl || p.mods.alt || stops.empty()) continue;
        // A focus the toolkit chose itself and does not show (the first widget of a window
        // that appeared) is not the user's: the first Tab goes to the first widget.
        const bool editing = g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
        const bool shown = g.NavWindow != nullptr && !g.NavDisableHighlight;
        const ImGuiID focused = editing ? g.ActiveId : (shown ? g.NavId : 0);
        const auto at = std::find_if(stops.begin(), stops.end(),
                                     [&](const TabStop* s) { return s->id == focused; });
        const std::size_t n = stops.size();
        // Used when the focus is on none of the stops: Tab enters at the first, Shift+Tab at the
        // last. The n - 1 cannot wrap, since an empty list was skipped above.
        std::size_t next = p.mods.shift ? n - 1 : 0;
        if (at != stops.end()) {
            const auto i = static_cast<std::size_t>(at - stops.begin());
            // Wraps at both ends. With three stops, Tab from index 2 gives 3 % 3 = 0, and
            // Shift+Tab from index 0 gives (0 + 3 - 1) % 3 = 2. Adding n first keeps the unsigned
            // subtraction from going below zero.
            next = p.mods.shift ? (i + n - 1) % n : (i + 1) % n;
        }
        const TabStop& s = *stops[next];
        // A field being edited is ImGui's active item and would keep taking the keyboard, so it is
        // let go before the focus moves.
        if (g.ActiveId != 0 && g.ActiveId != s.id) ImGui::ClearActiveID();
        // SetNavID works on the window that has navigation focus, so the target's window must be
        // focused first. Its rectangle is expected relative to that window, while the stop stores
        // screen coordinates.
        ImGui::FocusWindow(s.window);
        const ImRect rect(s.min, s.max);
        ImGui::SetNavID(s.id, ImGuiNavLayer_Main, s.focus_scope,
                        ImGui::WindowRectAbsToRel(s.window, rect));
        ImGui::ScrollToRectEx(
            s.window, rect, ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_KeepVisibleEdgeY);
        // Shows the focus frame. The test of the highlight flag above depends on it too: without
        // this, the next Tab would start again from the first stop.
        g.NavDisableHighlight = false;
        g.NavDisableMouseHover = true;
        // A text field is edited at once, its text selected.
        if (s.text_input) {
            // ImGui acts on this request when its next frame begins, which is one reason a repaint
            // is requested below.
            g.NavNextActivateId = s.id;
            g.NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
        }
        request_repaint();
    }
}

// Ignores modifiers, and does not see a press that consume_key_presses has already removed.
bool Context::key_pressed(Key key) const {
    return std::any_of(presses_.begin(), presses_.end(),
                       [&](const KeyPress& p) { return p.key == key; });
}

// Removes the accepted presses from this frame's list and also hides them from ImGui, so neither
// key_pressed nor a widget drawn later reacts to them. Presses that the predicate refuses stay for
// others. Returns how many were taken.
std::size_t Context::consume_key_presses(Key key,
                                         const std::function<bool(const KeyPress&)>& which) {
    std::size_t n = 0;
    // The predicate has side effects, which is sound here because erase_if applies it once to each
    // element.
    std::erase_if(presses_, [&](const KeyPress& p) {
        if (p.key != key || !which(p)) return false;
        hide_press_from_toolkit(p.scancode);
        ++n;
        return true;
    });
    return n;
}

void Context::request_repaint() { request_repaint_after(std::chrono::milliseconds(0)); }

void Context::request_repaint_after(std::chrono::milliseconds delay) {
    const auto at = std::chrono::steady_clock::now() + delay;
    // The earliest request wins: with one pending in 500 ms, a request for 100 ms replaces it, and
    // a later one for 300 ms changes nothing.
    if (!deadline_ || at < *deadline_) deadline_ = at;
}

// Hands over the deadline and forgets it, so a second call returns nothing until a new request is
// made.
std::optional<std::chrono::steady_clock::time_point> Context::take_repaint_deadline() {
    auto d = deadline_;
    deadline_.reset();
    return d;
}

// Does nothing unless recording is on. Widgets test the flag themselves first, which spares them
// building the record's strings.
void Context::record(WidgetRecord r) {
    if (recording_) records_.push_back(std::move(r));
}

Key key_of_character(char32_t c) {
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    if (c >= U'A' && c <= U'Z')
        return static_cast<Key>(static_cast<int>(Key::A) + static_cast<int>(c - U'A'));
    if (c >= U'0' && c <= U'9') {
        return static_cast<Key>(static_cast<int>(Key::Num0) + static_cast<int>(c - U'0'));
    }
    return Key::A;
}

// ---- Widgets -------------------------------------------------------------------------------

namespace ui {

namespace {

// Reads the item submitted last and the current style, so it must run before another item is
// added, before EndDisabled and before a pushed text colour is popped. The text stored is the
// caller's, not the form mapped for display.
WidgetRecord base_record(std::string kind, std::string_view id, std::string_view text) {
    WidgetRecord r;
    r.kind = std::move(kind);
    r.id = std::string(id);
    r.text = std::string(text);
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
    r.hovered = ImGui::IsItemHovered();
    r.focused = item_has_focus(ImGui::GetItemID());
    r.enabled = (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
    r.colour = text_colour();
    return r;
}

// Pushes a font for the lifetime of the object. A null font leaves the current one in place, and
// the flag keeps the pop matched to the push.
struct FontScope {
    explicit FontScope(ImFont* f) : pushed(f != nullptr) {
        if (pushed) ImGui::PushFont(f);
    }
    ~FontScope() {
        if (pushed) ImGui::PopFont();
    }
    bool pushed;
};

struct LaidOutText {
    std::vector<std::pair<std::string, bool>> pieces;  // display text, underlined
    ImVec2 size{0, 0};
};

// Measures a text and splits it into the pieces that draw_laid_out_text draws. Buttons need the
// size before the item exists, so measuring and drawing are separate steps that must use the same
// font and the same pieces.
LaidOutText lay_out(Context& ctx, const StyledText& text) {
    LaidOutText out;
    text::TextSystem& ts = ctx.text();
    ImFont* font = ts.font(text.style);
    const auto width = [&](std::string_view s) {
        return font ? font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, s.data(),
                                          s.data() + s.size())
                          .x
                    : ImGui::CalcTextSize(s.data(), s.data() + s.size()).x;
    };
    std::string joined;
    for (const TextSection& s : text.sections) {
        const std::string_view d = ts.line(s.text, text.style);
        out.pieces.emplace_back(std::string(d), s.underline);
        joined += d;
    }
    // A text the mapping reorders or shapes is drawn whole: its sections are no longer in
    // the order or the glyphs of the label.
    const std::string plain = text.plain();
    const std::string whole(ts.line(plain, text.style));
    // When mapping the whole label gives the same result as mapping its sections one by one, the
    // sections can be drawn separately and one of them underlined. Otherwise a single piece
    // without underline replaces them.
    if (whole != joined) out.pieces = {{whole, false}};
    for (const auto& [d, u] : out.pieces) out.size.x += width(d);
    out.size.y = font ? font->FontSize : ImGui::GetFontSize();
    return out;
}

// Draws the pieces of a laid-out text centred in [min, max], the access character underlined;
// faded when disabled. Returns the underlined section's text.
std::string draw_laid_out_text(Context& ctx, const StyledText& text, const LaidOutText& laid,
                               ImVec2 min, ImVec2 max, bool enabled) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* font = ctx.text().font(text.style);
    if (font == nullptr) font = ImGui::GetFont();
    ImU32 colour = text.colour;
    if (!enabled) {
        ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
        // ImGui fades its own widgets through the style's alpha, which a raw colour given to the
        // draw list bypasses, so the fading is done by hand.
        c.w *= style.DisabledAlpha;
        colour = ImGui::ColorConvertFloat4ToU32(c);
    }
    // Rounded down to whole pixels so that the glyphs stay sharp. A text 31 wide in a box from 10
    // to 110 starts at 10 + 34.5 = 44.5, hence at 44.
    ImVec2 pos(std::floor(min.x + (max.x - min.x - laid.size.x) * 0.5f),
               std::floor(min.y + (max.y - min.y - laid.size.y) * 0.5f));
    for (const auto& [d, underline] : laid.pieces) {
        const float w =
            font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, d.data(), d.data() + d.size()).x;
        dl->AddText(font, font->FontSize, pos, colour, d.data(), d.data() + d.size());
        if (underline) {
            const float y = std::floor(pos.y + font->Ascent + 2.0f) + 0.5f;
            dl->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + w, y), colour, 1.0f);
        }
        pos.x += w;
    }
    // Taken from the source sections and not from the drawn pieces, so the access character is
    // reported even when the text was drawn whole. With several underlined sections the last one
    // counts.
    std::string underlined;
    for (const TextSection& s : text.sections) {
        if (s.underline) underlined = s.text;
    }
    return underlined;
}

}  // namespace

std::string StyledText::plain() const {
    std::string s;
    for (const TextSection& t : sections) s += t.text;
    return s;
}

// Reads the style colour without the style's alpha, so a disabled widget's fading is not already
// included.
ImU32 text_colour() {
    return ImGui::ColorConvertFloat4ToU32(ImGui::GetStyleColorVec4(ImGuiCol_Text));
}

// Builds a label whose ImGui ID depends on the id alone: "###" restarts the hash, so changing the
// shown text keeps the widget's state and focus.
std::string imgui_label(std::string_view display, std::string_view id) {
    std::string out;
    out.reserve(display.size() + id.size() + 3);
    // "a##b" becomes a, #, joiner, #, b. In a run of three, a joiner follows each of the first
    // two, so no two number signs stay adjacent.
    for (std::size_t i = 0; i < display.size(); ++i) {
        out.push_back(display[i]);
        // A word joiner (drawn without width) keeps "##" from ending the shown text.
        if (display[i] == '#' && i + 1 < display.size() && display[i + 1] == '#') out += "\u2060";
    }
    out += "###";
    out += id;
    return out;
}

void label(Context& ctx, std::string_view text, const LabelOptions& options) {
    text::TextSystem& ts = ctx.text();
    FontScope font(ts.font(options.style));
    if (options.colour) ImGui::PushStyleColor(ImGuiCol_Text, *options.colour);
    // The group turns the wrapped lines into one item, so the rectangle recorded below covers all
    // of them and a tooltip after the label reacts to the whole block.
    ImGui::BeginGroup();
    if (options.wrap) {
        const float width = ImGui::GetContentRegionAvail().x;
        for (const std::string& line : ts.wrapped(text, options.style, width)) {
            ImGui::TextUnformatted(line.data(), line.data() + line.size());
        }
    } else {
        const std::string_view line = ts.line(text, options.style);
        ImGui::TextUnformatted(line.data(), line.data() + line.size());
    }
    ImGui::EndGroup();
    if (ctx.recording()) {
        WidgetRecord r = base_record("label", {}, text);
        r.style = options.style;
        ctx.record(std::move(r));
    }
    if (options.colour) ImGui::PopStyleColor();
}

void heading(Context& ctx, std::string_view text) {
    LabelOptions options;
    options.style =
        text::TextStyle{text::Family::Proportional, text::Weight::Regular, text::kHeadingSize};
    label(ctx, text, options);
}

void space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points); }

void align_to_frame() { ImGui::AlignTextToFramePadding(); }

void same_line(float spacing) { ImGui::SameLine(0.0f, spacing); }

// Uses the same formula as a button without an explicit size, so a caller can reserve the width
// before drawing it.
float button_width(Context& ctx, const StyledText& text) {
    return lay_out(ctx, text).size.x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

// ImGui gets a button with an ID but no visible label; the text is then painted over its
// rectangle, because an ImGui label cannot underline a single character. The tab stop, the
// rectangle and the record all refer to this last item, so no other item may come between them.
bool button(Context& ctx, std::string_view id, const StyledText& text,
            const ButtonOptions& options) {
    const LaidOutText laid = lay_out(ctx, text);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 size = options.size.value_or(ImVec2(laid.size.x + style.FramePadding.x * 2.0f,
                                                     laid.size.y + style.FramePadding.y * 2.0f));
    ImGui::BeginDisabled(!options.enabled);
    if (options.fill) ImGui::PushStyleColor(ImGuiCol_Button, *options.fill);
    const std::string imgui_id = "###" + std::string(id);
    const bool clicked = ImGui::ButtonEx(imgui_id.c_str(), size);
    if (options.fill) ImGui::PopStyleColor();
    ctx.add_tab_stop(ImGui::GetItemID(), false);

    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const std::string underlined = draw_laid_out_text(ctx, text, laid, min, max, options.enabled);
    if (options.stroke) dl->AddRect(min, max, *options.stroke, style.FrameRounding, 0, 1.0f);
    if (ctx.recording()) {
        WidgetRecord r = base_record("button", id, text.plain());
        r.colour = text.colour;
        r.style = text.style;
        r.underlined = underlined;
        // Zero in the record means that no fill or stroke was given.
        r.fill = options.fill.value_or(0);
        r.stroke = options.stroke.value_or(0);
        ctx.record(std::move(r));
    }
    ImGui::EndDisabled();
    return clicked;
}

bool button(Context& ctx, std::string_view id, std::string_view text, const ButtonOptions& options,
            std::optional<text::TextStyle> style) {
    StyledText st;
    st.sections.push_back({std::string(text), false});
    st.colour = text_colour();
    st.style = style.value_or(body_style());
    return button(ctx, id, st, options);
}

bool checkbox(Context& ctx, std::string_view id, bool& value, std::string_view text, bool enabled) {
    const std::string display(ctx.text().line(text, body_style()));
    ImGui::BeginDisabled(!enabled);
    const bool changed = ImGui::Checkbox(imgui_label(display, id).c_str(), &value);
    ctx.add_tab_stop(ImGui::GetItemID(), false);
    if (ctx.recording()) {
        WidgetRecord r = base_record("checkbox", id, text);
        // The value after this frame's click, not the one the box was called with.
        r.checked = value;
        ctx.record(std::move(r));
    }
    ImGui::EndDisabled();
    return changed;
}

void progress_bar(Context& ctx, std::string_view id, float fraction, bool show_percentage) {
    // A width of -FLT_MIN stretches the bar to the right edge of the available space. With a null
    // overlay ImGui writes the percentage itself.
    ImGui::ProgressBar(fraction, ImVec2(-FLT_MIN, 0.0f), show_percentage ? nullptr : "");
    if (ctx.recording()) {
        WidgetRecord r = base_record("progress", id, {});
        r.value = fraction;
        ctx.record(std::move(r));
    }
}

// Edits a display copy and converts it back only when the user changed something, so a value that
// would not survive the conversion unchanged is not rewritten by merely being shown.
bool text_field(Context& ctx, std::string_view id, std::string& value, float width) {
    std::string shown = ctx.text().field_text(value);
    if (width > 0.0f) ImGui::SetNextItemWidth(width);
    const std::string imgui_id = "##" + std::string(id);
    const bool changed = ImGui::InputText(imgui_id.c_str(), &shown);
    ctx.add_tab_stop(ImGui::GetItemID(), true);
    if (changed) value = ctx.text().from_field_text(shown);
    if (ctx.recording()) {
        WidgetRecord r = base_record("field", id, value);
        // A field being edited counts as focused even if the navigation focus is elsewhere.
        r.focused = r.focused || ImGui::IsItemActive();
        ctx.record(std::move(r));
    }
    return changed;
}

// combo_end must be called only when this returns true, as ImGui requires for its own pair.
bool combo_begin(Context& ctx, std::string_view id, std::string_view preview) {
    const std::string display(ctx.text().line(preview, body_style()));
    const std::string imgui_id = "##" + std::string(id);
    const bool open =
        ImGui::BeginCombo(imgui_id.c_str(), display.c_str(), ImGuiComboFlags_HeightLargest);
    // Once the list is open, the current window is the popup, so a stop added now would name the
    // wrong window. Tab is left to the popup then anyway.
    if (!open) ctx.add_tab_stop(ImGui::GetItemID(), false);
    if (ctx.recording()) {
        WidgetRecord r = base_record("combo", id, preview);
        r.checked = open;
        ctx.record(std::move(r));
    }
    return open;
}

bool selectable(Context& ctx, std::string_view id, std::string_view text, bool selected,
                bool tab_stop) {
    const std::string display(ctx.text().line(text, body_style()));
    const bool clicked = ImGui::Selectable(imgui_label(display, id).c_str(), selected);
    if (tab_stop) ctx.add_tab_stop(ImGui::GetItemID(), false);
    if (ctx.recording()) {
        WidgetRecord r = base_record("item", id, text);
        r.checked = selected;
        ctx.record(std::move(r));
    }
    return clicked;
}

bool selectable(Context& ctx, std::string_view id, const StyledText& text, bool selected) {
    const LaidOutText laid = lay_out(ctx, text);
    const ImGuiStyle& style = ImGui::GetStyle();
    const std::string imgui_id = "###" + std::string(id);
    const bool clicked =
        ImGui::Selectable(imgui_id.c_str(), selected, 0,
                          ImVec2(laid.size.x + style.FramePadding.x * 2.0f, laid.size.y));
    ctx.add_tab_stop(ImGui::GetItemID(), false);
    const std::string underlined =
        draw_laid_out_text(ctx, text, laid, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), true);
    if (ctx.recording()) {
        WidgetRecord r = base_record("item", id, text.plain());
        r.colour = text.colour;
        r.style = text.style;
        r.underlined = underlined;
        r.checked = selected;
        ctx.record(std::move(r));
    }
    return clicked;
}

void combo_end() { ImGui::EndCombo(); }

void begin_grid(std::string_view id, int columns, ImVec2 spacing) {
    // Cell padding applies on both sides of a cell, so half the spacing is set: a spacing of 8
    // gives 4 + 4 between neighbours. The variable stays pushed until end_grid.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(spacing.x * 0.5f, spacing.y * 0.5f));
    const std::string table_id(id);
    // As wide as its columns, so that a grid wider than the page makes the page scroll.
    ImGui::BeginTable(table_id.c_str(), columns,
                      ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX);
}

void grid_cell() { ImGui::TableNextColumn(); }

void end_grid() {
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

// Continues the current line so that something of the given width ends at the right edge. With the
// cursor at 100, 300 available and a width of 80, x becomes 320. If the width exceeds the space,
// the cursor stays and nothing is overlapped.
void align_right(float width) {
    ImGui::SameLine();
    const float x = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - width;
    if (x > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(x);
}

namespace {

// What begin_scroll_area must remember for its end. A stack of these lets areas nest.
struct ScrollFrame {
    ImGuiID key = 0;
    bool stick = false;
    bool at_bottom = false;
};
std::vector<ScrollFrame> g_scroll_frames;

struct MarginFrame {
    float margin = 0.0f;
};
std::vector<MarginFrame> g_margins;

}  // namespace

// Makes the area as tall as its content, up to max_height. The height comes from what
// end_scroll_area measured in the previous frame, so a change in content shows one frame later.
// The first frame has no measurement and uses max_height.
void begin_scroll_area(std::string_view id, float max_height, bool stick_to_bottom,
                       bool horizontal) {
    const std::string child_id(id);
    // The key is made and read while the parent is the current window, and end_scroll_area writes
    // it after EndChild, so both use the parent's storage.
    const ImGuiID key = ImGui::GetID((child_id + "#height").c_str());
    const float content = ImGui::GetStateStorage()->GetFloat(key, max_height);
    // With a limit of 300, content of 120 gives 120 and content of 900 gives 300. The minimum of 1
    // matters because ImGui takes a child height of 0 to mean all remaining space.
    const float height = std::max(1.0f, std::min(max_height, content));
    ImGui::BeginChild(child_id.c_str(), ImVec2(0.0f, height), false,
                      horizontal ? ImGuiWindowFlags_HorizontalScrollbar : 0);
    // Whether the view is at the end is captured before new content is added, with one pixel of
    // tolerance for rounding. Content that fits has a maximum scroll of 0 and counts as being at
    // the bottom.
    ScrollFrame frame{key, stick_to_bottom, ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f};
    g_scroll_frames.push_back(frame);
}

// ImGui derives the scrollable width from the furthest point the cursor reached, so raising that
// point makes room for content wider than the items themselves reported.
void extend_scroll_width(float width) {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    w->DC.CursorMaxPos.x = std::max(w->DC.CursorMaxPos.x, w->DC.CursorStartPos.x + width);
}

void end_scroll_area() {
    const ScrollFrame frame = g_scroll_frames.back();
    g_scroll_frames.pop_back();
    // The cursor stands one item spacing below the last item. At 124 with a spacing of 4, the
    // content is 120 tall.
    float content = std::max(0.0f, ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
    // A horizontal scroll bar takes its height from the area: the content must not hide below.
    if (ImGui::GetCurrentWindow()->ScrollbarX) content += ImGui::GetStyle().ScrollbarSize;
    // Must happen before EndChild, while the child is still current. A user who has scrolled up is
    // not pulled back down.
    if (frame.stick && frame.at_bottom) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::GetStateStorage()->SetFloat(frame.key, content);
}

// Top and left margins come from moving the cursor and indenting; the right one from narrowing the
// window's work and content rectangles, which wrapping and full-width widgets measure against.
// end_margin must run in the same window to restore them, and adds the bottom margin.
void begin_margin(float margin) {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + margin);
    ImGui::Indent(margin);
    w->WorkRect.Max.x -= margin;
    w->ContentRegionRect.Max.x -= margin;
    g_margins.push_back({margin});
}

void end_margin() {
    const MarginFrame frame = g_margins.back();
    g_margins.pop_back();
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    w->WorkRect.Max.x += frame.margin;
    w->ContentRegionRect.Max.x += frame.margin;
    ImGui::Unindent(frame.margin);
    ImGui::Dummy(ImVec2(0.0f, frame.margin));
}

// Refers to the item submitted last, so it must directly follow the widget it explains.
void tooltip(Context& ctx, std::string_view text) {
    if (!ImGui::IsItemHovered()) return;
    const std::string_view display = ctx.text().line(text, body_style());
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(display.data(), display.data() + display.size());
    ImGui::EndTooltip();
    if (ctx.recording()) ctx.record(base_record("tooltip", {}, text));
}

// True while a text field is being edited or when navigation has a focused item, even if its focus
// frame is not shown.
bool has_keyboard_focus() {
    const ImGuiContext& g = *GImGui;
    if (g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID) return true;
    return g.NavId != 0 && g.NavWindow != nullptr;
}

void clear_keyboard_focus() {
    ImGuiContext& g = *GImGui;
    if (g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID) ImGui::ClearActiveID();
    if (g.NavWindow != nullptr) {
        // ImGui remembers the last focused item of a window for each navigation layer and restores
        // it when the window regains focus, so these are cleared too. The pending initial request
        // is dropped for the same reason: it would choose a widget again.
        for (ImGuiID& last : g.NavWindow->NavLastIds) last = 0;
    }
    g.NavId = 0;
    g.NavInitRequest = false;
    g.NavInitResultId = 0;
}

bool item_has_focus(ImGuiID id) {
    return id != 0 && GImGui->NavId == id && GImGui->NavWindow != nullptr;
}

// The item must belong to the current window, because that window is stored with the focus.
void focus_item(ImGuiID id) {
    ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
    GImGui->NavDisableHighlight = false;
}

// Call straight after the field is drawn, since it takes the ID of the last item. Editing begins
// in the next ImGui frame.
void focus_text_field() {
    ImGuiContext& g = *GImGui;
    const ImGuiID id = ImGui::GetItemID();
    focus_item(id);
    g.NavNextActivateId = id;
    g.NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
}

}  // namespace ui

// ---- Screen helpers ------------------------------------------------------------------------

namespace utils {

ImVec2 screen_center(const Context& ctx) {
    const ImVec2 s = ctx.content_size();
    return ImVec2(s.x * 0.5f, s.y * 0.5f);
}

bool screen_width_small(const Context& ctx) { return ctx.content_size().x < 600.0f; }

// Takes 82% by 78% of the screen within limits. A screen of 1000 by 800 gives 820 by 624; a width
// of 1200 gives 984, cut to 860. The outer limit is at least 400, so the width does not fall below
// 320 or the height below 240.
ImVec2 fill_most_of_screen(float w, float h) {
    const float width =
        std::min(std::max(std::min(0.82f * w, 860.0f), 320.0f), std::max(w - 20.0f, 400.0f));
    const float height =
        std::min(std::max(std::min(0.78f * h, 760.0f), 240.0f), std::max(h - 120.0f, 400.0f));
    return ImVec2(width, height);
}

// Here the outer limit may go below the inner minimum of 240, down to 160, so the dialog follows
// small screens. A width of 200 gives 180, raised to 240, then cut to 200 - 20 = 180.
ImVec2 file_browser_pleasant_size(float w, float h) {
    const float width =
        std::min(std::max(std::min(0.9f * w, 860.0f), 240.0f), std::max(w - 20.0f, 160.0f));
    const float height =
        std::min(std::max(std::min(0.82f * h, 760.0f), 240.0f), std::max(h - 120.0f, 160.0f));
    return ImVec2(width, height);
}

ImVec2 fill_most_of_screen(const Context& ctx) {
    return fill_most_of_screen(ctx.content_size().x, ctx.content_size().y);
}

ImVec2 file_browser_pleasant_size(const Context& ctx) {
    return file_browser_pleasant_size(ctx.content_size().x, ctx.content_size().y);
}

// Alt is read from the frame's modifier state, not from the modifiers stored with the press.
bool alt_key_pressed(const Context& ctx, Key key) {
    return ctx.modifiers().alt && ctx.key_pressed(key);
}

}  // namespace utils

// ---- Access keys ---------------------------------------------------------------------------

namespace {

// Folds ASCII letters only; other characters must match an access key exactly.
char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

}  // namespace

// Underlines the first occurrence of the access key, ignoring ASCII case. "Save As" with 'a' gives
// "S", an underlined "a" and "ve As"; empty outer parts are left out. Without a match the label
// stays one plain section.
ui::StyledText format_access_key_text(std::string_view label, char32_t access_key, ImU32 colour,
                                      std::optional<text::TextStyle> font) {
    ui::StyledText out;
    out.colour = colour;
    out.style = font.value_or(text::TextStyle{});
    std::size_t pos = 0;
    const std::u32string cps = text::decode_utf8(label);
    for (char32_t c : cps) {
        std::string encoded;
        text::append_utf8(encoded, c);
        // pos counts bytes while the loop goes by characters. Comparing the bytes confirms that
        // the encoded character really stands at pos before the label is cut there.
        if (ascii_lower(c) == ascii_lower(access_key) &&
            label.substr(pos, encoded.size()) == encoded) {
            if (pos > 0) out.sections.push_back({std::string(label.substr(0, pos)), false});
            out.sections.push_back({encoded, true});
            if (pos + encoded.size() < label.size()) {
                out.sections.push_back({std::string(label.substr(pos + encoded.size())), false});
            }
            return out;
        }
        pos += encoded.size();
    }
    out.sections.push_back({std::string(label), false});
    return out;
}

bool check_access_key_pressed(const Context& ctx, char32_t access_key) {
    return ctx.access_keys_enabled() && utils::alt_key_pressed(ctx, key_of_character(access_key));
}

// Only reports the key press and does not consume it, so another button with the same access key
// sees it in the same frame.
AccessKeyResult AccessKeyButton::build(const Context& ctx) const {
    AccessKeyResult r;
    r.text = format_access_key_text(label, access_key, colour.value_or(ui::text_colour()), font);
    r.key = access_key;
    r.pressed = check_access_key_pressed(ctx, access_key);
    return r;
}

bool access_key_button(Context& ctx, std::string_view id, const AccessKeyButton& button,
                       const ui::ButtonOptions& options) {
    const AccessKeyResult r = button.build(ctx);
    const bool clicked = ui::button(ctx, id, r.text, options);
    // ImGui ignores clicks on a disabled button, but the access key does not pass through ImGui,
    // so it needs its own check.
    return clicked || (r.pressed && options.enabled);
}

// ---- Modal dialogs and focus scopes --------------------------------------------------------

Modal::Modal(std::string title) : title_(std::move(title)) {
    // A fresh unique name for each dialog keeps two dialogs with the same title from sharing one
    // ImGui window.
    const std::string name = vrn_utilities::strings::uuid();
    id_ = ImHashStr(name.c_str(), name.size());
    // Zero stands for no modal layer in the context, so it cannot serve as an ID.
    if (id_ == 0) id_ = 1;
}

void Modal::open() {
    // Only the change from closed to open asks for the focus to be cleared; repeating the call on
    // an open dialog does not disturb what the user is typing.
    if (!open_) focus_clear_pending_ = true;
    open_ = true;
}

void Modal::close() {
    focus_clear_pending_ = false;
    open_ = false;
}

// Dims the whole screen. It is brought to the front before the dialog is, so it ends up above the
// other windows and below the dialog. It takes no input itself.
void Modal::draw_backdrop(Context& ctx) {
    const ImVec2 size = ctx.content_size();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("###vrn_modal_backdrop", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoNav);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRect(ImVec2(0.0f, 0.0f), size, false);
    dl->AddRectFilled(ImVec2(0.0f, 0.0f), size, IM_COL32(0, 0, 0, 128), 0.0f);
    dl->PopClipRect();
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::End();
    ImGui::PopStyleVar();
}

// Draws the dialog if it is open and returns whether the contents ran. They do not run when it is
// closed, when Escape closes it now, or when ImGui reports the window as not visible.
bool Modal::show(Context& ctx, const std::function<void(Context&)>& contents) {
    if (!open_) return false;
    // Kept in a local because the member is reset at once, while the second half of the clearing
    // has to wait until Begin has run.
    const bool clearing = focus_clear_pending_;
    if (clearing) {
        ui::clear_keyboard_focus();
        focus_clear_pending_ = false;
    }
    ctx.set_modal_layer(id_);
    if (close_on_escape_) {
        // Taken before the contents are drawn, so a press that closes the dialog does not also
        // reach a widget or an outer layer drawn later. Ctrl+Escape is left alone.
        const std::size_t escapes =
            ctx.consume_key_presses(Key::Escape, [](const KeyPress& p) { return !p.mods.ctrl; });
        if (escapes > 0) {
            close();
            return false;
        }
    }
    draw_backdrop(ctx);

    // A fixed size is imposed in every frame; otherwise the size is just a starting value and the
    // user's resizing is kept.
    const ImGuiCond cond = fixed_size_ ? ImGuiCond_Always : ImGuiCond_FirstUseEver;
    if (size_) ImGui::SetNextWindowSize(*size_, cond);
    ImGui::SetNextWindowPos(utils::screen_center(ctx), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (fixed_size_) flags |= ImGuiWindowFlags_NoResize;
    bool still_open = true;
    const std::string window_id = fmt::format("vrn_modal_{:08x}", id_);
    const std::string title =
        ui::imgui_label(ctx.text().line(title_, text::TextStyle{}), window_id);
    bool ran = false;
    const bool visible = ImGui::Begin(title.c_str(), &still_open, flags);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    // From here on, move_focus_by_tab limits Tab to this window.
    ctx.set_modal_window(ImGui::GetCurrentWindow());
    if (clearing) {
        // The window that just took the focus would otherwise hand it to its first widget.
        GImGui->NavInitRequest = false;
        GImGui->NavInitResultId = 0;
    }
    if (visible) {
        contents(ctx);
        ran = true;
    }
    // ImGui requires End after Begin even when Begin returned false.
    ImGui::End();
    // The window's close button takes effect after the contents have run once more, so this frame
    // can still return true.
    if (!still_open) {
        open_ = false;
        focus_clear_pending_ = false;
    }
    return ran;
}

FocusScope::FocusScope(std::string_view name) : id_(ImHashStr(name.data(), name.size())) {
    // Zero means no item to ImGui and to item_has_focus, so a name that hashes to it gets 1.
    // Unlike a modal's ID, the result is the same for equal names.
    if (id_ == 0) id_ = 1;
}

// Registers the area used so far in the current window as one item under the scope's ID, which
// lets it hold the focus. It should follow the contents it is meant to cover; it takes up no
// layout space.
FocusResponse FocusScope::anchor(Context&) const {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImRect used(window->DC.CursorStartPos, window->DC.CursorMaxPos);
    ImGui::ItemAdd(used, id_);
    return FocusResponse{id_, ui::item_has_focus(id_)};
}

// ---- Theme ---------------------------------------------------------------------------------

GuiState::GuiState(ThemeDetector detector)
    : system_theme_(std::make_shared<Cell<std::optional<SystemTheme>>>()),
      attempted_(std::make_shared<Cell<bool>>()),
      preference_(std::make_shared<Cell<record::ThemePreference>>()),
      detector_(detector ? std::make_shared<const ThemeDetector>(std::move(detector)) : nullptr) {}

// Each value has its own mutex, so a single read or write is consistent, but two values read one
// after the other may come from different moments.
std::optional<SystemTheme> GuiState::system_theme() const {
    std::lock_guard lock(system_theme_->mutex);
    return system_theme_->value;
}

void GuiState::set_system_theme(std::optional<SystemTheme> theme) {
    std::lock_guard lock(system_theme_->mutex);
    system_theme_->value = theme;
}

bool GuiState::system_theme_detection_attempted() const {
    std::lock_guard lock(attempted_->mutex);
    return attempted_->value;
}

void GuiState::set_system_theme_detection_attempted(bool attempted) {
    std::lock_guard lock(attempted_->mutex);
    attempted_->value = attempted;
}

record::ThemePreference GuiState::theme_preference() const {
    std::lock_guard lock(preference_->mutex);
    return preference_->value;
}

void GuiState::set_theme_preference(record::ThemePreference preference) {
    std::lock_guard lock(preference_->mutex);
    preference_->value = preference;
}

vrn::Result<SystemTheme> GuiState::detect() const {
    // A detector given at construction replaces the system query entirely.
    if (detector_) return (*detector_)();
    namespace st = vrn_utilities::system_theme;
    VRN_TRY(const st::ColorScheme scheme, st::read_system_color_scheme());
    switch (scheme) {
        case st::ColorScheme::Dark:
            return SystemTheme::Dark;
        case st::ColorScheme::Light:
            return SystemTheme::Light;
        case st::ColorScheme::Unspecified:
            return SystemTheme::Unspecified;
    }
    return SystemTheme::Unspecified;
}

namespace theme {

// Applies the preferred palette and tells the context which one is in use. Auto asks the detector
// once and then relies on the stored result, so a later change of the system theme is not noticed
// until the attempted flag is cleared.
void update_theme(GuiState& state, Context& ctx) {
    bool dark = false;
    switch (state.theme_preference()) {
        case record::ThemePreference::Dark:
            dark = true;
            break;
        case record::ThemePreference::Light:
            dark = false;
            break;
        case record::ThemePreference::Auto: {
            if (!state.system_theme_detection_attempted()) {
                // Marked first, so a detector that fails is not asked again either.
                state.set_system_theme_detection_attempted(true);
                vrn::Result<SystemTheme> detected = state.detect();
                state.set_system_theme(detected ? std::optional<SystemTheme>(*detected)
                                                : std::nullopt);
            }
            // An empty result from a failed detection compares unequal to Dark, so failure and
            // Unspecified both lead to the light palette.
            dark = state.system_theme() == SystemTheme::Dark;
            break;
        }
    }
    // Both calls overwrite ImGui's whole colour table, so colours customised directly in the style
    // beforehand are lost; the widgets here push theirs around the item instead.
    if (dark) {
        ImGui::StyleColorsDark();
    } else {
        ImGui::StyleColorsLight();
    }
    ctx.set_dark_visuals(dark);
}

}  // namespace theme

}  // namespace vrn_installer::gui
