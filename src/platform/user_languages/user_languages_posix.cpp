#include <cstdlib>

#include "platform/user_languages/user_languages.h"
#include "platform/user_languages/user_languages_internal.h"

namespace vrn::platform {

std::vector<std::string> user_languages() {
    std::vector<std::string> found;
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES"}) {
        if (const char* value = std::getenv(name)) found.emplace_back(value);
    }
    return found;
}

namespace user_languages_internal {

void answer_for_tests(std::optional<std::vector<std::string>>) {}

}  // namespace user_languages_internal

}  // namespace vrn::platform
