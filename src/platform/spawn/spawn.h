// Starting a program without waiting for it: the stand-in for CreateProcessW followed by
// closing the process and thread handles. The child gets no arguments, the given working
// folder, this process's environment and standard streams, and no other descriptor.
#pragma once

#include <cstdint>
#include <filesystem>

#include "error/error.h"

namespace vrn::platform {

// Starts `program` and returns its process id once the new program runs (a program that
// cannot be started, or a working folder that cannot be entered, is an error with the
// system's error number). A background thread reaps the child when it ends, so it never
// lingers as a zombie; its exit is not reported.
vrn::Result<std::int64_t> spawn_detached(const std::filesystem::path& program,
                                         const std::filesystem::path& working_dir);

}  // namespace vrn::platform
