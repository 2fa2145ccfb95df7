// One frame of the picker's dialog: keys first, then the toolbar, the bottom panel (path
// field, messages, OK and Cancel) and the central panel (Places and the column strip), each
// drawn from the picker's state. Clicks and keys become the model's operations; an operation
// that changes the columns runs after the rows are drawn, so no row is drawn from a listing
// that changed under it. Rows go through list clippers: only the visible rows (and each
// column's selected row, so that it can take the focus) are laid out.
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <system_error>

#include "installer/gui/picker/picker.h"
#include "installer/i18n/i18n.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::gui::picker {
namespace {

namespace fs = std::filesystem;
using i18n::t;
using i18n::t_args;

// The whole space a separator takes, with the line in its middle; draw_toolbar also counts it when
// it works out the room for the new-folder field.
constexpr float kSeparatorSpacing = 6.0f;
constexpr float kPlacesMinWidth = 80.0f;
constexpr float kPlacesMaxWidth = 100.0f;
constexpr float kPlacesHeadingSpace = 5.0f;
constexpr float kColumnMinWidth = 170.0f;
constexpr float kColumnMaxWidth = 260.0f;
constexpr float kMinScrollHeight = 80.0f;
constexpr float kMinEntriesHeight = 120.0f;
constexpr float kPanelMinHeight = 20.0f;
constexpr float kPathFrameMarginX = 8.0f;
constexpr float kPathFrameMarginY = 6.0f;
constexpr float kNewFolderFieldMinWidth = 80.0f;
constexpr float kNewFolderFieldMaxWidth = 240.0f;

constexpr std::string_view kFolderIcon = "\U0001F4C1";
constexpr std::string_view kFileIcon = "\U0001F4C4";

// The toolkit's navigation read this frame's arrow keys before the dialog took them: its move
// (or, with nothing focused, its choice of a first item) is called off.
void cancel_toolkit_move() {
    ImGuiContext& g = *GImGui;
    ImGui::NavMoveRequestCancel();
    // Only a request that came from an arrow key is withdrawn; a first-focus request from another
    // source, such as a window that has just appeared, goes on.
    if (g.NavInitRequestFromMove) {
        g.NavInitRequest = false;
        g.NavInitRequestFromMove = false;
        g.NavInitResultId = 0;
    }
}

// The same for Enter: the toolkit would also press the button that holds the focus.
void cancel_toolkit_activation() {
    ImGuiContext& g = *GImGui;
    g.NavActivateId = g.NavActivateDownId = g.NavActivatePressedId = g.NavActivateInputId = 0;
}

struct Palette {
    ImU32 disabled;      // disabled toolbar icons, OK when it cannot accept
    ImU32 column_fill;   // behind each column
    ImU32 unselectable;  // entries that cannot be selected
    ImU32 error = IM_COL32(255, 0, 0, 255);
};

Palette palette(const Context& ctx) {
    if (ctx.dark_visuals()) {
        return Palette{ui::rgb(170, 170, 170), ui::rgb(0, 0, 0), ui::rgb(187, 187, 187)};
    }
    return Palette{ui::rgb(85, 85, 85), ui::rgb(255, 255, 255), ui::rgb(68, 68, 68)};
}

std::string display_text(const fs::path& path) {
    return vrn_utilities::strings::utf8_lossy(vrn_utilities::strings::path_to_utf8(path));
}

// The folder's last component; the whole path for a root, which has none.
std::string column_header(const fs::path& path) {
    // On Windows the filename of "C:\" is empty, so its column is headed by the whole path, while
    // "C:\Users" is headed "Users".
    const fs::path name = path.filename();
    return name.empty() ? display_text(path) : display_text(name);
}

// A line across the region with 6 points of space in all, in place of the spacing the item
// above left.
void horizontal_separator() {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Takes back the spacing that the layout added below the previous item, so that the 6 points
    // are counted from that item's lower edge.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - style.ItemSpacing.y);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // The half point puts a one-point line on the middle of a pixel row, so it is not smeared over
    // two: from y 10 the line lies at 13.5.
    const float y = std::floor(at.y + kSeparatorSpacing * 0.5f) + 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, y), ImVec2(at.x + width, y),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
    // The layout adds its item spacing after this one, so only the remainder is reserved: with a
    // spacing of 4 the dummy is 2 high. With a spacing above 6 it is 0 rather than negative.
    ImGui::Dummy(ImVec2(width, std::max(0.0f, kSeparatorSpacing - style.ItemSpacing.y)));
}

