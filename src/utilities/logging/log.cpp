#include "utilities/logging/log.h"

// Placeholder sink until the subscriber is installed: every event is discarded.
namespace vrn::log {

bool enabled(Level, std::string_view) noexcept { return false; }

void write_own(Level, std::string_view, std::string_view, std::uint32_t, std::uint32_t,
               std::string) noexcept {}

}  // namespace vrn::log
