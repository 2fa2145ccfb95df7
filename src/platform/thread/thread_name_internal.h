// The full thread name kept per thread, shared by both twins of thread_name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vrn::platform::thread_name_internal {

// Keeps `name` as the calling thread's full name (at most kMaxFullThreadNameBytes of it).
void keep_full_name(std::string_view name);

// The name kept on this thread, if any.
std::optional<std::string> kept_full_name();

}  // namespace vrn::platform::thread_name_internal
