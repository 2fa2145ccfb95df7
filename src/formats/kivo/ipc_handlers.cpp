/*
 * Connects the two codecs to the IPC registry. A handler picks a runner and a codec function, and
 * defer binds them to its own copy of the payload, so nothing is parsed until the deferred result
 * runs. The runner then reads the request, calls the codec and serialises the reply. Registration
 * data has static storage, and constructor routines push it before main.
 */
#include "formats/kivo/ipc_handlers.h"

#include <optional>
#include <utility>
#include <vector>

#include "formats/kivo/codec.h"
#include "utilities/ipc/payload.h"

namespace vrn_formats::kivo {
namespace {

namespace ipc = vrn_utilities::ipc::registry;
namespace payload = vrn_utilities::ipc::payload;
using codec::Decoded;

using Decode = std::optional<Decoded> (*)(std::span<const std::uint8_t>);
using Encode = std::vector<std::uint8_t> (*)(codec::u128);

// The decoders passed in are lenient, so malformed bytes still give a present result: a lone 80
// answers U+FFFD with length 1. Only an empty byte string gives the absent tag with nothing after
// it.
ipc::IpcResult run_decode(std::span<const std::uint8_t> request, Decode decode) {
    payload::Reader reader(request);
    VRN_TRY(const std::vector<std::uint8_t> bytes, reader.read_bytes());
    const std::optional<Decoded> decoded = decode(bytes);
    payload::Writer writer;
    writer.write_option_tag(decoded.has_value());
    if (decoded) {
        writer.write_u128(decoded->value);
        writer.write_u64(decoded->length);
    }
    return writer.take();
}

// Every 128-bit value has an encoding, so parsing the request is the only step here that returns
// an error.
ipc::IpcResult run_encode(std::span<const std::uint8_t> request, Encode encode) {
    payload::Reader reader(request);
    VRN_TRY(const codec::u128 value, reader.read_u128());
    payload::Writer writer;
    writer.write_bytes(encode(value));
    return writer.take();
}

// The request is copied so that the work may run after the caller's buffer is gone.
template <typename Operation>
ipc::IpcDeferredResult defer(std::span<const std::uint8_t> request,
                             ipc::IpcResult (*run)(std::span<const std::uint8_t>, Operation),
                             Operation operation) {
    // The closure owns the bytes, and the span handed to run views that copy, so it stays valid
    // for the whole call.
    return ipc::IpcDeferredResult([copy = std::vector<std::uint8_t>(request.begin(), request.end()),
                                   run, operation] { return run(copy, operation); });
}

constexpr ipc::IpcMethodRegistration kDecode{kIpcNamespace, "kivo.decode",
                                             &__vrn_ipc_handler_decode};
constexpr ipc::IpcMethodRegistration kEncode{kIpcNamespace, "kivo.encode",
                                             &__vrn_ipc_handler_encode};
constexpr ipc::IpcMethodRegistration kDecodeKivux{kIpcNamespace, "kivo.decode_kivux",
                                                  &__vrn_ipc_handler_decode_kivux};
constexpr ipc::IpcMethodRegistration kEncodeKivux{kIpcNamespace, "kivo.encode_kivux",
                                                  &__vrn_ipc_handler_encode_kivux};

// Constant initialisation completes the nodes before the constructors below run. A dynamic
// initialiser running later could overwrite a node that had already been pushed.
constinit ipc::IpcRegistrationNode g_decode_node{&kDecode, nullptr};
constinit ipc::IpcRegistrationNode g_encode_node{&kEncode, nullptr};
constinit ipc::IpcRegistrationNode g_decode_kivux_node{&kDecodeKivux, nullptr};
constinit ipc::IpcRegistrationNode g_encode_kivux_node{&kEncodeKivux, nullptr};

[[gnu::constructor]] void register_decode() { ipc::push_ipc_registration(g_decode_node); }
[[gnu::constructor]] void register_encode() { ipc::push_ipc_registration(g_encode_node); }
[[gnu::constructor]] void register_decode_kivux() {
    ipc::push_ipc_registration(g_decode_kivux_node);
}
[[gnu::constructor]] void register_encode_kivux() {
    ipc::push_ipc_registration(g_encode_kivux_node);
}

}  // namespace

ipc::IpcDeferredResult __vrn_ipc_handler_decode(std::shared_ptr<ipc::IpcRequestContext> context,
                                                std::span<const std::uint8_t> payload) {
    // The closure captures nothing of the context, so a pending result does not prolong its life.
    context.reset();
    return defer(payload, &run_decode, Decode{&codec::decode_kivo});
}

ipc::IpcDeferredResult __vrn_ipc_handler_encode(std::shared_ptr<ipc::IpcRequestContext> context,
                                                std::span<const std::uint8_t> payload) {
    context.reset();
    return defer(payload, &run_encode, Encode{&codec::encode_kivo});
}

ipc::IpcDeferredResult __vrn_ipc_handler_decode_kivux(
    std::shared_ptr<ipc::IpcRequestContext> context, std::span<const std::uint8_t> payload) {
    context.reset();
    // The formats differ above 0x10FFFF: F4 90 80 80 is 0x110000 with length 4 for kivo.decode,
    // but here it yields U+FFFD.
    return defer(payload, &run_decode, Decode{&codec::decode_utf_8e_128});
}

ipc::IpcDeferredResult __vrn_ipc_handler_encode_kivux(
    std::shared_ptr<ipc::IpcRequestContext> context, std::span<const std::uint8_t> payload) {
    context.reset();
    // Up to 0x10FFFF the reply matches that of kivo.encode. Larger values differ, so a client must
    // decode with the matching method.
    return defer(payload, &run_encode, Encode{&codec::encode_utf_8e_128});
}

}  // namespace vrn_formats::kivo
