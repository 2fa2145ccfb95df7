/*
 * Looks up display texts by catalogue key, fills the window titles with the product name, and
 * wraps the folder lookups and feature-tree walks used during setup. It keeps no state: each text
 * is looked up afresh, so a caller that stores one has to ask again after a language change.
 * Failures are reported only by the two folder functions; the text functions return plain strings.
 */
#include "installer/common/common.h"

#include "installer/i18n/i18n.h"
#include "utilities/storage/storage.h"

namespace vrn_installer::common {

using i18n::t;
using i18n::t_args;

std::string welcome_message() { return t("welcome-message"); }
std::string uninstall_warning() { return t("uninstall-warning"); }
std::string repair_description() { return t("repair-description"); }
std::string storage_space_note() { return t("storage-space-note"); }
std::string uninstall_data_note() { return t("data-not-removed"); }
std::string start_menu_option_label() { return t("add-to-start-menu"); }
std::string start_menu_summary_label() { return t("start-menu-shortcut"); }

std::string app_name() { return t("app-name"); }

// The product name is itself a catalogue text, so it is looked up first and then passed to the
// title as its "app" argument.
std::string window_title_installer() {
    const std::string app = app_name();
    return t_args("window-installer", {{"app", app}});
}

std::string window_title_repair() {
    const std::string app = app_name();
    return t_args("window-repair", {{"app", app}});
}

std::string window_title_uninstall() {
    const std::string app = app_name();
    return t_args("window-uninstall", {{"app", app}});
}

std::string install_complete_message() {
    const std::string app = app_name();
    return t_args("install-success", {{"app", app}});
}

vrn::Result<std::filesystem::path> default_storage_dir() {
    return vrn_utilities::storage::get_storage_dir().context("Could not get storage directory.");
}

vrn::Result<std::filesystem::path> default_user_install_dir() {
    return vrn_utilities::storage::get_user_application_dir().context(
        "Could not get user application directory.");
}

void select_all_features(std::vector<feature::Feature>& roots, bool value) {
    for (feature::Feature& root : roots) root.set_selection_recursive(value);
}

void collect_selected_features(const std::vector<feature::Feature>& roots,
                               record::InstallConfig& config) {
    // Every root collects into this same list, so without the clear an earlier call's ids would
    // remain beside the new ones.
    config.selected_features.clear();
    for (const feature::Feature& root : roots) root.collect_selected(config.selected_features);
}

}  // namespace vrn_installer::common
