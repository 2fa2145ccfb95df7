/*
 * Checks the byte format that Writer produces and Reader takes apart, a result that is computed on
 * demand, and a registration list that several threads push to at once. Numbers are varints of
 * seven bits a byte, low group first, and a varint also gives the length in front of a byte
 * sequence. Reader moves forward through one buffer and returns failures as errors, whose texts
 * are compared here.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "utilities/ipc/payload.h"
#include "utilities/ipc/registry.h"

namespace {

namespace payload = vrn_utilities::ipc::payload;
namespace registry = vrn_utilities::ipc::registry;
using Bytes = std::vector<std::uint8_t>;
using payload::u128;

constexpr u128 kMax = ~u128{0};

TEST(IpcPayload, VarintsRoundTripAndUseLeb128) {
    struct Case {
        u128 value;
        Bytes bytes;
    };
    // The top bit of a byte says that more follow. 300 is 2 * 128 + 44, so the first byte is 44 |
    // 0x80 = 0xAC and the second is 0x02.
    const Case cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {kMax,
         [] {
             // 18 full groups cover 126 bits, and the 19th byte holds the two that are left, 0x03.
             Bytes b(18, 0xFF);
             b.push_back(0x03);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        payload::Writer w;
        w.write_u128(c.value);
        const Bytes bytes = w.take();
        EXPECT_EQ(bytes, c.bytes);
        payload::Reader r(bytes);
        const auto back = r.read_u128();
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == c.value);
        EXPECT_EQ(r.position(), bytes.size());
    }
    payload::Writer w;
    w.write_u64(UINT64_MAX);
    // Nine full groups cover 63 bits, which leaves a single bit for the tenth byte.
    Bytes max64(9, 0xFF);
    max64.push_back(0x01);
    EXPECT_EQ(w.take(), max64);
}

TEST(IpcPayload, RefusesCutTooLongAndTooWideVarints) {
    struct Case {
        Bytes bytes;
        bool wide;  // read as 128 bits, else 64
        std::string message;
    };
    // An allowed length with a value that is too wide: the 19th byte starts at bit 126, so 0x04
    // would set bit 128. In ten, the last byte starts at bit 63, so 0x02 would set bit 64. The
    // too_long inputs hold only zero bits and fail on their byte count alone.
    Bytes nineteen(18, 0x80);
    nineteen.push_back(0x04);
    Bytes too_long128(19, 0x80);
    too_long128.push_back(0x00);
    Bytes ten(9, 0x80);
    ten.push_back(0x02);
    Bytes too_long64(10, 0x80);
    too_long64.push_back(0x00);
    const Case cases[] = {
        {{}, true, "Payload ended inside a varint"},
        {{0x80}, true, "Payload ended inside a varint"},
        {{0xFF, 0xFF}, false, "Payload ended inside a varint"},
        {nineteen, true, "Varint does not fit in 128 bits"},
        {too_long128, true, "Varint is longer than 19 bytes"},
        {ten, false, "Varint does not fit in 64 bits"},
        {too_long64, false, "Varint is longer than 10 bytes"},
    };
    for (const Case& c : cases) {
        payload::Reader r(c.bytes);
        const std::string message =
            c.wide ? r.read_u128().error().full_text() : r.read_u64().error().full_text();
        EXPECT_EQ(message, c.message);
    }
    // Overlong forms within the byte limit read as the short form.
    const Bytes overlong = {0x81, 0x80, 0x80, 0x00};
    payload::Reader r(overlong);
    EXPECT_EQ(r.read_u64().value(), 1u);
}

TEST(IpcPayload, ByteSequencesAndOptionTags) {
    payload::Writer w;
    w.write_bytes(Bytes{1, 2, 3});
    w.write_option_tag(true);
    w.write_option_tag(false);
    const Bytes bytes = w.take();
    EXPECT_EQ(bytes, (Bytes{0x03, 1, 2, 3, 0x01, 0x00}));
    payload::Reader r(bytes);
    EXPECT_EQ(r.read_bytes().value(), (Bytes{1, 2, 3}));
    EXPECT_TRUE(r.read_option_tag().value());
    EXPECT_FALSE(r.read_option_tag().value());
    EXPECT_EQ(r.read_option_tag().error().full_text(), "Payload ended before an option tag");

    const Bytes tag2 = {0x02};
    EXPECT_EQ(payload::Reader(tag2).read_option_tag().error().full_text(), "Invalid option tag 2");
    const Bytes cut = {0x05, 1, 2};
    EXPECT_EQ(payload::Reader(cut).read_bytes().error().full_text(),
              "Payload ended inside a byte sequence of 5 bytes");
    // A length near 2^64 is refused before anything is allocated.
    Bytes huge(9, 0xFF);
    huge.push_back(0x01);
    EXPECT_EQ(payload::Reader(huge).read_bytes().error().full_text(),
              "Payload ended inside a byte sequence of 18446744073709551615 bytes");
}

TEST(IpcDeferredResult, WorksOnTheFirstPollOnly) {
    // The counter shows that construction does not run the callable and that the second poll
    // answers from the kept result.
    int runs = 0;
    registry::IpcDeferredResult result([&] {
        ++runs;
        return registry::IpcResult(Bytes{7});
    });
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(result.is_ready());
    EXPECT_EQ(result.poll().value(), Bytes{7});
    EXPECT_EQ(result.poll().value(), Bytes{7});
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(result.is_ready());
}

registry::IpcDeferredResult answer_nothing(std::shared_ptr<registry::IpcRequestContext>,
                                           std::span<const std::uint8_t>) {
    return registry::IpcDeferredResult([] { return registry::IpcResult(Bytes{}); });
}

TEST(IpcRegistry, ConcurrentPushesKeepEveryRegistration) {
    constexpr int kThreads = 8;
    constexpr int kEach = 100;
    // ipc_registrations() hands back pointers into regs and nothing here removes an entry, so this
    // storage must keep its place after the test returns.
    static std::vector<registry::IpcMethodRegistration> regs(kThreads * kEach);
    static std::vector<registry::IpcRegistrationNode> nodes(kThreads * kEach);
    // The list may already hold other registrations, so the final size is compared with this
    // starting count.
    const std::size_t before = registry::ipc_registrations().size();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                // Gives each thread its own slice, so that they contend only on the list: thread 2
                // with i = 5 uses slot 205.
                const int k = t * kEach + i;
                regs[k] = {"test", "m", &answer_nothing};
                nodes[k] = {&regs[k], nullptr};
                registry::push_ipc_registration(nodes[k]);
            }
        });
    }
    for (auto& th : threads) th.join();
    const auto all = registry::ipc_registrations();
    EXPECT_EQ(all.size(), before + kThreads * kEach);
    // Every node pushed is in the list, none lost to a lost race.
    std::size_t seen = 0;
    // Counts the listed pointers that fall inside regs, which tells this test's 800 registrations
    // from those listed before.
    for (const auto* r : all) seen += r >= regs.data() && r < regs.data() + regs.size();
    EXPECT_EQ(seen, regs.size());
}

}  // namespace
