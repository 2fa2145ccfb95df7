// The page router's first three pages: Welcome, Options and Components.
#include <imgui.h>
#include <imgui_internal.h>

#include <limits>

#include "installer/common/common.h"
#include "installer/gui/app/app.h"
#include "installer/i18n/i18n.h"
#include "licenses/licenses.h"
#include "utilities/logging/log.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::gui {

namespace {

using i18n::t;
using i18n::t_args;
using text::Family;
using text::TextStyle;
using text::Weight;

// Draws three wizard pages with immediate-mode widgets: each call draws a widget and reports its
// click or edit, which is written straight into app_state or to page. Welcome leads to Progress
// directly or through Options and Components. Quick install and the step into Components first
// need ensure_manifest_loaded to succeed; a failure stays on the page with app_state.message set.
// The feature tree is moved out of app_state, passed by value through the recursive drawing and
// put back before its sizes are summed. Both install buttons rebuild config.selected_features just
// before switching to Progress.
constexpr std::string_view kTarget = "vrn_installer::gui";

constexpr TextStyle kButtonFont{Family::Proportional, Weight::Regular, 18.0f};

// The narrowest a folder field gets on the Options page.
constexpr float kMinFolderFieldWidth = 120.0f;

ui::LabelOptions sized(float size, Weight weight = Weight::Regular) {
    return ui::LabelOptions{TextStyle{Family::Proportional, weight, size}, std::nullopt, true};
}

// The id names the widget while the key is looked up for its text, so the visible text can change
// with the language without changing the widget's identity. True only in the frame the button is
// activated.
bool page_button(Context& ctx, std::string_view id, std::string_view key, char32_t access,
                 std::optional<TextStyle> font = std::nullopt,
                 std::optional<ImU32> colour = std::nullopt) {
    return access_key_button(ctx, id, AccessKeyButton{t(key), access, font, colour});
}

// Changes only A to Z and leaves every other byte alone, so the result does not depend on the C
// locale and UTF-8 sequences pass through intact.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Needed because the language combo stores codes in lower case: "en-US" from a locale and "en-us"
// from the config have to count as the same language.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return ascii_lower(a) == ascii_lower(b);
}

// Compares b with the room left above a, because a + b itself could wrap before it was tested.
// With a five below the maximum and b = 10, 10 > 5 gives the maximum instead of 4.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

std::string error_text(const vrn::Error& e) { return e.full_text(); }

}  // namespace

// ---- Welcome -------------------------------------------------------------------------------