// A line down the row, 6 points wide in all; continues the row on both sides.
void vertical_separator(float height) {
    ImGui::SameLine(0.0f, 0.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float x = std::floor(at.x + kSeparatorSpacing * 0.5f) + 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, at.y), ImVec2(x, at.y + height),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
    ImGui::Dummy(ImVec2(kSeparatorSpacing, height));
    ImGui::SameLine(0.0f, 0.0f);
}

ui::StyledText plain_text(std::string_view text, ImU32 colour) {
    ui::StyledText out;
    out.sections.push_back({std::string(text), false});
    out.colour = colour;
    return out;
}

bool alt(const Context& ctx, Key key) { return utils::alt_key_pressed(ctx, key); }

// Reads the toolkit's last item, so it has to be asked right after the widget is drawn, before a
// tooltip or another widget can take that role.
bool last_item_has_focus() { return ui::item_has_focus(ImGui::GetItemID()); }

// A button drawn without its own interaction when disabled, its text staying opaque in the
// colour given (the toolkit would fade it).
bool styled_button(Context& ctx, std::string_view id, const ui::StyledText& text, bool enabled,
                   ui::ButtonOptions options = {}) {
    // The disabled block is opened for enabled buttons too, with false as its argument, so Begin
    // and End pair up in either case.
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ui::button(ctx, id, text, options);
    ImGui::EndDisabled();
    return clicked && enabled;
}

// Keyboard focus as the picker means it: a widget with the toolkit's navigation focus, or a
// text field being edited.
bool any_widget_focused() { return ui::has_keyboard_focus(); }

}  // namespace

FilePickerResult FilePicker::show(Context& ctx) {
    if (!modal.is_open()) return FilePickerResult::pending();
    theme::update_theme(gui_state, ctx);
    modal.set_size(utils::file_browser_pleasant_size(ctx), true);
    // Escape is handled in draw_body instead, because it closes only the new-folder editor while
    // that is open.
    modal.set_close_on_escape(false);

    FilePickerResult result = FilePickerResult::pending();
    // The body runs inside the modal's drawing and hands its outcome out through the captured
    // variable. The modal is closed after it has finished drawing, not from within the body.
    modal.show(ctx, [&](Context& c) { result = draw_body(c); });
    // The title-bar close button closes the dialog without an outcome.
    if (!modal.is_open()) return FilePickerResult::pending();
    if (result.kind != FilePickerResult::Kind::Pending) modal.close();
    return result;
}

