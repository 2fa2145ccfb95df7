// Lookups from many threads while another changes the language.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "installer/i18n/i18n.h"
#include "installer/i18n/i18n_internal.h"

namespace {

using namespace vrn_installer::i18n;

std::string selected_size() {
    return t_args("selected-size", {{"selected", "1 GB"}, {"total", "2 GB"}});
}

// Runs `readers` threads that each check a lookup `rounds` times while another thread sets the
// languages of `cycle` in turn; the switcher keeps going until every reader is through, so they
// overlap throughout. Gives the number of lookups `good` refused, and leaves English (US) set.
int bad_lookups_while_switching(std::span<const Locale> cycle, int readers, int rounds,
                                const std::function<bool()>& good) {
    std::atomic<int> finished{0};
    std::atomic<int> bad{0};
    std::thread switcher([&] {
        while (finished.load() < readers) {
            for (const Locale l : cycle) set_locale(l);
        }
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i) {
        threads.emplace_back([&] {
            for (int n = 0; n < rounds; ++n) {
                if (!good()) ++bad;
            }
            ++finished;
        });
    }
    switcher.join();
    for (auto& r : threads) r.join();
    set_locale(Locale::EnUs);
    return bad.load();
}

TEST(I18nThreads, EightThreadsFormatWhileTheLanguageChanges) {
    // What each lookup may give: its text in any of the languages.
    std::set<std::string> sizes, customize;
    for (const Locale l : Locale::ALL) {
        set_locale(l);
        sizes.insert(selected_size());
        customize.insert(t("customize"));
    }
    set_locale(Locale::EnUs);
    const auto good = [&] {
        const bool size_ok = sizes.contains(selected_size());
        const bool customize_ok = customize.contains(t("customize"));
        (void)current_locale().code();
        return size_ok && customize_ok;
    };
    EXPECT_EQ(bad_lookups_while_switching(Locale::ALL, 8, 2000, good), 0);
}

TEST(I18nThreads, AKeyOneLanguageLacksFallsBackWhicheverWayTheLanguageChanges) {
    // English (UK) has no "selected-size" of its own, so a lookup made while it is the language
    // takes English (US)'s text, also when the language turns to English (US) mid-lookup.
    ASSERT_EQ(get_bundle(Locale::EnGb).get_message("selected-size"), nullptr)
        << "English (UK) has the text itself: this test needs a key it lacks";
    set_locale(Locale::EnUs);
    const std::string expected = selected_size();
    ASSERT_NE(expected, "selected-size");
    const Locale cycle[] = {Locale::EnGb, Locale::EnUs};
    const auto good = [&] { return selected_size() == expected; };
    EXPECT_EQ(bad_lookups_while_switching(cycle, 4, 20000, good), 0);
}

}  // namespace
