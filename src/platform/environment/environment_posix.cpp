/*
 * Changes the process's environment through setenv and unsetenv, and turns a failure into an error
 * naming the variable.
 */
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/environment/environment.h"

namespace vrn::platform {

namespace {

// Takes `rc` directly from the call, since errno is read here and must still be that call's.
vrn::Status checked(int rc, const std::string& name) {
    if (rc == 0) return vrn::ok();
    return vrn::failf("Failed to change environment variable {}: {}", name,
                      std::generic_category().message(errno));
}

}  // namespace

vrn::Status set_environment_variable(const std::string& name, const std::string& value) {
    // The 1 lets an existing value be overwritten.
    return checked(::setenv(name.c_str(), value.c_str(), 1), name);
}

vrn::Status unset_environment_variable(const std::string& name) {
    return checked(::unsetenv(name.c_str()), name);
}

}  // namespace vrn::platform
