// The codecs' IPC methods, registered under the namespace "formats" by start-up routines of
// this library before main runs:
//
//   "kivo.decode"        byte sequence -> optional (value, length) from decode_kivo
//   "kivo.encode"        128-bit value -> byte sequence from encode_kivo
//   "kivo.decode_kivux"  byte sequence -> optional (value, length) from decode_utf_8e_128
//   "kivo.encode_kivux"  128-bit value -> byte sequence from encode_utf_8e_128
//
// Payloads use utilities/ipc/payload.h (the length as a 64-bit varint). A request is read from
// the start of the payload and trailing bytes are ignored; one that does not parse makes the
// reader's error the handler's error. Each handler releases the context at once, copies the
// payload and does all its work when the result is first polled.
//
// A program that never names these functions still gets the registrations only when it links
// this library whole (an object nobody references is dropped with its start-up routines).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "utilities/ipc/registry.h"

namespace vrn_formats::kivo {

inline constexpr std::string_view kIpcNamespace = "formats";

using vrn_utilities::ipc::registry::IpcDeferredResult;
using vrn_utilities::ipc::registry::IpcRequestContext;

IpcDeferredResult __vrn_ipc_handler_decode(std::shared_ptr<IpcRequestContext> context,
                                           std::span<const std::uint8_t> payload);
IpcDeferredResult __vrn_ipc_handler_encode(std::shared_ptr<IpcRequestContext> context,
                                           std::span<const std::uint8_t> payload);
IpcDeferredResult __vrn_ipc_handler_decode_kivux(std::shared_ptr<IpcRequestContext> context,
                                                 std::span<const std::uint8_t> payload);
IpcDeferredResult __vrn_ipc_handler_encode_kivux(std::shared_ptr<IpcRequestContext> context,
                                                 std::span<const std::uint8_t> payload);

}  // namespace vrn_formats::kivo