void InstallerApp::render_welcome(Context& ctx) {
    ui::space(8.0f);
    ui::label(ctx, t("app-name"), sized(32.0f, Weight::Bold));
    ui::space(8.0f);
    ui::label(ctx, common::welcome_message(), sized(16.0f));
    ui::space(25.0f);

    ui::begin_grid("welcome_grid", 2, ImVec2(16.0f, 8.0f));
    ui::grid_cell();
    ui::align_to_frame();
    ui::label(ctx, t("theme"), ui::LabelOptions{TextStyle{}, std::nullopt, false});
    ui::grid_cell();
    render_theme_selector(ctx);
    ui::grid_cell();
    ui::align_to_frame();
    ui::label(ctx, t("language"), ui::LabelOptions{TextStyle{}, std::nullopt, false});
    ui::grid_cell();
    {
        // Shown when no locale matches the configured code; a match replaces it with that locale's
        // own name.
        std::string preview = "English (US)";
        for (const i18n::Locale locale : i18n::Locale::ALL) {
            if (equal_ignoring_ascii_case(locale.code(), app_state.config.language)) {
                preview = std::string(locale.native_name());
                break;
            }
        }
        ImGui::SetNextItemWidth(200.0f);
        if (ui::combo_begin(ctx, "language_combo_intro", preview)) {
            for (const i18n::Locale locale : i18n::Locale::ALL) {
                const bool selected =
                    equal_ignoring_ascii_case(locale.code(), app_state.config.language);
                if (ui::selectable(ctx, locale.code(), locale.native_name(), selected)) {
                    // The config gets the lower-case form, and the same form goes to the locale
                    // lookup and the text system. The locale is switched during the frame, so
                    // labels drawn earlier in this frame still have the old language.
                    const std::string code = ascii_lower(locale.code());
                    app_state.config.language = code;
                    if (const auto chosen = i18n::Locale::from_code(code)) {
                        i18n::set_locale(*chosen);
                        ctx.text().set_language(code);
                    } else {
                        VRN_WARN(kTarget, "Unrecognized locale code from UI: {}", code);
                    }
                }
            }
            ui::combo_end();
        }
    }
    ui::end_grid();
    ui::space(25.0f);

    // The button row keeps its buttons at its right end: the row first reserves the room the
    // buttons did not take in the previous frame (nothing on the first frame).
    {
        const float available = ImGui::GetContentRegionAvail().x;
        ImGuiStorage* storage = ImGui::GetStateStorage();
        const ImGuiID key = ImGui::GetID("welcome_button_row_width");
        // The stored value is the width the buttons took last frame. With 500 available and 220
        // remembered the reserve is 280; if the window shrinks to 200, the difference of -20
        // becomes 0 and the row starts at the left edge.
        const float remembered = storage->GetFloat(key, available);
        const float reserve = std::max(available - remembered, 0.0f);
        const float start_x = ImGui::GetCursorScreenPos().x;
        ImGui::Dummy(ImVec2(reserve, 1.0f));
        ui::same_line();
        const bool customize = page_button(ctx, "customize", "customize", U'C', kButtonFont);
        ui::same_line(16.0f);
        const bool quick = page_button(ctx, "quick_install", "quick-install", U'Q', kButtonFont);
        // Must directly follow the Quick install button, since ImGui reports the rectangle of the
        // last item. Subtracting only the reserve leaves the spacing after the dummy in the width,
        // so next frame the reserve and this width together fill the row exactly.
        storage->SetFloat(key, ImGui::GetItemRectMax().x - start_x - reserve);
        if (customize) page = WizardPage::Options;
        if (quick) {
            // A failed load leaves the page unchanged, so a later press tries again. This test
            // comes after the one for Customize, so Quick install wins if both report a click in
            // one frame.
            if (vrn::Status loaded = ensure_manifest_loaded(); !loaded) {
                app_state.message =
                    "Failed to load installer metadata: " + error_text(loaded.error());
            } else {
                // Cleared first because the roots append to one shared list; without it, names
                // from an earlier pass through the wizard would stay in.
                app_state.config.selected_features.clear();
                for (const feature::Feature& root : app_state.features) {
                    root.collect_selected(app_state.config.selected_features);
                }
                page = WizardPage::Progress;
            }
        }
    }
    ui::space(25.0f);

    if (ui::button(ctx, "license_link", "Click to read the full license text", {},
                   TextStyle{Family::Proportional, Weight::Regular, 8.0f})) {
        license_modal.open();
    }
    ui::space(6.0f);
    const ui::LabelOptions notice = sized(8.0f);
    ui::label(ctx, vrn_licenses::get_license_boilerplate_line1(), notice);
    ui::space(4.0f);
    ui::label(ctx, vrn_licenses::get_license_boilerplate_line2(), notice);
    ui::space(4.0f);
    ui::label(ctx, vrn_licenses::get_license_boilerplate_line3(), notice);
}

// Draws one button per theme preference and keeps three holders of the choice in step: theme,
// which decides the highlight here, gui_state and the config handed to a run. A change to one
// alone would leave the others on the old preference.
void InstallerApp::render_theme_selector(Context& ctx) {
    const bool dark = ctx.dark_visuals();
    const ImU32 stroke = dark ? ui::rgb(204, 204, 204) : ui::rgb(51, 51, 51);
    const ImU32 idle = dark ? ui::rgb(34, 34, 34) : ui::rgb(242, 242, 242);
    const ImU32 selected = ImGui::GetColorU32(ImGuiCol_Header, 1.0f);
    struct Choice {
        const char* id;
        const char* key;
        char32_t access;
        record::ThemePreference value;
    };
    static constexpr Choice kChoices[] = {
        {"theme_auto", "theme-auto", U'A', record::ThemePreference::Auto},
        {"theme_light", "theme-light", U'L', record::ThemePreference::Light},
        {"theme_dark", "theme-dark", U'D', record::ThemePreference::Dark},
    };
    bool first = true;
    for (const Choice& c : kChoices) {
        if (!first) ui::same_line();
        first = false;
        ui::ButtonOptions options;
        // The fill is chosen before the button can report a click, so a newly picked theme gets
        // its highlight in the next frame.
        options.fill = theme == c.value ? selected : idle;
        options.stroke = stroke;
        if (access_key_button(ctx, c.id,
                              AccessKeyButton{t(c.key), c.access, std::nullopt, std::nullopt},
                              options)) {
            theme = c.value;
            gui_state.set_theme_preference(c.value);
            app_state.config.theme = c.value;
        }
    }
}

