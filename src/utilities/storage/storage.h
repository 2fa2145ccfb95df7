// Where the installer keeps its own files (settings, record, revocation cache, logs) and where
// per-user programs go. Both folders are computed and created afresh on every call.
#pragma once

#include <filesystem>

#include "error/error.h"

namespace vrn_utilities::storage {

// The per-user storage folder: the test's folder, else $VRN_TEST_STORAGE_DIR, else the roaming
// application data folder + "selvaneapp/selvaneapp/data". Exists when this returns.
vrn::Result<std::filesystem::path> get_storage_dir();

// The per-user programs folder + "Selvane". Exists when this returns.
vrn::Result<std::filesystem::path> get_user_application_dir();

}  // namespace vrn_utilities::storage
