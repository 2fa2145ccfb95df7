// The languages the user reads, as the system states them, most preferred first. The caller
// takes the first that is valid UTF-8 and makes a language code of it.
//   Windows: the user's preferred display languages from the system's language settings
//            ("de-DE", "pt-BR"); the process's environment is not read.
//   Linux:   the values of LANG, LC_ALL and LC_MESSAGES that are set, in that order, as they
//            stand ("de_DE.UTF-8"; a value may be empty or not UTF-8).
#pragma once

#include <string>
#include <vector>

namespace vrn::platform {

std::vector<std::string> user_languages();

}  // namespace vrn::platform
