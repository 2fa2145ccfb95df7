// Feeds arbitrary bytes to the bounded Brotli chunk decoder. The first two input bytes pick
// the length bound, so both the bound and the stream's own end are exercised.
#include "installer/chunking/chunking.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint64_t bound = (std::uint64_t{data[0]} << 8 | data[1]) * 64;
    auto decoded = vrn_installer::chunking::decode_brotli_bounded(std::span(data + 2, size - 2), bound);
    if (decoded && decoded->size() > bound) __builtin_trap();
    return 0;
}
