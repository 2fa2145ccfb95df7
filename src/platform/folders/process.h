// Facts about the running process: its id and the path of its executable, and a guard that
// keeps the standard streams from being taken over by files the process opens later.
#pragma once

#include <cstdint>
#include <filesystem>

#include "error/error.h"

namespace vrn::platform {

std::uint32_t current_process_id();

// Whether a process with this id runs now (one of another user counts too).
bool process_is_running(std::uint32_t id);

// The most memory the process has held resident so far, in bytes (the peak resident set on
// Linux, the peak working set on Windows).
std::uint64_t peak_resident_bytes();

// The absolute path of the running executable.
vrn::Result<std::filesystem::path> current_exe_path();

// Opens /dev/null on whichever of standard input, output and error is closed, so that a file
// opened later cannot receive what the program writes to those streams.
void ensure_standard_streams_open();

// Makes a write to a pipe whose reader has gone fail with an error instead of ending the
// process, as writes to a closed pipe do on Windows (`installer 2>&1 | head -1` must not
// kill a run half-way through an installation).
void report_broken_pipes_as_errors();

}  // namespace vrn::platform
