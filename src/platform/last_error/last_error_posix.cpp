#include "platform/last_error/last_error.h"

namespace vrn::platform {
namespace {

thread_local std::uint32_t t_last_error = 0;

}  // namespace

std::uint32_t get_last_error() { return t_last_error; }

void set_last_error(std::uint32_t error) { t_last_error = error; }

}  // namespace vrn::platform
