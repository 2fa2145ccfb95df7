/*
 * Delegates to vrn_base64::decode, passing its bytes through and folding a failure's full text
 * into one prefixed message.
 */
#include "formats/kivo/base64_decode.h"

#include "base64/base64.h"

namespace vrn_formats::base64 {

vrn::Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    auto bytes = vrn_base64::decode(text);
    if (!bytes) return vrn::failf("Failed to decode base64: {}", bytes.error().full_text());
    return bytes;
}

}  // namespace vrn_formats::base64
