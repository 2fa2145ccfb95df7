#include "utilities/logging/logging.h"

namespace vrn_utilities::logging {

vrn::Status setup_logger(std::string_view, std::string_view) { return vrn::ok(); }

void flush_logs_for_exit() {}

}  // namespace vrn_utilities::logging
