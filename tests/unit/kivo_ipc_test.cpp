/*
 * Drives the IPC handlers for the two codec variants directly, with request bytes built by hand or
 * by the payload writer, and checks the answers byte by byte. A handler takes a context and a
 * request and gives back a pollable result; polling yields either the answer bytes or an error.
 * Encode turns a varint into a length-prefixed byte sequence, and decode turns such a sequence
 * into an option tag followed by the value and the length used. Most tests loop over one table, so
 * both variants must meet the same expectations.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formats/kivo/codec.h"
#include "formats/kivo/ipc_handlers.h"
#include "utilities/ipc/payload.h"

namespace {

namespace kivo = vrn_formats::kivo;
namespace codec = vrn_formats::kivo::codec;
namespace payload = vrn_utilities::ipc::payload;
namespace ipc = vrn_utilities::ipc::registry;
using Bytes = std::vector<std::uint8_t>;
using codec::u128;

constexpr u128 kMax = ~u128{0};

// Returns a copy of the polled result, because poll() hands out a reference into the local result
// object, which dies when this function returns.
ipc::IpcResult call(ipc::IpcHandler handler, const Bytes& request) {
    auto result = handler(std::make_shared<ipc::IpcRequestContext>(), request);
    return result.poll();
}

Bytes varint(u128 v) {
    payload::Writer w;
    w.write_u128(v);
    return w.take();
}

// Puts the length in front of the bytes, as decode expects: the single byte 41 becomes 01 41.
Bytes byte_sequence(const Bytes& bytes) {
    payload::Writer w;
    w.write_bytes(bytes);
    return w.take();
}

// One codec variant: its two handlers, and the codec function that encode's answer must match byte
// for byte.
struct Method {
    const char* name;
    ipc::IpcHandler encode;
    ipc::IpcHandler decode;
    Bytes (*reference)(u128);
};
const Method kMethods[] = {
    {"kivo", &kivo::__vrn_ipc_handler_encode, &kivo::__vrn_ipc_handler_decode, &codec::encode_kivo},
    {"kivux", &kivo::__vrn_ipc_handler_encode_kivux, &kivo::__vrn_ipc_handler_decode_kivux,
     &codec::encode_utf_8e_128},
};

TEST(KivoIpc, AnswersTheDocumentedExamples) {
    // The request 00 is a sequence of length zero and the answer 00 is an absent option. In the
    // encode answer, 01 is the length of the sequence and 7F its only byte.
    EXPECT_EQ(call(&kivo::__vrn_ipc_handler_decode, {0x00}).value(), Bytes{0x00});
    EXPECT_EQ(call(&kivo::__vrn_ipc_handler_encode, {0x7F}).value(), (Bytes{0x01, 0x7F}));
}

TEST(KivoIpc, RoundTripsThroughEachHandler) {
    // The values sit on and around size limits, such as 7F and 80, where a varint grows from one
    // byte to two. FFFD matters because decode also gives it for malformed input; here it must
    // come back with the full sequence length.
    const u128 values[] = {0,        0x7F,       0x80,          0xFFFD,         0x10FFFF,
                           0x110000, 0x80000000, u128{1} << 36, u128{1} << 100, kMax};
    for (const Method& m : kMethods) {
        for (const u128 v : values) {
            const auto encoded = call(m.encode, varint(v));
            ASSERT_TRUE(encoded) << m.name;
            payload::Reader er(*encoded);
            const Bytes sequence = er.read_bytes().value();
            EXPECT_EQ(sequence, m.reference(v)) << m.name;

            const auto decoded = call(m.decode, byte_sequence(sequence));
            ASSERT_TRUE(decoded) << m.name;
            payload::Reader dr(*decoded);
            ASSERT_TRUE(dr.read_option_tag().value());
            EXPECT_TRUE(dr.read_u128().value() == v) << m.name;
            EXPECT_EQ(dr.read_u64().value(), sequence.size()) << m.name;
            // Nothing may follow the length in the answer.
            EXPECT_EQ(dr.position(), decoded->size());
        }
    }
}

TEST(KivoIpc, DecodeAnswersTheLenientResult) {
    // C0 80: U+FFFD over one byte; the empty sequence: absent.
    for (const Method& m : kMethods) {
        const auto decoded = call(m.decode, byte_sequence({0xC0, 0x80}));
        ASSERT_TRUE(decoded);
        // 01 is the option tag, FD FF 03 the varint of FFFD (7D + 7F shifted by 7 + 3 shifted by
        // 14), and the last 01 the length consumed.
        EXPECT_EQ(*decoded, (Bytes{0x01, 0xFD, 0xFF, 0x03, 0x01})) << m.name;
        EXPECT_EQ(call(m.decode, {0x00}).value(), Bytes{0x00}) << m.name;
    }
}

TEST(KivoIpc, MalformedRequestsAreTheHandlersError) {
    // Eighteen bytes carry 18 * 7 = 126 bits, so a nineteenth has room for two more; 04 would set
    // bit 128.
    Bytes too_wide(18, 0xFF);
    too_wide.push_back(0x04);
    // Twenty bytes in all. The value would be zero, so only the length of the varint is at fault.
    Bytes too_long(19, 0x80);
    too_long.push_back(0x00);
    // Nine bytes carry 63 bits, leaving one bit for the tenth; 02 would set bit 64. Decode reads
    // this as a length, which is limited to 64 bits.
    Bytes wide_length(9, 0x80);
    wide_length.push_back(0x02);
    for (const Method& m : kMethods) {
        EXPECT_EQ(call(m.encode, {}).error().full_text(), "Payload ended inside a varint");
        EXPECT_EQ(call(m.encode, {0x80, 0x80}).error().full_text(),
                  "Payload ended inside a varint");
        EXPECT_EQ(call(m.encode, too_wide).error().full_text(), "Varint does not fit in 128 bits");
        EXPECT_EQ(call(m.encode, too_long).error().full_text(), "Varint is longer than 19 bytes");
        EXPECT_EQ(call(m.decode, {0x80}).error().full_text(), "Payload ended inside a varint");
        EXPECT_EQ(call(m.decode, wide_length).error().full_text(),
                  "Varint does not fit in 64 bits");
        // The prefix announces three bytes but only one follows.
        EXPECT_EQ(call(m.decode, {0x03, 0x41}).error().full_text(),
                  "Payload ended inside a byte sequence of 3 bytes");
    }
}

TEST(KivoIpc, TrailingBytesAreIgnored) {
    EXPECT_EQ(call(&kivo::__vrn_ipc_handler_encode, {0x7F, 0xFF, 0xFF}).value(),
              (Bytes{0x01, 0x7F}));
    EXPECT_EQ(call(&kivo::__vrn_ipc_handler_decode, {0x01, 0x41, 0x99}).value(),
              (Bytes{0x01, 0x41, 0x01}));
}

TEST(KivoIpc, ReleasesTheContextAtOnceAndWorksOnFirstPoll) {
    for (const Method& m : kMethods) {
        for (const ipc::IpcHandler handler : {m.encode, m.decode}) {
            auto context = std::make_shared<ipc::IpcRequestContext>();
            const std::weak_ptr<ipc::IpcRequestContext> watch = context;
            Bytes request = {0x01, 0x41};  // the value 1, or the sequence "A"
            auto result = handler(std::move(context), request);
            // The handler was given the only shared pointer, so an expired watch shows that the
            // unpolled result does not keep the context alive.
            EXPECT_TRUE(watch.expired()) << m.name;
            EXPECT_FALSE(result.is_ready());
            // The request was copied: changing the caller's buffer changes nothing.
            request[0] = 0x80;
            const ipc::IpcResult& first = result.poll();
            ASSERT_TRUE(first) << m.name;
            // The same address on a second poll shows that the answer is stored in the result and
            // stays valid between polls.
            EXPECT_EQ(&result.poll(), &first);
            EXPECT_EQ(*result.poll(), *first);
        }
    }
}

TEST(KivoIpc, RegistersFourMethodsUnderFormats) {
    std::map<std::string, ipc::IpcHandler> found;
    for (const ipc::IpcMethodRegistration* r : ipc::ipc_registrations()) {
        if (r->namespace_ == "formats") found[std::string(r->method)] = r->handler;
    }
    const std::map<std::string, ipc::IpcHandler> expected = {
        {"kivo.decode", &kivo::__vrn_ipc_handler_decode},
        {"kivo.encode", &kivo::__vrn_ipc_handler_encode},
        {"kivo.decode_kivux", &kivo::__vrn_ipc_handler_decode_kivux},
        {"kivo.encode_kivux", &kivo::__vrn_ipc_handler_encode_kivux},
    };
    EXPECT_EQ(found, expected);
}

}  // namespace
