// The completion page and the start pages of the repair and uninstall modes.
#include <imgui.h>

#include "installer/common/common.h"
#include "installer/gui/app/app.h"
#include "installer/i18n/i18n.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::gui {

namespace {

using i18n::t;
using i18n::t_args;
using text::Family;
using text::TextStyle;
using text::Weight;

std::string display_path(const std::filesystem::path& p) {
    return vrn_utilities::strings::utf8_lossy(vrn_utilities::strings::path_to_utf8(p));
}

// The label is translated on every call while `id` stays the same, so the button keeps its
// identity when the language changes.
bool page_button(Context& ctx, std::string_view id, std::string_view key, char32_t access,
                 std::optional<TextStyle> font = std::nullopt,
                 std::optional<ImU32> colour = std::nullopt) {
    return access_key_button(ctx, id, AccessKeyButton{t(key), access, font, colour});
}

// Cancel at the left of the row, `id` at its right end.
void cancel_and_start_row(Context& ctx, bool& cancel, bool& start, std::string_view id,
                          std::string_view key, char32_t access,
                          std::optional<ImU32> colour = std::nullopt) {
    cancel = page_button(ctx, "cancel", "cancel", U'C');
    // The button is built before it is placed because its width depends on the translated label,
    // and the right alignment needs that width before drawing.
    const AccessKeyButton button{t(key), access, std::nullopt, colour};
    ui::align_right(ui::button_width(ctx, button.build(ctx).text));
    start = access_key_button(ctx, id, button);
}

}  // namespace

// Finish either ends the process directly or launches the application first; `mode` decides which
// message appears and whether launching is offered at all.
void InstallerApp::render_complete(Context& ctx) {
    ui::space(40.0f);
    ui::label(ctx, "✓",
              ui::LabelOptions{TextStyle{Family::Proportional, Weight::Regular, 72.0f},
                               ui::rgb(50, 200, 50), false});
    ui::space(20.0f);
    ui::label(
        ctx, t("complete-title"),
        ui::LabelOptions{TextStyle{Family::Proportional, Weight::Bold, 24.0f}, std::nullopt, true});
    ui::space(20.0f);
    const std::string app = t("app-name");
    switch (mode) {
        case InstallerMode::Install:
            ui::label(ctx, common::install_complete_message());
            break;
        case InstallerMode::Repair:
            ui::label(ctx, t("repair-complete"));
            break;
        case InstallerMode::Uninstall:
            ui::label(ctx, t_args("uninstall-complete", {{"app", app}}));
            break;
    }
    ui::space(30.0f);
    if (mode != InstallerMode::Uninstall) {
        ui::checkbox(ctx, "launch_after_install", app_state.launch_after_install,
                     t_args("launch-after-install", {{"app", app}}));
        ui::space(30.0f);
    }
    if (page_button(ctx, "finish", "finish", U'F',
                    TextStyle{Family::Proportional, Weight::Regular, 18.0f})) {
        // The mode has to be tested too: launch_after_install defaults to true and uninstall shows
        // no checkbox to clear it, so the flag alone would try to launch what was just removed.
        if (mode == InstallerMode::Uninstall || !app_state.launch_after_install) {
            services_.exit_process(0);
            // The real exit does not come back, but a replacement may; without this return it
            // would go on to launch the application.
            return;
        }
        // After a failed launch the process stays alive and the message appears above the page
        // from the next frame. The user can press Finish again, or clear the checkbox and finish
        // without launching.
        if (vrn::Status launched = services_.launch(app_state.config); !launched) {
            app_state.message = "Failed to launch installed app: " + launched.error().full_text();
            return;
        }
        services_.exit_process(0);
    }
}

// The location shown is the record's folder, or the default one if the record could not be loaded.
void InstallerApp::render_repair(Context& ctx) {
    ui::heading(ctx, t("repair-title"));
    ui::space(20.0f);
    ui::label(ctx, common::repair_description());
    ui::space(20.0f);
    ui::label(ctx, t("current-installation"),
              ui::LabelOptions{TextStyle{Family::Proportional, Weight::Bold, text::kBodySize},
                               std::nullopt, true});
    ui::label(ctx, t_args("location", {{"path", display_path(app_state.config.install_dir)}}));
    ui::space(30.0f);
    bool cancel = false;
    bool start = false;
    cancel_and_start_row(ctx, cancel, start, "start_repair", "start-repair", U'R');
    if (cancel) {
        // Cancel turns the window into an installer rather than closing it. The configuration is
        // not reset, so the folders taken from the record carry over to the Welcome page.
        mode = InstallerMode::Install;
        page = WizardPage::Welcome;
    }
    if (start) {
        // No worker is started at this point; the click only selects the mode and page, and
        // Progress is drawn from the next frame.
        mode = InstallerMode::Repair;
        page = WizardPage::Progress;
    }
}

// Lists what will go and shows the data folder apart from it, under its own note. Nothing is
// removed while this page is drawn.
void InstallerApp::render_uninstall(Context& ctx) {
    const std::string app = t("app-name");
    ui::heading(ctx, t_args("uninstall-title", {{"app", app}}));
    ui::space(20.0f);
    ui::label(ctx, common::uninstall_warning(),
              ui::LabelOptions{TextStyle{}, ui::rgb(255, 150, 0), true});
    ui::space(10.0f);
    ui::label(ctx, t("will-be-removed"));
    ui::space(5.0f);
    ImGui::PushID("uninstall_list");
    ImGui::Indent();
    ui::label(ctx,
              t_args("application-files", {{"path", display_path(app_state.config.install_dir)}}));
    ui::label(ctx, "• " + t("desktop-shortcuts"));
    ui::label(ctx, "• " + t("path-modifications"));
    ImGui::Unindent();
    ImGui::PopID();
    ui::space(10.0f);
    ui::label(ctx, common::uninstall_data_note(),
              ui::LabelOptions{TextStyle{Family::Proportional, Weight::Italic, text::kBodySize},
                               std::nullopt, true});
    ui::label(ctx, t_args("data-location", {{"path", display_path(app_state.config.storage_dir)}}));
    ui::space(30.0f);
    bool cancel = false;
    bool start = false;
    cancel_and_start_row(ctx, cancel, start, "uninstall", "uninstall", U'U', ui::rgb(255, 0, 0));
    if (cancel) {
        // As on the repair page, the loaded folders stay in the configuration after Cancel.
        mode = InstallerMode::Install;
        page = WizardPage::Welcome;
    }
    if (start) {
        mode = InstallerMode::Uninstall;
        page = WizardPage::Progress;
    }
}

}  // namespace vrn_installer::gui
