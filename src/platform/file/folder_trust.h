// Whether a folder may supply content that is trusted without a further check (an offline
// package): it belongs to the current user or to the administrator, and other users cannot
// write to it. Stands in for the owner and DACL query of GetNamedSecurityInfoW.
#pragma once

#include <filesystem>

namespace vrn::platform {

// True when `dir` (links followed) is a folder owned by the current user or root without the
// write bit for others. Any failure to tell is false.
bool is_folder_trusted(const std::filesystem::path& dir);

}  // namespace vrn::platform
