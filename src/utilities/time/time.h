// RFC 3339 timestamps in UTC: printing with a fixed or the fewest exact fraction digits
// (0, 3, 6 or 9), and parsing with any offset.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "error/error.h"

namespace vrn_utilities::time {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

// "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]Z", the fewest of 0/3/6/9 digits that keep the
// instant exact.
std::string format_rfc3339(Instant t);
// The same with exactly `digits` fraction digits (0 to 9; the point is left out for 0).
std::string format_rfc3339_fixed(Instant t, int digits);
// Exactly six fraction digits.
std::string format_rfc3339_micros(Instant t);

// Reads "YYYY-MM-DDTHH:MM:SS[.f...](Z|+HH:MM|-HH:MM)" ("t", "z" and a space separator are also
// accepted); fraction digits past the ninth are dropped. The result is in UTC.
vrn::Result<Instant> parse_rfc3339(std::string_view text);

// The system clock's current time.
Instant now();

}  // namespace vrn_utilities::time
