// Setting and clearing the process's environment variables, which on Windows the C runtime
// keeps in a copy of its own: a change made here is seen by std::getenv and by the programs
// the process starts. Names and values are UTF-8. For tests and tools that steer what the
// program reads (HOME, LANG, ...); the program itself only reads its environment.
#pragma once

#include <string>

#include "error/error.h"

namespace vrn::platform {

vrn::Status set_environment_variable(const std::string& name, const std::string& value);

// Windows keeps no empty variables: an empty value removes the variable there.

// Removes the variable; one that is not set is left as it is.
vrn::Status unset_environment_variable(const std::string& name);

}  // namespace vrn::platform
