#include <windows.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/user_languages/user_languages.h"
#include "platform/user_languages/user_languages_internal.h"
#include "platform/win32/win32.h"

namespace vrn::platform {
namespace {

std::optional<std::vector<std::string>> g_answer_for_tests;

}  // namespace

namespace user_languages_internal {

void answer_for_tests(std::optional<std::vector<std::string>> languages) {
    g_answer_for_tests = std::move(languages);
}

}  // namespace user_languages_internal

std::vector<std::string> user_languages() {
    if (g_answer_for_tests) return *g_answer_for_tests;
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) {
        return {};
    }
    // A list of names, each ended by a null character, the whole ended by another.
    std::wstring names(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return {};
    std::vector<std::string> found;
    std::wstring_view rest(names.data(), size);
    while (!rest.empty() && rest.front() != L'\0') {
        const std::wstring_view name = rest.substr(0, rest.find(L'\0'));
        found.push_back(win32::narrow(name));
        rest.remove_prefix(std::min(rest.size(), name.size() + 1));
    }
    return found;
}

}  // namespace vrn::platform
