// The one line format of every log line:
//   [<UTC time, 6 digits> <LEVEL> <file>:<line>[:<column>] <module> <index>:<pid>/<service>]
//   <spans><message>
// The file is cut to its last segment when it lies under "src/"; DEBUG events from other
// files write nothing. The program's own messages end in kColumnMarker and the call site's
// column, which the formatter moves behind the line number.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "utilities/logging/event.h"

namespace vrn_utilities::logging {

using LogClock = std::function<std::chrono::sys_time<std::chrono::nanoseconds>()>;

// The system clock.
std::chrono::sys_time<std::chrono::nanoseconds> system_now();

// "2026-11-28T00:07:26.123456Z": UTC, six fraction digits (truncated).
std::string format_log_timestamp(std::chrono::sys_time<std::chrono::nanoseconds> t);

class LogEventFormatter {
  public:
    LogEventFormatter(std::optional<std::string> subprocess_index,
                      std::optional<std::string> service_name, std::uint64_t pid,
                      LogClock clock = system_now);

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
