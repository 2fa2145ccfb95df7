#include <windows.h>

#include "platform/last_error/last_error.h"

namespace vrn::platform {

std::uint32_t get_last_error() { return GetLastError(); }

void set_last_error(std::uint32_t error) { SetLastError(error); }

}  // namespace vrn::platform
