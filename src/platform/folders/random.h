// The system random source.
#pragma once

#include <cstddef>
#include <span>

#include "error/error.h"

namespace vrn::platform {

// Fills the buffer from the kernel's random source.
vrn::Status fill_random(std::span<std::byte> out);

}  // namespace vrn::platform
