// A thread with a stack of a chosen size, for code that must be shown to fit the stacks of
// threads smaller than the main one.
#pragma once

#include <cstddef>
#include <functional>

#include "error/error.h"

namespace vrn::platform {

// Runs `body` on a new thread whose stack reservation is `bytes` (rounded up to what the
// system takes) and waits for it to end. Fails with the operating-system error when the
// thread cannot be started; `body` then has not run.
vrn::Status run_on_thread_with_stack(std::size_t bytes, std::function<void()> body);

}  // namespace vrn::platform
