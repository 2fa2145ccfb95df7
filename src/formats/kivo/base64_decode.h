// Standard base64 decoding (RFC 4648 alphabet, "=" required exactly where the standard puts it,
// no leftover bits) with the error text callers show. A thin layer over src/base64, so the
// program has one decoder. Kept beside the codecs as the other one-function format library.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace vrn_formats::base64 {

// Fails with "Failed to decode base64: {e}", {e} the decoder's own description of the fault
// (see base64/base64.h), as one message.
vrn::Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace vrn_formats::base64