// ---- Options -------------------------------------------------------------------------------

void InstallerApp::render_folder_row(Context& ctx, std::string_view id,
                                     std::filesystem::path& folder,
                                     picker::FolderPickerState& picker, char32_t key,
                                     float right_edge) {
    // The field takes the width that the Browse button leaves up to the page's right edge,
    // and at least a sensible minimum (the page scrolls sideways when that does not fit).
    const AccessKeyButton browse{t("browse"), key, std::nullopt, std::nullopt};
    const float browse_width = ui::button_width(ctx, browse.build(ctx).text);
    const float field_width =
        std::max(kMinFolderFieldWidth, right_edge - ImGui::GetCursorScreenPos().x -
                                           ImGui::GetStyle().ItemSpacing.x - browse_width);
    std::string text =
        vrn_utilities::strings::utf8_lossy(vrn_utilities::strings::path_to_utf8(folder));
    if (ui::text_field(ctx, id, text, field_width)) {
        folder = vrn_utilities::strings::path_from_utf8(text);
    }
    ui::same_line();
    const std::string button_id = std::string(id) + "_browse";
    if (access_key_button(ctx, button_id, browse)) {
        picker.open(folder);
    }
}

void InstallerApp::render_options(Context& ctx) {
    ui::heading(ctx, t("options-title"));
    ui::space(20.0f);
    const float right_edge = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    ui::begin_grid("options_grid", 2, ImVec2(20.0f, 10.0f));
    const auto row_label = [&](std::string_view key) {
        ui::grid_cell();
        ui::align_to_frame();
        ui::label(ctx, t(key), ui::LabelOptions{TextStyle{}, std::nullopt, false});
        ui::grid_cell();
    };
    record::InstallConfig& config = app_state.config;
    row_label("install-dir");
    render_folder_row(ctx, "install_dir", config.install_dir, install_dir_picker, U'B', right_edge);
    row_label("storage-dir");
    render_folder_row(ctx, "storage_dir", config.storage_dir, storage_dir_picker, U'R', right_edge);
    row_label("add-to-start-menu");
    ui::checkbox(ctx, "add_to_start_menu", config.add_to_start_menu);
    row_label("add-desktop-shortcut");
    ui::checkbox(ctx, "add_desktop_shortcut", config.add_desktop_shortcut);
    row_label("add-to-path");
    ui::checkbox(ctx, "add_to_path", config.add_to_path);
    ui::end_grid();
    ui::space(20.0f);
    ui::label(ctx, t("storage-dir-note"));
    ui::space(20.0f);

    const bool back = page_button(ctx, "back", "back", U'A');
    const AccessKeyButton next_button{t("next"), U'N', std::nullopt, std::nullopt};
    ui::align_right(ui::button_width(ctx, next_button.build(ctx).text));
    const bool next = access_key_button(ctx, "next", next_button);
    if (back) page = WizardPage::Welcome;
    if (next) {
        if (vrn::Status loaded = ensure_manifest_loaded(); !loaded) {
            app_state.message = "Failed to load installer metadata: " + error_text(loaded.error());
        } else {
            page = WizardPage::Components;
        }
    }
}

// ---- Components ----------------------------------------------------------------------------

