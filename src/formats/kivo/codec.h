// Two variable-length encodings of one unsigned 128-bit value per byte sequence.
//
// Kivo: the lead-byte layout of six-byte UTF-8 (RFC 2279) up to 0x7FFFFFFF, a seven-byte form
// led by 0xFE up to 36 bits, and an escape led by 0xFF with a count byte 10ccccpp and c + 6
// continuations (at most 23 bytes). utf_8e_128: standard UTF-8 up to 0x10FFFF, surrogate values
// included, then 0xFF, the count byte 0x80 + n and n continuations (at most 24 bytes).
//
// Every value has exactly one sequence in each encoding, its shortest form; the strict decoders
// refuse every other byte string, and the lenient ones turn it into U+FFFD with an error length
// that a stream decoder steps over. Nothing here allocates except the array-returning encoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vrn_formats::kivo::codec {

__extension__ typedef unsigned __int128 u128;

inline constexpr std::size_t kMaxKivoLength = 23;
inline constexpr std::size_t kMaxUtf8e128Length = 24;
inline constexpr u128 kReplacementCharacter = 0xFFFD;

// A decoded value and the number of input bytes it used; bytes after those were not looked at.
struct Decoded {
    u128 value;
    std::size_t length;
    friend bool operator==(const Decoded&, const Decoded&) = default;
};

// How much of the input a lenient decoder replaces by U+FFFD: the longest start of the input
// that is still the start of some valid sequence, at least 1 byte. `input_ended` is true when
// the whole input is such a start without being a complete sequence (the sequence could not be
// judged); `length` is then the input's length. Empty input gives length 0, input_ended true.
struct ErrorLength {
    std::size_t length;
    bool input_ended;
    friend bool operator==(const ErrorLength&, const ErrorLength&) = default;
};

// Strict: the valid sequence at the start of the input; nothing for empty input and for an
// invalid or truncated sequence. (Defined inline below.)
std::optional<Decoded> decode_kivo_buf(std::span<const std::uint8_t> bytes);
// Lenient: nothing for empty input, the strict result when there is one, otherwise U+FFFD with
// the error length (the whole input when it ended inside a sequence).
std::optional<Decoded> decode_kivo(std::span<const std::uint8_t> bytes);
ErrorLength determine_kivo_error_len(std::span<const std::uint8_t> bytes);
// Writes the value's sequence at the start of `buf` and returns its length. A buffer shorter
// than the sequence is a fault: "Buffer too small for {n}-byte Kivo encoding" (n up to 7) or
// "Buffer too small for {n}-byte extended Kivo encoding" (n from 8 to 23).
std::size_t encode_kivo_buf(std::span<std::uint8_t> buf, u128 value);
std::vector<std::uint8_t> encode_kivo(u128 value);

std::optional<Decoded> decode_utf_8e_128_buf(std::span<const std::uint8_t> bytes);
std::optional<Decoded> decode_utf_8e_128(std::span<const std::uint8_t> bytes);
ErrorLength determine_utf_8e_128_error_len(std::span<const std::uint8_t> bytes);
// As encode_kivo_buf; a short buffer is a fault: "Buffer too small for {n}-byte UTF-8
// encoding" for values up to 0x10FFFF (n from 1 to 4), "Buffer too small for extended
// encoding" for larger ones. No surrogate check: 0xD800 encodes as ED A0 80.
std::size_t encode_utf_8e_128_buf(std::span<std::uint8_t> buf, u128 value);
std::vector<std::uint8_t> encode_utf_8e_128(u128 value);

// The strict decoders are inline so that a caller walking text code point by code point pays
// no call for the one- to four-byte forms text is made of; the longer forms are decoded by the
// library.
namespace detail {

// Kivo sequences led by 0xF8 to 0xFF, and the utf_8e_128 escape form (led by 0xFF).
std::optional<Decoded> decode_kivo_long_form(std::span<const std::uint8_t> bytes);
std::optional<Decoded> decode_utf_8e_128_escape(std::span<const std::uint8_t> bytes);

// The forms of one to four bytes, laid out alike in both encodings, for a non-empty input whose
// lead is below 0xF8; `max_four_byte` is the encoding's largest four-byte value. A continuation
// XOR 0x80 is at most 0x3F.
inline std::optional<Decoded> decode_short_form(std::span<const std::uint8_t> in,
                                                std::uint32_t max_four_byte) {
    const std::size_t size = in.size();
    const std::uint32_t lead = in[0];
    if (lead < 0x80) return Decoded{lead, 1};
    if (lead < 0xC2) return std::nullopt;  // continuations, and 0xC0 and 0xC1 (overlong)
    if (lead < 0xE0) {
        if (size < 2) return std::nullopt;
        const std::uint32_t t1 = in[1] ^ 0x80u;
        if (t1 > 0x3F) return std::nullopt;
        return Decoded{((lead & 0x1Fu) << 6) | t1, 2};
    }
    if (lead < 0xF0) {
        if (size < 3) return std::nullopt;
        const std::uint32_t t1 = in[1] ^ 0x80u;
        const std::uint32_t t2 = in[2] ^ 0x80u;
        if ((t1 | t2) > 0x3F) return std::nullopt;
        const std::uint32_t value = ((lead & 0x0Fu) << 12) | (t1 << 6) | t2;
        if (value < 0x800) return std::nullopt;
        return Decoded{value, 3};
    }
    if (size < 4) return std::nullopt;
    const std::uint32_t t1 = in[1] ^ 0x80u;
    const std::uint32_t t2 = in[2] ^ 0x80u;
    const std::uint32_t t3 = in[3] ^ 0x80u;
    if ((t1 | t2 | t3) > 0x3F) return std::nullopt;
    const std::uint32_t value = ((lead & 0x07u) << 18) | (t1 << 12) | (t2 << 6) | t3;
    if (value < 0x10000 || value > max_four_byte) return std::nullopt;
    return Decoded{value, 4};
}

// The long forms' results are copied field by field: returned as they are, the caller's result
// would live in memory on every path, and a stream decoder's position with it.
inline std::optional<Decoded> copy_of(const std::optional<Decoded>& d) {
    if (!d) return std::nullopt;
    return Decoded{d->value, d->length};
}

}  // namespace detail

inline std::optional<Decoded> decode_kivo_buf(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    if (bytes[0] >= 0xF8) [[unlikely]] {
        return detail::copy_of(detail::decode_kivo_long_form(bytes));
    }
    return detail::decode_short_form(bytes, 0x1FFFFF);
}

inline std::optional<Decoded> decode_utf_8e_128_buf(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    if (bytes[0] >= 0xF5) [[unlikely]] {  // beyond 0x10FFFF, or the escape form
        if (bytes[0] != 0xFF) return std::nullopt;
        return detail::copy_of(detail::decode_utf_8e_128_escape(bytes));
    }
    return detail::decode_short_form(bytes, 0x10FFFF);
}

}  // namespace vrn_formats::kivo::codec
