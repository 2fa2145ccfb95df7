#include <cstdio>

#include "platform/console/console.h"

namespace vrn::platform {

// A Linux program inherits its terminal's descriptors.
void attach_parent_console() {}

void detach_console() {}

void write_error_text(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

bool show_output_text_without_console(std::string_view) { return false; }

}  // namespace vrn::platform
