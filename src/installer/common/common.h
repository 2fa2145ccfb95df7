// Texts and defaults that both front ends share: the catalogue texts they show alike, the
// window titles, the two default folders and the two presets over the feature tree. Texts
// come from i18n::t in the current language at the moment of the call.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "error/error.h"
#include "installer/feature/feature.h"
#include "installer/record/record.h"

namespace vrn_installer::common {

std::string welcome_message();
std::string uninstall_warning();
std::string repair_description();
std::string storage_space_note();
std::string uninstall_data_note();
std::string start_menu_option_label();
// Still holds the unfilled placeholder of its value; users keep the part before the first ":".
std::string start_menu_summary_label();

// The product's display name, "Selvane".
std::string app_name();
std::string window_title_installer();
std::string window_title_repair();
std::string window_title_uninstall();
// "<app> has been successfully installed." in the current language.
std::string install_complete_message();

// The installer's per-user storage folder, created when missing; on failure the lookup's
// error under "Could not get storage directory.".
vrn::Result<std::filesystem::path> default_storage_dir();
// The default installation folder ("Selvane" in the user's own programs folder), created when
// missing; on failure the lookup's error under "Could not get user application directory.".
vrn::Result<std::filesystem::path> default_user_install_dir();

// Sets the selection of every node that is not required, root by root; required nodes keep
// theirs.
void select_all_features(std::vector<feature::Feature>& roots, bool value);
// Replaces the configuration's selected feature ids by the ids of every selected node.
void collect_selected_features(const std::vector<feature::Feature>& roots,
                               record::InstallConfig& config);

}  // namespace vrn_installer::common
