// Run by CTest under Wine with LANG naming English and LC_ALL German: Wine makes the user's
// display language of LC_ALL, so German can only come from asking the system.
#include "platform/user_languages/user_languages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "installer/i18n/i18n.h"

namespace {

TEST(UserLanguages, ComeFromTheSystemNotTheEnvironment) {
    const char* lang = std::getenv("LANG");
    ASSERT_NE(lang, nullptr) << "run through CTest, which sets LANG and LC_ALL";
    ASSERT_EQ(std::string(lang), "en_US.UTF-8");
    const std::vector<std::string> languages = vrn::platform::user_languages();
    ASSERT_FALSE(languages.empty());
    EXPECT_EQ(languages.front(), "de-DE");
}

TEST(UserLanguages, SetTheWindowsLanguage) {
    namespace i18n = vrn_installer::i18n;
    i18n::set_locale(i18n::Locale::EnUs);
    i18n::detect_system_locale();
    EXPECT_EQ(i18n::current_locale(), i18n::Locale::De);
}

}  // namespace
