// The system random source.
#pragma once

#include "utilities/error/error.h"

#include <cstddef>
#include <span>

namespace vrn::platform {

// Fills the buffer from the kernel's random source.
vrn::Status fill_random(std::span<std::byte> out);

}  // namespace vrn::platform
