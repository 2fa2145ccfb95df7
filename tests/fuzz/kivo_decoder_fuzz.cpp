// Arbitrary bytes through both codecs' decoders. A strict decode must re-encode to exactly the
// bytes it used (every value has one sequence), the lenient length must lie in 1..input length
// and equal the strict one when that exists, and walking the whole input must end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/kivo/codec.h"

namespace codec = vrn_formats::kivo::codec;

namespace {

using Strict = std::optional<codec::Decoded> (*)(std::span<const std::uint8_t>);
using Encode = std::vector<std::uint8_t> (*)(codec::u128);

void check(std::span<const std::uint8_t> in, Strict strict, Strict lenient, Encode encode) {
    std::span<const std::uint8_t> rest = in;
    while (!rest.empty()) {
        const auto s = strict(rest);
        const auto l = lenient(rest);
        if (!l || l->length < 1 || l->length > rest.size()) __builtin_trap();
        if (s) {
            if (!(*s == *l)) __builtin_trap();
            const std::vector<std::uint8_t> again = encode(s->value);
            if (again.size() != s->length) __builtin_trap();
            for (std::size_t i = 0; i < again.size(); ++i) {
                if (again[i] != rest[i]) __builtin_trap();
            }
        } else if (l->value != codec::kReplacementCharacter) {
            __builtin_trap();
        }
        rest = rest.subspan(l->length);
    }
    if (lenient(rest)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    check(in, &codec::decode_kivo_buf, &codec::decode_kivo, &codec::encode_kivo);
    check(in, &codec::decode_utf_8e_128_buf, &codec::decode_utf_8e_128, &codec::encode_utf_8e_128);
    return 0;
}