FilePickerResult FilePicker::draw_body(Context& ctx) {
    // (Releasing Alt after one of the dialog's Alt combinations does not move the focus to the
    // toolkit's menu layer: the shell ends such a chord itself.)
    if (alt(ctx, Key::C)) return FilePickerResult::cancelled();
    if (alt(ctx, Key::O) && can_accept()) {
        if (auto path = accept_selected_path()) return FilePickerResult::selected(*path);
    }
    // While the new-folder editor is open, Escape belongs to its Cancel.
    if (!creating_folder && ctx.key_pressed(Key::Escape)) {
        // Used up, so that nothing later in the frame reacts to the same press.
        ctx.consume_key_presses(Key::Escape, [](const KeyPress&) { return true; });
        return FilePickerResult::cancelled();
    }
    // Enter with the editor open is its Create (drawn with the toolbar below).
    if (creating_folder && ctx.key_pressed(Key::Enter)) cancel_toolkit_activation();
    if (!creating_folder && can_accept()) {
        // With a widget focused, Enter belongs to that widget: it may press Cancel or end the
        // editing of the path. Only with no focus does it stand for OK.
        const bool enter = ctx.key_pressed(Key::Enter) && !any_widget_focused();
        if (enter) ctx.consume_key_presses(Key::Enter, [](const KeyPress&) { return true; });
        if (enter || alt(ctx, Key::O)) {
            if (auto path = accept_selected_path()) return FilePickerResult::selected(*path);
        }
    }
    if (focus_selected_entry) {
        if (columns.empty()) {
            focus_selected_entry = false;
            return FilePickerResult::pending();
        }
        active_column = std::min(active_column, columns.size() - 1);
        // The focus can only go to a selected row, so a column without a selection first gets its
        // first selectable one. In a column without selectable rows nothing happens, and the
        // request lapses at the end of the frame.
        if (!columns[active_column].selected) {
            if (auto first = first_selectable_entry_index(active_column)) {
                handle_entry_click(active_column, *first);
            }
        }
    }
    // Runs before the drawing, so the new selection appears in this same frame. With a widget
    // focused, the arrow keys are left to the toolkit.
    if (focus_area == FocusArea::Columns && !any_widget_focused()) handle_arrow_keys(ctx);

    FilePickerResult result = FilePickerResult::pending();
    const ImVec2 origin = ImGui::GetCursorPos();
    const float bottom_edge = ImGui::GetWindowContentRegionMax().y;
    draw_toolbar(ctx);
    const float central_top = ImGui::GetCursorPosY();

    // The bottom panel sits at the window's foot; its height is the one it took last frame.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID height_key = ImGui::GetID("picker_bottom_height");
    // The first frame has no measured height yet and starts from a guess of three rows and some
    // margin. When a message appears or goes, the panel therefore settles one frame later.
    const float bottom_height =
        storage->GetFloat(height_key, ImGui::GetFrameHeightWithSpacing() * 3.0f + 20.0f);
    ImGui::SetCursorPosY(std::max(central_top, bottom_edge - bottom_height));
    const float bottom_top = ImGui::GetCursorPosY();
    ImGui::BeginGroup();
    draw_bottom_panel(ctx, result);
    ImGui::EndGroup();
    // After EndGroup the last item is the whole group, so this is the height the panel really
    // took.
    storage->SetFloat(height_key, std::max(kPanelMinHeight, ImGui::GetItemRectSize().y));

    // The bottom panel is drawn first although it lies lower: the central panel gets the height
    // that is left, and it can be skipped when OK or Cancel has just ended the dialog.
    if (result.kind == FilePickerResult::Kind::Pending) {
        // Goes back up, above the panel already drawn. The height below is kept at 1 or more,
        // because a child window of height 0 or less would size itself from the remaining space
        // instead.
        ImGui::SetCursorPos(ImVec2(origin.x, central_top));
        const float height =
            std::max(1.0f, bottom_top - central_top - ImGui::GetStyle().ItemSpacing.y);
        draw_central_panel(ctx, height);
    }
    // Cleared only now that the columns have been drawn and the selected row could take the focus;
    // a request holds for one frame.
    focus_selected_entry = false;
    return result;
}

void FilePicker::handle_arrow_keys(Context& ctx) {
    const auto unmodified = [](const KeyPress& p) { return !p.mods.ctrl; };
    // consume_key_presses returns how many presses it took, so several presses within one frame
    // are not lost. Presses with Ctrl held are left alone.
    const std::size_t left = ctx.consume_key_presses(Key::Left, unmodified);
    const std::size_t right = ctx.consume_key_presses(Key::Right, unmodified);
    const std::size_t up = ctx.consume_key_presses(Key::Up, unmodified);
    const std::size_t down = ctx.consume_key_presses(Key::Down, unmodified);
    if (left + right + up + down > 0) cancel_toolkit_move();
    // Left and Right move by one column per frame, however many presses came in; Up and Down below
    // make one step for each press.
    if (left > 0 && active_column > 0) {
        --active_column;
        focus_selected_entry = true;
    }
    if (right > 0 && !columns.empty()) {
        active_column = std::min(active_column, columns.size() - 1);
        const Column& column = columns[active_column];
        // Right enters the next column only from a selected folder, whose contents that column
        // shows; on a file or without a selection it does nothing.
        const bool on_folder = column.selected && *column.selected < column.entries.size() &&
                               column.entries[*column.selected].is_dir;
        if (active_column + 1 < columns.size() && on_folder) {
            ++active_column;
            if (!columns[active_column].selected) {
                if (auto first = first_selectable_entry_index(active_column)) {
                    handle_entry_click(active_column, *first);
                }
            }
            focus_selected_entry = true;
        }
    }
    for (std::size_t i = 0; i < up; ++i) move_selection_in_active_column(-1);
    for (std::size_t i = 0; i < down; ++i) move_selection_in_active_column(+1);
}

// ---- Toolbar -------------------------------------------------------------------------------

