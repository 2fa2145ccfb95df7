// The system's light or dark preference for the front ends, which reach the operating system
// only through utilities: the platform layer's colour-scheme reading (at most one second).
#pragma once

#include "error/error.h"
#include "platform/color_scheme/color_scheme.h"

namespace vrn_utilities::system_theme {

using vrn::platform::ColorScheme;

// Dark, light or unspecified; an error when the setting cannot be read.
vrn::Result<ColorScheme> read_system_color_scheme();

}  // namespace vrn_utilities::system_theme
