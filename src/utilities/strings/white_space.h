// Unicode white space (the White_Space property, as the settings file reads it) in UTF-8
// text, for trimming environment variables, typed answers and folder names, and for splitting
// log words.
// Bytes that are not UTF-8 are never white space.
#pragma once

#include <cstddef>
#include <string_view>

namespace vrn_utilities::strings {

// The byte length of the white-space character that starts at `at`, or 0.
constexpr std::size_t white_space_length_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    const unsigned b0 = byte(0);
    if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0d)) return 1;
    const unsigned b1 = byte(1);
    const unsigned b2 = byte(2);
    switch (b0) {
        case 0xc2:  // U+0085, U+00A0
            return b1 == 0x85 || b1 == 0xa0 ? 2 : 0;
        case 0xe1:  // U+1680
            return b1 == 0x9a && b2 == 0x80 ? 3 : 0;
        case 0xe2:  // U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F
            if (b1 == 0x80 &&
                ((b2 >= 0x80 && b2 <= 0x8a) || b2 == 0xa8 || b2 == 0xa9 || b2 == 0xaf))
                return 3;
            return b1 == 0x81 && b2 == 0x9f ? 3 : 0;
        case 0xe3:  // U+3000
            return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
        default:
            return 0;
    }
}

// The byte length of the white-space character that ends just before `end`, or 0.
constexpr std::size_t white_space_length_before(std::string_view text, std::size_t end) {
    for (std::size_t n = 1; n <= 3 && n <= end; ++n) {
        if (white_space_length_at(text, end - n) == n) return n;
    }
    return 0;
}

constexpr std::string_view trim_white_space(std::string_view text) {
    while (const std::size_t n = white_space_length_at(text, 0)) text.remove_prefix(n);
    while (const std::size_t n = white_space_length_before(text, text.size()))
        text.remove_suffix(n);
    return text;
}

}  // namespace vrn_utilities::strings
