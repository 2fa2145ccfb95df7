// Copying one file, standing in for CopyFileExW as the Windows 7 compatibility layer calls it:
// no progress routine, an optional cancel flag, and COPY_FILE_FAIL_IF_EXISTS as the only copy
// flag. The copy follows symbolic links, gives a new target the source's permission bits, and
// removes a target it has begun to write when the copy fails or is cancelled.
#pragma once

#include <cstdint>

namespace vrn::platform {

inline constexpr std::uint32_t kCopyFileFailIfExists = 0x00000001;

// Copies `source` to `target` (UTF-16 paths) in blocks, reading `*cancel` (when not null)
// before each block; a non-zero value stops the copy. Returns non-zero on success. On failure
// returns 0 and sets the last error:
//   2  the source does not exist;            3  a folder on either path does not exist;
//   5  access denied, or either path names a folder or something other than a file;
//   80 the target exists and kCopyFileFailIfExists is set;   1235 cancelled;
//   32 source and target are the same file (nothing is changed);
//   123 a path is not valid UTF-16;   87 a null path;
//   50 a progress routine or a flag other than kCopyFileFailIfExists;   31 any other failure.
int copy_file_ex(const char16_t* source, const char16_t* target, const void* progress_routine,
                 void* progress_data, int* cancel, std::uint32_t copy_flags);

}  // namespace vrn::platform
