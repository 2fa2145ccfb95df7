/*
 * Checks the two forms in which a thread's name is kept: the full one, cut only at a large limit,
 * and the short one the kernel gets. Both cuts work on bytes but keep UTF-8 characters whole.
 * Names are set and read inside short-lived threads, and the results are compared after the join.
 */
#include "platform/thread/thread_name.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using vrn::platform::kernel_thread_name_for;

TEST(KernelThreadNameFor, KeepsAtMostFifteenBytesOnACharacterBoundary) {
    struct Case {
        std::string name;
        std::string cut;
    };
    // The worker's name has 18 bytes and loses its last three. In the last case 13 letters and the
    // two bytes of "é" make exactly 15, so only the "z" goes.
    const Case cases[] = {
        {"", ""},
        {"short", "short"},
        {"exactly-15-byte", "exactly-15-byte"},
        {"vrn-unasync-worker", "vrn-unasync-wor"},
        // "é" is two bytes at offsets 14 and 15: it goes whole.
        {"abcdefghijklmn\xC3\xA9z", "abcdefghijklmn"},
        {"abcdefghijklm\xC3\xA9z", "abcdefghijklm\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(kernel_thread_name_for(c.name), c.cut) << c.name;
}

TEST(SetCurrentThreadName, GivesTheKernelTheCutNameAndKeepsTheFullOne) {
    std::string full, kernel;
    vrn::Status status;
    std::thread t([&] {
        status = vrn::platform::set_current_thread_name("vrn-unasync-worker");
        full = vrn::platform::current_thread_name();
        kernel = vrn::platform::kernel_thread_name();
    });
    // The assertions wait for the join: one that failed earlier would leave the function with the
    // thread still joinable, which terminates the process.
    t.join();
    ASSERT_TRUE(status) << status.error().full_text();
    EXPECT_EQ(full, "vrn-unasync-worker");
    EXPECT_EQ(kernel, "vrn-unasync-wor");
}

TEST(SetCurrentThreadName, KeepsAtMostTheFullNameLimitOnACharacterBoundary) {
    const std::size_t limit = vrn::platform::kMaxFullThreadNameBytes;
    struct Case {
        std::string name;
        std::string kept;
    };
    const Case cases[] = {
        {std::string(limit + 40, 'a'), std::string(limit, 'a')},
        {std::string(limit, 'b'), std::string(limit, 'b')},
        // "é" would end one byte past the limit: it goes whole.
        {std::string(limit - 1, 'c') + "\xC3\xA9", std::string(limit - 1, 'c')},
    };
    for (const Case& c : cases) {
        std::string kept;
        std::thread t([&] {
            (void)vrn::platform::set_current_thread_name(c.name);
            kept = vrn::platform::current_thread_name();
        });
        t.join();
        EXPECT_EQ(kept, c.kept) << c.name.size();
    }
}

TEST(CurrentThreadName, FallsBackToTheKernelName) {
    std::string name;
    std::string kernel_name;
    // This thread sets no name of its own, so both calls must give the same text.
    std::thread t([&] {
        name = vrn::platform::current_thread_name();
        kernel_name = vrn::platform::kernel_thread_name();
    });
    t.join();
    // Linux names a new thread after the program; Windows leaves it without a description.
    EXPECT_EQ(name, kernel_name);
}

}  // namespace