void InstallerApp::render_feature_tree(Context& ctx, feature::Feature& root) {
    // Iterative, so a chain of any length the loader accepts fits the window thread's stack.
    // Each child's widgets sit under its index among its siblings (the root's under the
    // caller's id), so collapsing a node does not change the ids of the rows below it.
    feature::walk_tree(
        root,
        [&](feature::Feature& f, std::size_t depth, std::size_t index) {
            if (depth > 0) ImGui::PushID(static_cast<int>(index));
            render_feature_row(ctx, f, depth);
            return f.expanded && !f.children.empty() ? feature::Walk::Children
                                                     : feature::Walk::SkipChildren;
        },
        [](feature::Feature&, std::size_t depth) {
            if (depth > 0) ImGui::PopID();
        });
}

void InstallerApp::render_feature_row(Context& ctx, feature::Feature& f, std::uint64_t depth) {
    const float indent = static_cast<float>(std::min<std::uint64_t>(depth, 65535)) * 20.0f;
    if (indent > 0.0f) {
        ImGui::Dummy(ImVec2(indent, 1.0f));
        ui::same_line();
    }
    if (!f.children.empty()) {
        const bool clicked = ui::button(ctx, "expander", f.expanded ? "▼" : "▶");
        if (clicked) f.expanded = !f.expanded;
    } else {
        ImGui::Dummy(ImVec2(20.0f, 1.0f));
    }
    ui::same_line();
    bool ticked = f.selected;
    if (ui::checkbox(ctx, "selected", ticked, {}, !f.required) && !f.required) f.selected = ticked;
    ui::same_line();
    ui::align_to_frame();
    ui::label(ctx, f.name + " (" + vrn_utilities::strings::format_bytes_both(f.size) + ")",
              ui::LabelOptions{TextStyle{}, std::nullopt, false});
    if (f.required) {
        ui::same_line();
        ui::label(ctx, t("required"),
                  ui::LabelOptions{TextStyle{Family::Proportional, Weight::Italic, text::kBodySize},
                                   std::nullopt, false});
    }
}

void InstallerApp::render_components(Context& ctx) {
    ui::heading(ctx, t("components-title"));
    ui::space(10.0f);
    ui::label(ctx, t("components-instruction"));
    ui::space(10.0f);

    if (page_button(ctx, "complete", "complete", U'C')) {
        for (feature::Feature& root : app_state.features) root.set_selection_recursive(true);
    }
    ui::tooltip(ctx, t("complete-tooltip"));
    ui::same_line();
    if (page_button(ctx, "minimal", "minimal", U'M')) {
        for (feature::Feature& root : app_state.features) root.set_selection_recursive(false);
    }
    ui::tooltip(ctx, t("minimal-tooltip"));
    ui::space(10.0f);

    ui::begin_scroll_area("feature_tree", 250.0f, false, true);
    {
        for (std::size_t i = 0; i < app_state.features.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            render_feature_tree(ctx, app_state.features[i]);
            ImGui::PopID();
        }
    }
    ui::end_scroll_area();
    ui::space(10.0f);

    // Sums of 64-bit sizes saturate: a manifest can name sizes whose total exceeds the range.
    std::uint64_t selected = 0;
    std::uint64_t total = 0;
    for (const feature::Feature& root : app_state.features) {
        selected = saturating_add(selected, root.selected_size());
        total = saturating_add(total, root.total_size());
    }
    const std::string selected_text = vrn_utilities::strings::format_bytes_both(selected);
    const std::string total_text = vrn_utilities::strings::format_bytes_both(total);
    ui::label(ctx, t_args("selected-size", {{"selected", selected_text}, {"total", total_text}}));
    ui::space(10.0f);
    ui::label(ctx, t("storage-space-note"),
              ui::LabelOptions{TextStyle{Family::Proportional, Weight::Italic, 12.0f}, std::nullopt,
                               true});
    ui::space(15.0f);

    const bool back = page_button(ctx, "back", "back", U'B');
    const AccessKeyButton install_button{t("install"), U'I', std::nullopt, std::nullopt};
    ui::align_right(ui::button_width(ctx, install_button.build(ctx).text));
    const bool install = access_key_button(ctx, "install", install_button);
    if (back) page = WizardPage::Options;
    if (install) {
        app_state.config.selected_features.clear();
        for (const feature::Feature& root : app_state.features)
            root.collect_selected(app_state.config.selected_features);
        page = WizardPage::Progress;
    }
}

}  // namespace vrn_installer::gui
