// Lookups from many threads while another changes the language.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "installer/i18n/i18n.h"

namespace {

using namespace vrn_installer::i18n;

TEST(I18nThreads, EightThreadsFormatWhileTheLanguageChanges) {
    // What each lookup may give: its text in any of the languages.
    std::set<std::string> sizes, customize;
    for (const Locale l : Locale::ALL) {
        set_locale(l);
        sizes.insert(t_args("selected-size", {{"selected", "1 GB"}, {"total", "2 GB"}}));
        customize.insert(t("customize"));
    }
    set_locale(Locale::EnUs);

    // The switcher keeps going until every reader is through, so they overlap throughout.
    constexpr int kReaders = 8;
    std::atomic<int> finished{0};
    std::atomic<int> bad{0};
    std::thread switcher([&] {
        while (finished.load() < kReaders) {
            for (const Locale l : Locale::ALL) set_locale(l);
        }
    });
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&] {
            for (int n = 0; n < 2000; ++n) {
                const std::string size =
                    t_args("selected-size", {{"selected", "1 GB"}, {"total", "2 GB"}});
                if (!sizes.contains(size)) ++bad;
                if (!customize.contains(t("customize"))) ++bad;
                (void)current_locale().code();
            }
            ++finished;
        });
    }
    switcher.join();
    for (auto& r : readers) r.join();
    EXPECT_EQ(bad.load(), 0);
    set_locale(Locale::EnUs);
}

TEST(I18nThreads, AKeyOneLanguageLacksFallsBackWhicheverWayTheLanguageChanges) {
    // English (UK) has no "selected-size" of its own, so a lookup made while it is the language
    // takes English (US)'s text, also when the language turns to English (US) mid-lookup.
    const std::string expected = [] {
        set_locale(Locale::EnUs);
        return t_args("selected-size", {{"selected", "1 GB"}, {"total", "2 GB"}});
    }();
    ASSERT_NE(expected, "selected-size");

    constexpr int kReaders = 4;
    std::atomic<int> finished{0};
    std::atomic<int> bad{0};
    std::thread switcher([&] {
        while (finished.load() < kReaders) {
            set_locale(Locale::EnGb);
            set_locale(Locale::EnUs);
        }
    });
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&] {
            for (int n = 0; n < 20000; ++n) {
                if (t_args("selected-size", {{"selected", "1 GB"}, {"total", "2 GB"}}) !=
                    expected) {
                    ++bad;
                }
            }
            ++finished;
        });
    }
    switcher.join();
    for (auto& r : readers) r.join();
    EXPECT_EQ(bad.load(), 0);
    set_locale(Locale::EnUs);
}

}  // namespace