void FilePicker::draw_toolbar(Context& ctx) {
    // The access keys are read before any button is drawn, and each is combined below with the
    // same condition as its button, so a key does nothing where the button is disabled.
    const bool alt_b = alt(ctx, Key::B);
    const bool alt_f = alt(ctx, Key::F);
    const bool alt_u = alt(ctx, Key::U);
    const bool alt_r = alt(ctx, Key::R);
    const bool alt_n = alt(ctx, Key::N);
    const Palette colours = palette(ctx);
    const ImU32 text = ui::text_colour();
    const float row_top = ImGui::GetCursorPosY();
    // Collected from the widgets as they are drawn and applied once at the end, where it makes the
    // toolbar the current focus area.
    bool toolbar_focus = false;

    const auto icon_button = [&](std::string_view id, std::string_view icon, bool enabled,
                                 std::string_view hover) {
        const bool clicked =
            styled_button(ctx, id, plain_text(icon, enabled ? text : colours.disabled), enabled);
        toolbar_focus = toolbar_focus || last_item_has_focus();
        ui::tooltip(ctx, hover);
        return clicked;
    };

    // Taken before the click is handled, since go_back changes both histories. The Forward button
    // is tested after that and so already shows the new state in this frame.
    const bool can_back = !back_history.empty();
    if (icon_button("picker_back", "\u25C0", can_back, t("file-picker-back")) ||
        (alt_b && can_back)) {
        go_back();
    }
    ui::same_line();
    const bool can_forward = !forward_history.empty();
    if (icon_button("picker_forward", "\u25B6", can_forward, t("file-picker-forward")) ||
        (alt_f && can_forward)) {
        go_forward();
    }
    ui::same_line();
    const bool can_up = can_go_up();
    if (icon_button("picker_up", "\u25B2", can_up, t("file-picker-up")) || (alt_u && can_up)) {
        go_up();
    }
    ui::same_line();
    if (icon_button("picker_refresh", "\u27F3", true, t("file-picker-refresh")) || alt_r) {
        refresh();
    }
    const float row_height = std::max(kPanelMinHeight, ImGui::GetFrameHeight());
    vertical_separator(row_height);

    // The show-hidden switch sits at the toolbar's end, or in the "More…" menu when the window
    // is narrow or the new-folder editor leaves its field too little room beside it.
    const std::string hidden_label = t("file-picker-show-hidden");
    const ui::StyledText hidden_text =
        format_access_key_text(hidden_label, U'H', text, std::nullopt);
    const ui::StyledText more_text = plain_text("More\u2026", text);
    const ui::StyledText create_text =
        AccessKeyButton{t("file-picker-create"), U'E', std::nullopt, std::nullopt}.build(ctx).text;
    const ui::StyledText cancel_text =
        AccessKeyButton{t("file-picker-cancel-new-folder"), U'A', std::nullopt, std::nullopt}
            .build(ctx)
            .text;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float switch_width = ui::button_width(ctx, hidden_text);
    // The width of all that follows the name field in the editor except the show-hidden switch or
    // menu, which is counted apart because it is still to be chosen.
    const float editor_buttons = spacing + ui::button_width(ctx, create_text) + spacing +
                                 ui::button_width(ctx, cancel_text) + kSeparatorSpacing;
    const float room = ImGui::GetContentRegionAvail().x - editor_buttons;
    bool switch_in_menu = utils::screen_width_small(ctx);
    // Suppose 400 points are free, the editor's buttons take 150 and the switch 180: the room is
    // 250, and 70 would be left for the field. That is below 80, so the switch goes into the menu;
    // with a menu button of 50 the field then gets 199.
    if (creating_folder && room - switch_width < kNewFolderFieldMinWidth) switch_in_menu = true;
    const float tail = switch_in_menu ? ui::button_width(ctx, more_text) : switch_width;

    if (!creating_folder) {
        const std::string label = std::string(kFolderIcon) + "+";
        if (icon_button("picker_new_folder", label, true, t("file-picker-new-folder")) || alt_n) {
            open_new_folder_editor();
            // The field does not exist in this frame. The flag waits until the editor is drawn,
            // and is then taken and cleared in one step, so the focus is moved only once.
            focus_new_folder_field = true;
        }
    } else {
        const float field_width =
            std::clamp(room - tail - 1.0f, kNewFolderFieldMinWidth, kNewFolderFieldMaxWidth);
        ui::text_field(ctx, "picker_new_folder_name", new_folder_name, field_width);
        // The field takes the keyboard focus when the editor opens, so typing names the folder.
        if (std::exchange(focus_new_folder_field, false)) ui::focus_text_field();
        toolbar_focus = toolbar_focus || last_item_has_focus() || ImGui::IsItemActive();
        ui::same_line();
        const std::string create_label = t("file-picker-create");
        const bool create = access_key_button(
            ctx, "picker_create", AccessKeyButton{create_label, U'E', std::nullopt, std::nullopt});
        toolbar_focus = toolbar_focus || last_item_has_focus();
        ui::tooltip(ctx, create_label);
        ui::same_line();
        const std::string cancel_label = t("file-picker-cancel-new-folder");
        const bool cancel =
            access_key_button(ctx, "picker_cancel_new_folder",
                              AccessKeyButton{cancel_label, U'A', std::nullopt, std::nullopt});
        toolbar_focus = toolbar_focus || last_item_has_focus();
        ui::tooltip(ctx, cancel_label);
        // These keys count wherever the focus is while the editor is open; draw_body leaves them
        // alone for that reason. Create comes before Cancel if both arrive in one frame.
        const bool enter = ctx.key_pressed(Key::Enter);
        const bool escape = ctx.key_pressed(Key::Escape);
        if (create || enter) {
            if (enter) ctx.consume_key_presses(Key::Enter, [](const KeyPress&) { return true; });
            // The editor stays open when this fails, with the message in the bottom panel, and the
            // next Enter tries again.
            create_folder();
        } else if (cancel || escape) {
            if (escape) ctx.consume_key_presses(Key::Escape, [](const KeyPress&) { return true; });
            close_new_folder_editor();
        }
    }
    vertical_separator(row_height);

    // A selectable, drawn selected while hidden entries are shown.
    const auto hidden_switch = [&] {
        const bool clicked = ui::selectable(ctx, "picker_show_hidden", hidden_text, show_hidden);
        toolbar_focus = toolbar_focus || last_item_has_focus();
        ui::tooltip(ctx, hidden_label);
        return clicked;
    };
    // Key, toolbar switch and menu entry all end in this one flag, so two of them in the same
    // frame still toggle once.
    bool toggle = alt(ctx, Key::H);
    if (switch_in_menu) {
        if (ui::button(ctx, "picker_more", more_text)) ImGui::OpenPopup("picker_more_menu");
        toolbar_focus = toolbar_focus || last_item_has_focus();
        if (ImGui::BeginPopup("picker_more_menu")) {
            // The dialog brings itself to the front every frame; the menu goes above it, or a
            // click on the menu would count as a click outside it.
            ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
            if (hidden_switch()) {
                toggle = true;
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
    } else if (hidden_switch()) {
        toggle = true;
    }
    if (toggle) toggle_show_hidden();

    if (toolbar_focus) focus_area = FocusArea::Toolbar;
    // Keeps the toolbar at its minimum height even if its widgets are lower.
    ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), row_top + kPanelMinHeight));
    horizontal_separator();
}

