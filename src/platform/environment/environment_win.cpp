#include <stdlib.h>

#include <cerrno>
#include <system_error>

#include "platform/environment/environment.h"
#include "platform/win32/win32.h"

namespace vrn::platform {

namespace {

// _wputenv_s changes the C runtime's copies (narrow and wide) and the process's own block,
// which CreateProcessW hands to children; SetEnvironmentVariableW alone would leave getenv
// answering the old value. An empty value removes the variable.
vrn::Status put(const std::string& name, const std::string& value) {
    const errno_t rc = _wputenv_s(win32::widen(name).c_str(), win32::widen(value).c_str());
    if (rc == 0) return vrn::ok();
    return vrn::failf("Failed to change environment variable {}: {}", name,
                      std::generic_category().message(rc));
}

}  // namespace

vrn::Status set_environment_variable(const std::string& name, const std::string& value) {
    return put(name, value);
}

vrn::Status unset_environment_variable(const std::string& name) { return put(name, ""); }

}  // namespace vrn::platform
