/*
 * Forwards the copy to CopyFileExW with its arguments only cast, so the caller gets that call's
 * own result.
 */
#include <windows.h>

#include "platform/copy_file/copy_file.h"

namespace vrn::platform {

// The path casts below read char16_t units as wchar_t, which needs both to have one size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

int copy_file_ex(const char16_t* source, const char16_t* target, const void* progress_routine,
                 void* progress_data, int* cancel, std::uint32_t copy_flags) {
    return CopyFileExW(reinterpret_cast<const wchar_t*>(source),
                       reinterpret_cast<const wchar_t*>(target),
                       reinterpret_cast<LPPROGRESS_ROUTINE>(const_cast<void*>(progress_routine)),
                       progress_data, reinterpret_cast<BOOL*>(cancel), copy_flags);
}

}  // namespace vrn::platform
