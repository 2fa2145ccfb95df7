// The hook between the log macros of log.h and the installed log layers: the logging set-up
// installs one sink for the life of the process; until then every event is discarded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "utilities/logging/log.h"

namespace vrn::log {

class Sink {
  public:
    virtual ~Sink() = default;
    virtual bool enabled(Level level, std::string_view target) const noexcept = 0;
    virtual void write_own(Level level, std::string_view target, std::string_view file,
                           std::uint32_t line, std::uint32_t column,
                           std::string message) noexcept = 0;
};

// Makes `sink` the process's sink. False when one was installed before (the first stays).
// The sink must live until the process ends.
bool install_sink(Sink* sink) noexcept;

// The installed sink, or null.
Sink* installed_sink() noexcept;

}  // namespace vrn::log
