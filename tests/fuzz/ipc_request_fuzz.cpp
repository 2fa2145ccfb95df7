// Arbitrary request payloads through the four codec handlers and the payload reader. Nothing may
// crash; a decode answer must parse back as an optional (value, length) pair whose length lies
// within the request's byte sequence, and an encode answer as one byte sequence.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "formats/kivo/ipc_handlers.h"
#include "utilities/ipc/payload.h"

namespace kivo = vrn_formats::kivo;
namespace payload = vrn_utilities::ipc::payload;
namespace ipc = vrn_utilities::ipc::registry;

namespace {

void check_decode(ipc::IpcHandler handler, std::span<const std::uint8_t> in) {
    auto result = handler(std::make_shared<ipc::IpcRequestContext>(), in);
    const ipc::IpcResult& answer = result.poll();
    payload::Reader request(in);
    const auto bytes = request.read_bytes();
    if (answer.has_value() != bytes.has_value()) __builtin_trap();
    if (!answer) return;
    payload::Reader r(*answer);
    const auto present = r.read_option_tag();
    if (!present) __builtin_trap();
    if (*present != !bytes->empty()) __builtin_trap();
    if (!*present) return;
    if (!r.read_u128()) __builtin_trap();
    const auto length = r.read_u64();
    if (!length || *length < 1 || *length > bytes->size()) __builtin_trap();
    if (r.position() != answer->size()) __builtin_trap();
}

void check_encode(ipc::IpcHandler handler, std::span<const std::uint8_t> in) {
    auto result = handler(std::make_shared<ipc::IpcRequestContext>(), in);
    const ipc::IpcResult& answer = result.poll();
    payload::Reader request(in);
    if (answer.has_value() != request.read_u128().has_value()) __builtin_trap();
    if (!answer) return;
    payload::Reader r(*answer);
    const auto bytes = r.read_bytes();
    if (!bytes || bytes->empty() || bytes->size() > 24 || r.position() != answer->size())
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    check_decode(&kivo::__vrn_ipc_handler_decode, in);
    check_decode(&kivo::__vrn_ipc_handler_decode_kivux, in);
    check_encode(&kivo::__vrn_ipc_handler_encode, in);
    check_encode(&kivo::__vrn_ipc_handler_encode_kivux, in);
    payload::Reader r(in);
    (void)r.read_u64();
    (void)r.read_option_tag();
    (void)r.read_bytes();
    return 0;
}