// ---- Bottom panel --------------------------------------------------------------------------

void FilePicker::draw_path_row(Context& ctx) {
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = ImGui::GetFrameHeight() + 2.0f * kPathFrameMarginY;
    // Drawn before the label and the field, so that it lies behind them. The row's space is
    // reserved only at the end, by a dummy of the full size placed at the starting point.
    ImGui::GetWindowDrawList()->AddRectFilled(top, ImVec2(top.x + width, top.y + height),
                                              ImGui::GetColorU32(ImGuiCol_MenuBarBg),
                                              ImGui::GetStyle().FrameRounding);
    ImGui::SetCursorScreenPos(ImVec2(top.x + kPathFrameMarginX, top.y + kPathFrameMarginY));
    ImGui::AlignTextToFramePadding();
    ui::label(ctx, t("file-picker-path"), ui::LabelOptions{{}, std::nullopt, false});
    if (const fs::path* current = current_folder()) {
        ui::same_line();
        const std::string current_text = display_text(*current);
        // Outside an edit the field follows the current folder; during one it is left alone, or
        // each frame would overwrite what the user types.
        if (!path_field_editing) path_field_text = current_text;
        const float field_width =
            std::max(1.0f, top.x + width - kPathFrameMarginX - ImGui::GetCursorScreenPos().x);
        // Taken before the field is drawn, so that a character typed in the very frame the field
        // becomes active already counts as a change.
        const std::string before = path_field_text;
        ui::text_field(ctx, "picker_path", path_field_text, field_width);
        const bool active = ImGui::IsItemActive();
        if (active || last_item_has_focus()) focus_area = FocusArea::TextField;
        if (active && !path_field_editing) {
            path_field_editing = true;
            // Say the edit began with "C:\a" and the folder became "C:\b" by a click, with nothing
            // typed. At the end the text differs from the current folder but equals this origin,
            // so it is not opened.
            path_field_origin = before;
        } else if (!active && path_field_editing) {
            path_field_editing = false;
            // Only text the user typed counts: a folder changed meanwhile by a click elsewhere
            // is not undone by the text the field began with.
            if (path_field_text != current_text && path_field_text != path_field_origin) {
                open_typed_path(path_field_text);
            }
            // Read from the columns anew: open_typed_path may have rebuilt them, and `current`
            // would then point to a column that is gone. After a refused path the field returns to
            // the folder still shown.
            path_field_text = display_text(columns.empty() ? fs::path{} : columns.back().path);
        }
    }
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy(ImVec2(width, height));
}

