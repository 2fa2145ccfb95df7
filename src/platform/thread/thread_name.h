// Names of our threads. The kernel keeps at most 15 bytes of a thread's name, so the name it
// gets is cut (at a character boundary); the full name (up to 255 bytes) is kept per thread
// for our own logs. On Windows the kernel's name is the thread description
// (SetThreadDescription, where the system has it).
#pragma once

#include <string>
#include <string_view>

#include "error/error.h"

namespace vrn::platform {

// The most bytes of a thread name the kernel keeps (without the terminating zero).
inline constexpr std::size_t kMaxKernelThreadNameBytes = 15;
// The most bytes of the full name kept for current_thread_name (cut the same way).
inline constexpr std::size_t kMaxFullThreadNameBytes = 255;

// `name` cut to at most kMaxKernelThreadNameBytes bytes without splitting a UTF-8 sequence.
std::string kernel_thread_name_for(std::string_view name);

// Names the calling thread: the kernel gets the cut name, current_thread_name() the full one.
// Fails with the operating-system error when the kernel refuses; the full name is kept anyway.
vrn::Status set_current_thread_name(std::string_view name);

// The full name given with set_current_thread_name on this thread, else the kernel's name of
// it, else an empty text.
std::string current_thread_name();

// The kernel's name of the calling thread, else an empty text.
std::string kernel_thread_name();

}  // namespace vrn::platform
