// The one line format of every log line:
//   [<UTC time, 6 digits> <LEVEL> <file>:<line>[:<column>] <module> <index>:<pid>/<service>]
//   <spans><message>
// The file is cut to its last segment when it lies under "src/"; DEBUG events from other
// files write nothing. The program's own messages end in kColumnMarker and the call site's
// column, which the formatter moves behind the line number.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "utilities/logging/event.h"
#include "utilities/time/time.h"

namespace vrn_utilities::logging {

// Where the lines' timestamps and the log file's day come from; tests pass a fixed clock.
using LogClock = std::function<time::Instant()>;

class LogEventFormatter {
  public:
    LogEventFormatter(std::optional<std::string> subprocess_index,
                      std::optional<std::string> service_name, std::uint64_t pid,
                      LogClock clock = time::now);

    // The event's line ending in "\n", or an empty string when the event writes nothing.
    // `spans` are the open spans that the layer's filter lets through, outermost first.
    std::string format_event(const Event& event, std::span<const SpanData* const> spans) const;

  private:
    std::optional<std::string> subprocess_index_;
    std::optional<std::string> service_name_;
    std::uint64_t pid_;
    LogClock clock_;
};

}  // namespace vrn_utilities::logging