void FilePicker::draw_bottom_panel(Context& ctx, FilePickerResult& result) {
    const Palette colours = palette(ctx);
    const float top = ImGui::GetCursorPosY();
    horizontal_separator();
    draw_path_row(ctx);
    if (mode == FilePickerMode::SaveFile) {
        ImGui::AlignTextToFramePadding();
        ui::label(ctx, t("file-picker-file-name"), ui::LabelOptions{{}, std::nullopt, false});
        ui::same_line();
        ui::text_field(ctx, "picker_file_name", file_name, ImGui::GetContentRegionAvail().x);
        if (ImGui::IsItemActive() || last_item_has_focus()) focus_area = FocusArea::TextField;
    }
    if (error_message) {
        ui::label(ctx, *error_message, ui::LabelOptions{{}, colours.error, true});
    }
    horizontal_separator();

    // Right to left: OK at the right end, Cancel to its left.
    const bool accept_possible = can_accept();
    const AccessKeyButton ok_button{"OK", U'O', std::nullopt,
                                    accept_possible ? ui::text_colour() : colours.disabled};
    const AccessKeyButton cancel_button{"Cancel", U'C', std::nullopt, ui::text_colour()};
    // Both buttons are built before either is drawn, because their widths are needed to place the
    // row at the right edge.
    const AccessKeyResult ok = ok_button.build(ctx);
    const AccessKeyResult cancel = cancel_button.build(ctx);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float row_width =
        ui::button_width(ctx, cancel.text) + spacing + ui::button_width(ctx, ok.text);
    // With the content ending at 500 and a row 120 wide, the row starts at 380. If the window is
    // narrower than the row, it starts at the left edge instead of outside.
    ImGui::SetCursorPosX(
        std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - row_width));
    const bool cancel_clicked = ui::button(ctx, "picker_cancel", cancel.text);
    ui::same_line();
    const bool ok_clicked = styled_button(ctx, "picker_ok", ok.text, accept_possible);
    if (accept_possible && (ok_clicked || ok.pressed)) {
        if (auto path = accept_selected_path()) result = FilePickerResult::selected(*path);
    }
    // OK wins when both arrive in one frame, since the result is no longer pending then.
    if (result.kind == FilePickerResult::Kind::Pending && (cancel_clicked || cancel.pressed)) {
        result = FilePickerResult::cancelled();
    }
    ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), top + kPanelMinHeight));
}

// ---- Central panel -------------------------------------------------------------------------

