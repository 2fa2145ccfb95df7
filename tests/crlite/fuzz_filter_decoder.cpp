// Feeds arbitrary bytes to the filter decoder and queries whatever decodes, so that a damaged
// or hostile filter can only ever give a decoding error or an answer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "utilities/https/crlite/crlite_internal.h"

using vrn_utilities::https::crlite::CRLiteFilter;
using vrn_utilities::https::crlite::LogId;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto filter = CRLiteFilter::decode(std::vector<std::uint8_t>(data, data + size));
    if (!filter) return 0;
    // Query with every covered log at both ends of its range, for issuer ids and serials
    // cut from the input itself, so keys present in the index are hit too.
    std::vector<std::uint8_t> issuer(32, 0);
    if (size >= 64) std::memcpy(issuer.data(), data + size - 64, 32);
    const std::vector<std::uint8_t> serial(data, data + (size < 20 ? size : 20));
    for (const auto& c : filter->coverage()) {
        (void)filter->query(issuer, serial, c.log_id, c.low);
        (void)filter->query(issuer, serial, c.log_id, c.high);
        for (size_t off = 2; off + 32 <= size && off < 4096; off += 1) {
            (void)filter->query(std::span<const std::uint8_t>(data + off, 32), serial, c.log_id,
                                c.low);
        }
    }
    LogId none{};
    (void)filter->query(issuer, serial, none, 0);
    return 0;
}
