// The system's light or dark preference, which Windows reports through its personalisation
// settings. On Linux the desktop's "color-scheme" setting stands in for it, read with
// `gsettings get org.gnome.desktop.interface color-scheme` (at most one second): 'prefer-dark'
// is dark, 'prefer-light' light, 'default' unspecified; any other answer, a missing gsettings,
// a failure or a time-out is an error.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "error/error.h"

namespace vrn::platform {

enum class ColorScheme : std::uint8_t { Dark, Light, Unspecified };

vrn::Result<ColorScheme> read_system_color_scheme(
    std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

// The answer of the settings tool (its standard output) read as a colour scheme.
vrn::Result<ColorScheme> parse_color_scheme(std::string_view output);

}  // namespace vrn::platform