void FilePicker::draw_central_panel(Context& ctx, float height) {
    const ImGuiWindowFlags panel_flags = ImGuiWindowFlags_NoScrollbar |
                                         ImGuiWindowFlags_NoScrollWithMouse |
                                         ImGuiWindowFlags_NavFlattened;
    float places_width = kPlacesMinWidth;
    for (const SidebarLocation& place : sidebar_locations) {
        const std::string row = place.icon + " " + place.label;
        const std::string_view shown = ctx.text().line(row, text::TextStyle{});
        // The panel is as wide as its widest row, within 80 to 100 points; a longer label does not
        // widen it further.
        places_width = std::max(places_width,
                                ImGui::CalcTextSize(shown.data(), shown.data() + shown.size()).x +
                                    ImGui::GetStyle().WindowPadding.x);
    }
    places_width = std::min(places_width, kPlacesMaxWidth);

    std::optional<std::size_t> place_clicked;
    ImGui::BeginChild("picker_places_panel", ImVec2(places_width, height), false, panel_flags);
    sidebar_scope.anchor(ctx);
    ui::label(ctx, t("file-picker-places"),
              ui::LabelOptions{
                  text::TextStyle{text::Family::Proportional, text::Weight::Bold, text::kBodySize},
                  std::nullopt, false});
    ui::space(kPlacesHeadingSpace);
    const float places_height = std::max(ImGui::GetContentRegionAvail().y, kMinScrollHeight);
    // The toolkit remembers scrolling by a child window's name. The opening's number in it makes
    // each opening start with a fresh scroll position.
    ImGui::BeginChild(fmt::format("picker_places_{}", open_count).c_str(),
                      ImVec2(0.0f, places_height), false, ImGuiWindowFlags_NavFlattened);
    ImGuiListClipper places_clipper;
    places_clipper.Begin(static_cast<int>(sidebar_locations.size()));
    if (sidebar_focus_index < sidebar_locations.size()) {
        const int i = static_cast<int>(sidebar_focus_index);
        // The clipper skips rows outside the view, and a row that is not drawn cannot hold or take
        // the focus. The highlighted one is therefore forced, which has to be asked before the
        // first Step().
        places_clipper.ForceDisplayRangeByIndices(i, i + 1);
    }
    while (places_clipper.Step()) {
        for (int row = places_clipper.DisplayStart; row < places_clipper.DisplayEnd; ++row) {
            const auto i = static_cast<std::size_t>(row);
            const SidebarLocation& place = sidebar_locations[i];
            // A list is one Tab stop, at its highlighted row; the arrow keys move within it.
            const bool highlighted = i == sidebar_focus_index;
            if (ui::selectable(ctx, fmt::format("picker_place_{}", i),
                               place.icon + " " + place.label, highlighted, highlighted)) {
                // Only noted here; the navigation waits until both panels are drawn.
                place_clicked = i;
            }
            if (last_item_has_focus()) {
                // Moving the focus with the arrow keys moves the highlight but opens nothing; a
                // folder is shown only when its row is clicked.
                sidebar_focus_index = i;
                focus_area = FocusArea::Sidebar;
            }
        }
    }
    ImGui::EndChild();
    ImGui::EndChild();

    vertical_separator(height);

    std::optional<EntryRef> clicked;
    std::optional<EntryRef> double_clicked;
    // The second press is matched with the row of the first click, not with what lies under the
    // pointer now, as the first click may have scrolled the strip. A single press forgets that
    // row, so a click elsewhere in between cannot complete a double click. The double click is
    // tested first because its press also counts as a click.
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && last_row_click) {
        double_clicked = last_row_click;
        last_row_click.reset();
    } else if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        last_row_click.reset();
    }
    ImGui::BeginChild("picker_strip_panel", ImVec2(0.0f, height), false, panel_flags);
    columns_scope.anchor(ctx);
    const float strip_width = ImGui::GetContentRegionAvail().x;
    // Three columns fill the strip while the limits allow it: a strip of 600 gives 200 each, 300
    // gives the minimum of 170, and 1000 gives the maximum of 260.
    const float column_width = std::clamp(strip_width / 3.0f, kColumnMinWidth, kColumnMaxWidth);
    const float strip_height = std::max(ImGui::GetContentRegionAvail().y, kMinScrollHeight);
    ImGui::BeginChild(fmt::format("picker_strip_{}", open_count).c_str(),
                      ImVec2(0.0f, strip_height), false,
                      ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NavFlattened);
    const float column_height = ImGui::GetContentRegionAvail().y;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) vertical_separator(column_height);
        draw_column(ctx, i, column_width, column_height, clicked);
    }
    // The marker after the last column, scrolled to the right edge after a change.
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::Dummy(ImVec2(1.0f, 1.0f));
    if (scroll_to_end) {
        ImGui::SetScrollHereX(1.0f);
        // Cleared before the clicks below are handled, so that a column they add can set it again
        // for the next frame.
        scroll_to_end = false;
    }
    ImGui::EndChild();
    ImGui::EndChild();

    if (place_clicked) {
        sidebar_focus_index = *place_clicked;
        focus_area = FocusArea::Sidebar;
        // A copy keeps the target independent of the sidebar's list while the picker navigates.
        const fs::path target = sidebar_locations[*place_clicked].path;
        navigate_to(target, true);
    }
    if (double_clicked) {
        // The row under the second press (another one, if the strip scrolled) gets no click
        // when the button comes up.
        ImGui::ClearActiveID();
        // Takes precedence over a single click in the same frame. The position may be out of date
        // by now; the handler checks it against the present columns.
        handle_entry_double_click(double_clicked->column, double_clicked->entry);
    } else if (clicked) {
        handle_entry_click(clicked->column, clicked->entry);
        // Set after the click was handled: the clicked column survives the cut, so the index stays
        // valid, and the arrow keys go on from there even though a folder has added a column to
        // its right.
        active_column = clicked->column;
        focus_area = FocusArea::Columns;
    }
}

