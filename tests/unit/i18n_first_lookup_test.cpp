// The bundles are built by the process's first lookup, once, however many threads race to it.
// One test in its own executable, so that nothing else has looked anything up before.
#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "installer/i18n/i18n.h"
#include "installer/i18n/i18n_internal.h"

namespace {

using namespace vrn_installer::i18n;

TEST(I18nFirstLookup, RacingFirstLookupsBuildTheBundlesOnce) {
    // The display name needs no catalogue, so it builds nothing.
    EXPECT_EQ(t("app-name"), "Selvane");
    ASSERT_EQ(init_bundles_call_count(), 0);

    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<std::string> texts(kThreads);
    std::vector<const ftl::Bundle*> bundles(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            if (i % 2 == 0) {
                texts[i] = t("welcome-message");
                bundles[i] = &get_bundle(Locale::EnUs);
            } else {
                bundles[i] = &get_bundle(Locale::EnUs);
                texts[i] = t_args("welcome-message", {});
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(init_bundles_call_count(), 1);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(texts[i], "Welcome to the installation wizard") << i;
        EXPECT_EQ(bundles[i], bundles[0]) << i;
    }
}

}  // namespace
