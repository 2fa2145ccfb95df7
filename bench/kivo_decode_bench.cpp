// Strict utf_8e_128 and Kivo decoding of a 64 MiB mixed-script UTF-8 text, code point by code
// point, against ICU's U8_NEXT over the same bytes. Prints each time and the ratio
// ICU / ours (above 1: we are faster); goal >= 0.80x each.
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "formats/kivo/codec.h"
#include "timing.h"

namespace {

namespace codec = vrn_formats::kivo::codec;
using vrn_bench::best_of;

// Words of Latin, Cyrillic, Greek, Arabic, Devanagari, Chinese, Japanese, Korean and Thai text
// and a few symbols beyond the basic plane, in the proportions a multilingual document has.
std::string mixed_text(std::size_t size) {
    static const char* const words[] = {
        "install",
        "feature",
        "S\xC3\xA9lvane",
        "na\xC3\xAFve",
        "\xD0\xA3\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBA\xD0\xB0",
        "\xCE\xB5\xCE\xB3\xCE\xBA\xCE\xB1\xCF\x84\xCE\xAC\xCF\x83\xCF\x84\xCE\xB1\xCF\x83\xCE\xB7",
        "\xD8\xAA\xD8\xAB\xD8\xA8\xD9\x8A\xD8\xAA",
        "\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA5\xE0\xA4\xBE\xE0\xA4\xAA\xE0\xA4\xA8\xE0\xA4\xBE",
        "\xE5\xAE\x89\xE8\xA3\x85\xE7\xA8\x8B\xE5\xBA\x8F",
        "\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\xB9\xE3\x83\x88\xE3\x83\xBC\xE3\x83\xAB",
        "\xEC\x84\xA4\xEC\xB9\x98",
        "\xE0\xB8\x95\xE0\xB8\xB4\xE0\xB8\x94\xE0\xB8\x95\xE0\xB8\xB1\xE0\xB9\x89\xE0\xB8\x87",
        "\xF0\x9F\x93\xA6",
        "\xF0\x9D\x90\x80\xF0\x9D\x90\x81",
        "2024-05-01",
        "(v1.2)",
        "\xE2\x80\x94",
        "data",
    };
    std::string s;
    s.reserve(size + 64);
    std::uint32_t x = 2463534242u;
    while (s.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s += words[x % std::size(words)];
        s += (x >> 8) % 7 ? ' ' : '\n';
    }
    // Cut at a character boundary.
    std::size_t end = size;
    while ((static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
    return s;
}

// Called directly, as a caller walking text would: the decoders' short forms are inline.
template <typename Decode>
std::uint64_t sum_ours(const std::string& text, Decode decode) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    std::uint64_t sum = 0;
    std::size_t pos = 0;
    while (pos < n) {
        const auto d = decode(std::span(p + pos, n - pos));
        if (!d) return 0;
        sum += static_cast<std::uint64_t>(d->value);
        pos += d->length;
    }
    return sum;
}

std::uint64_t sum_icu(const std::string& text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::uint64_t sum = 0;
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return 0;
        sum += static_cast<std::uint64_t>(c);
    }
    return sum;
}

}  // namespace

int main() {
    const std::string text = mixed_text(std::size_t{64} << 20);
    std::uint64_t icu = 0, utf = 0, kivo = 0;
    // Rounds of all three, each keeping its best, so that a change of load on a shared machine
    // weighs on all of them alike.
    double t_icu = 1e100, t_utf = 1e100, t_kivo = 1e100;
    for (int round = 0; round < 5; ++round) {
        t_icu = std::min(t_icu, best_of(1, [&] { icu = sum_icu(text); }));
        t_utf = std::min(t_utf, best_of(1, [&] {
                             utf = sum_ours(
                                 text, [](auto in) { return codec::decode_utf_8e_128_buf(in); });
                         }));
        t_kivo =
            std::min(t_kivo, best_of(1, [&] {
                         kivo = sum_ours(text, [](auto in) { return codec::decode_kivo_buf(in); });
                     }));
    }
    if (icu == 0 || utf != icu || kivo != icu) {
        std::fprintf(stderr, "decoders disagree: ICU %llu, utf_8e_128 %llu, Kivo %llu\n",
                     static_cast<unsigned long long>(icu), static_cast<unsigned long long>(utf),
                     static_cast<unsigned long long>(kivo));
        return 1;
    }
    int status = 0;
    const double r_utf = t_icu / t_utf;
    const double r_kivo = t_icu / t_kivo;
    std::printf(
        "utf_8e_128 strict decode 64 MiB: ours %.3f s, ICU U8_NEXT %.3f s, ratio %.2fx (goal >= "
        "0.80x)%s\n",
        t_utf, t_icu, r_utf, r_utf < 0.8 ? "  MISSED" : "");
    std::printf(
        "Kivo strict decode 64 MiB: ours %.3f s, ICU U8_NEXT %.3f s, ratio %.2fx (goal >= "
        "0.80x)%s\n",
        t_kivo, t_icu, r_kivo, r_kivo < 0.8 ? "  MISSED" : "");
    if (r_utf < 0.8 || r_kivo < 0.8) status = 1;
    return status;
}
