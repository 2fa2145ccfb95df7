// A stand-in for the Windows system's answer, for in-process tests that steer the language as a
// Linux test steers LANG. The Linux twin reads the environment, which such tests set as well,
// and ignores it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vrn::platform::user_languages_internal {

// From now on user_languages() answers `languages` (an empty list: the system states none);
// nothing asks the system again.
void answer_for_tests(std::optional<std::vector<std::string>> languages);

}  // namespace vrn::platform::user_languages_internal
