// Base64 in the RFC 4648 standard alphabet, with the "=" padding required exactly where the
// standard puts it. Decoding refuses white space, stray padding and last symbols whose unused
// bits are not zero, so every byte string has exactly one accepted text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace vrn_base64 {

std::string encode(std::span<const std::uint8_t> bytes);
std::string encode(std::string_view bytes);

// Errors carry one message, the decoder's own text: "Invalid symbol {byte}, offset {offset}.",
// "Invalid input length: {length}", "Invalid last symbol {byte}, offset {offset}." or
// "Invalid padding" ({byte} is the offending byte's decimal value).
vrn::Result<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace vrn_base64
