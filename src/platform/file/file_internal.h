// What the file module's shared code asks of each platform's twin.
#pragma once

#include <cstdint>
#include <filesystem>

#include "error/error.h"
#include "platform/file/file.h"

namespace vrn::platform::file_internal {

// The length of a regular file, to size a whole read; 0 for anything else or when unknown.
std::uint64_t length_hint(File& file);

// Removes a file left at a replacement's temporary sibling by an earlier run; success when
// nothing or a folder is there (a folder is not ours and fails the open that follows).
vrn::Status clear_leftover_sibling(const std::filesystem::path& temp);

// Removes the sibling of a replacement that failed; a failure to do so is not reported.
void discard_sibling(const std::filesystem::path& temp);

}  // namespace vrn::platform::file_internal
