// Start-up of the program's logging: the per-module level filter, the daily log file in
// the storage folder's `logs`, the console (or, in tests, the capture buffer), and the
// flush of queued file lines before the process exits.
#pragma once

#include <string_view>

#include "utilities/error/error.h"

namespace vrn_utilities::logging {

// Installs the program's log layers. Once per process; a second call fails.
vrn::Status setup_logger(std::string_view subprocess_index, std::string_view service_name);

// Writes the queued file lines, waiting about one second at most. Called before the
// process exits, normally or after an error.
void flush_logs_for_exit();

}  // namespace vrn_utilities::logging
