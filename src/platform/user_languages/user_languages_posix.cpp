#include <cstdlib>

#include "platform/user_languages/user_languages.h"

namespace vrn::platform {

std::vector<std::string> user_languages() {
    std::vector<std::string> found;
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES"}) {
        if (const char* value = std::getenv(name)) found.emplace_back(value);
    }
    return found;
}

}  // namespace vrn::platform
