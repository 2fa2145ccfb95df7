/*
 * Passes the platform layer's reading, value or error, on unchanged.
 */
#include "utilities/system_theme/system_theme.h"

namespace vrn_utilities::system_theme {

vrn::Result<ColorScheme> read_system_color_scheme() {
    return vrn::platform::read_system_color_scheme();
}

}  // namespace vrn_utilities::system_theme