void FilePicker::draw_column(Context& ctx, std::size_t index, float width, float height,
                             std::optional<EntryRef>& clicked) {
    const Palette colours = palette(ctx);
    // The reference holds for the whole function, because a click is only noted in `clicked` and
    // the columns do not change until draw_central_panel has drawn them all.
    const Column& column = columns[index];
    ImGui::PushStyleColor(ImGuiCol_ChildBg, colours.column_fill);
    ImGui::BeginChild(fmt::format("picker_column_{}", index).c_str(), ImVec2(width, height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NavFlattened);
    ui::label(
        ctx, column_header(column.path),
        ui::LabelOptions{text::TextStyle{text::Family::Proportional, text::Weight::Bold, 12.0f},
                         std::nullopt, false});
    horizontal_separator();
    const float entries_height = std::max(ImGui::GetContentRegionAvail().y, kMinEntriesHeight);
    ImGui::BeginChild(fmt::format("picker_entries_{}_{}", open_count, index).c_str(),
                      ImVec2(0.0f, entries_height), false, ImGuiWindowFlags_NavFlattened);
    // The same text also stands for a folder that could not be read and for the root of a silent
    // drive, since both have no entries.
    if (column.entries.empty()) {
        ui::label(ctx, t("file-picker-empty"),
                  ui::LabelOptions{text::TextStyle{text::Family::Proportional, text::Weight::Italic,
                                                   text::kBodySize},
                                   std::nullopt, false});
    } else {
        const bool focus_here = focus_selected_entry && index == active_column;
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(column.entries.size()));
        // The selected row is forced into the clipper's range so that it can take the focus while
        // scrolled out of view. The bound is checked, as the clipper must not be sent past the
        // list.
        if (column.selected && *column.selected < column.entries.size()) {
            const int s = static_cast<int>(*column.selected);
            clipper.ForceDisplayRangeByIndices(s, s + 1);
        }
        // Declared outside the loops, so its storage is used again for each row.
        std::string row_text;
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                const auto e = static_cast<std::size_t>(row);
                const DirEntry& entry = column.entries[e];
                row_text.assign(entry.is_dir ? kFolderIcon : kFileIcon);
                row_text += ' ';
                row_text += entry.name;
                // Drawn as a plain label, such a row takes neither clicks nor focus; in folder
                // mode these are the files.
                if (!is_selectable(entry)) {
                    ui::label(ctx, row_text, ui::LabelOptions{{}, colours.unselectable, false});
                    continue;
                }
                // An empty selection compares unequal to every index, so no separate test is
                // needed.
                const bool selected = column.selected == e;
                const bool was_clicked = ui::selectable(ctx, fmt::format("picker_entry_{}", e),
                                                        row_text, selected, selected);
                // Kept at once, because the toolkit's last item changes with the next widget; the
                // calls below refer to this row by its id.
                const ImGuiID id = ImGui::GetItemID();
                if (was_clicked) {
                    clicked = EntryRef{index, e};
                    last_row_click = EntryRef{index, e};
                    ui::focus_item(id);
                }
                if (focus_here && selected) {
                    ui::focus_item(id);
                    // Scrolls only when the row is out of view and then puts it in the middle, so
                    // stepping through visible rows does not move the list.
                    if (!ImGui::IsItemVisible()) ImGui::SetScrollHereY(0.5f);
                }
                // The active column follows the focus, however it got there, so the next arrow key
                // works in the column the user sees as focused.
                if (ui::item_has_focus(id)) {
                    active_column = index;
                    focus_area = FocusArea::Columns;
                }
            }
        }
    }
    // Both calls are needed whether or not the child windows were visible, and the pushed colour
    // must be taken off again, or it would tint the next child windows.
    ImGui::EndChild();
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

}  // namespace vrn_installer::gui::picker
