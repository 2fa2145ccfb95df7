#include "formats/kivo/codec.h"

#include <array>
#include <bit>

#include "error/error.h"

namespace vrn_formats::kivo::codec {
namespace {

constexpr u128 kOne = 1;
constexpr std::uint64_t kMaxUtf8 = 0x10FFFF;

constexpr bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

int bit_width(u128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    if (high != 0) return 64 + std::bit_width(high);
    return std::bit_width(static_cast<std::uint64_t>(v));
}

// The smallest value of each lead-byte form, by sequence length; smaller values in that form
// are overlong and make the sequence invalid.
constexpr std::array<std::uint64_t, 8> kKivoFormMinimum = {
    0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000, 0x80000000};

// The marker bits of the lead byte of each lead-byte form, by sequence length.
constexpr std::array<std::uint8_t, 8> kLeadMarker = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

// The smallest second byte that still allows a value in the form's range, for the lead bytes
// whose own payload bits are all zero; other lead bytes allow any continuation.
std::uint8_t kivo_second_byte_minimum(std::uint8_t lead) {
    switch (lead) {
        case 0xE0:
            return 0xA0;
        case 0xF0:
            return 0x90;
        case 0xF8:
            return 0x88;
        case 0xFC:
            return 0x84;
        case 0xFE:
            return 0x82;
        default:
            return 0x80;
    }
}

// The value of a lead-byte form of `length` bytes from the lead's payload bits and the
// continuations after it; nothing when one is missing or is no continuation.
std::optional<std::uint64_t> read_continuations(std::span<const std::uint8_t> in,
                                                std::size_t length, std::uint64_t value) {
    if (in.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t b = in[i];
        if (!is_continuation(b)) return std::nullopt;
        value = (value << 6) | (b & 0x3F);
    }
    return value;
}

// The Kivo escape form: 0xFF, the count byte 10ccccpp, then c + 6 continuations.
std::optional<Decoded> decode_kivo_escape(std::span<const std::uint8_t> in) {
    if (in.size() < 2 || !is_continuation(in[1])) return std::nullopt;
    const std::size_t count = (in[1] >> 2) & 0x0F;
    const std::size_t length = 8 + count;
    if (in.size() < length) return std::nullopt;
    u128 value = in[1] & 0x03;
    for (std::size_t i = 2; i < length; ++i) {
        const std::uint8_t b = in[i];
        if (!is_continuation(b)) return std::nullopt;
        value = (value << 6) | (b & 0x3F);
    }
    const u128 minimum = count == 0 ? kOne << 36 : kOne << (6 * count + 32);
    if (value < minimum) return std::nullopt;
    return Decoded{value, length};
}

std::size_t kivo_length(u128 value) {
    if (value <= 0x7F) return 1;
    if (value <= 0x7FF) return 2;
    if (value <= 0xFFFF) return 3;
    if (value <= 0x1FFFFF) return 4;
    if (value <= 0x3FFFFFF) return 5;
    if (value <= 0x7FFFFFFF) return 6;
    if (value < (kOne << 36)) return 7;
    const int bits = bit_width(value);
    const std::size_t count = bits <= 38 ? 0 : static_cast<std::size_t>(bits - 38 + 5) / 6;
    return 8 + count;
}

std::size_t utf8_length(std::uint64_t value) {
    if (value <= 0x7F) return 1;
    if (value <= 0x7FF) return 2;
    if (value <= 0xFFFF) return 3;
    return 4;
}

// The number of six-bit groups the escape form of a value above 0x10FFFF uses.
std::size_t utf_8e_128_groups(u128 value) {
    return static_cast<std::size_t>(bit_width(value) + 5) / 6;
}

// A lead-byte form: the lead, then `length - 1` continuations.
std::size_t write_lead_form(std::span<std::uint8_t> buf, std::size_t length, std::uint64_t value) {
    const std::uint64_t top = value >> (6 * (length - 1));
    VRN_ASSERT(top <= (0x7Fu >> length), "top bits fit in lead byte payload");
    buf[0] = static_cast<std::uint8_t>(kLeadMarker[length] | top);
    for (std::size_t i = 1; i < length; ++i) {
        const std::size_t shift = 6 * (length - 1 - i);
        buf[i] = static_cast<std::uint8_t>(0x80 | ((value >> shift) & 0x3F));
    }
    return length;
}

// `groups` six-bit groups of `value`, most significant first, as continuations from buf[start].
void write_groups(std::span<std::uint8_t> buf, std::size_t start, std::size_t groups, u128 value) {
    for (std::size_t i = 0; i < groups; ++i) {
        const std::size_t shift = 6 * (groups - 1 - i);
        buf[start + i] =
            static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>((value >> shift) & 0x3F));
    }
}

}  // namespace

// The utf_8e_128 escape form: 0xFF, the count byte 0x80 + n, then n six-bit groups, the first
// of them never 0, and a value above the UTF-8 range.
std::optional<Decoded> detail::decode_utf_8e_128_escape(std::span<const std::uint8_t> in) {
    if (in.size() < 2 || !is_continuation(in[1])) return std::nullopt;
    const std::size_t groups = in[1] & 0x3F;
    if (groups < 1 || groups > 22) return std::nullopt;
    const std::size_t length = groups + 2;
    if (in.size() < length) return std::nullopt;
    const std::uint8_t first = in[2] & 0x3F;
    if (first == 0 || (groups == 22 && first > 3)) return std::nullopt;
    u128 value = 0;
    for (std::size_t i = 2; i < length; ++i) {
        const std::uint8_t b = in[i];
        if (!is_continuation(b)) return std::nullopt;
        value = (value << 6) | (b & 0x3F);
    }
    if (value <= kMaxUtf8) return std::nullopt;
    return Decoded{value, length};
}

std::optional<Decoded> detail::decode_kivo_long_form(std::span<const std::uint8_t> bytes) {
    const std::uint8_t lead = bytes[0];
    if (lead == 0xFF) return decode_kivo_escape(bytes);
    const auto length = static_cast<std::size_t>(std::countl_one(lead));  // 5 to 7
    const auto value = read_continuations(bytes, length, lead & (0x7Fu >> length));
    if (!value || *value < kKivoFormMinimum[length]) return std::nullopt;
    return Decoded{*value, length};
}

ErrorLength determine_kivo_error_len(std::span<const std::uint8_t> bytes) {
    const std::size_t size = bytes.size();
    if (size == 0) return {0, true};
    const std::uint8_t lead = bytes[0];
    // ASCII is a whole sequence; 0x80 to 0xC1 begin none.
    if (lead < 0xC2) return {1, false};
    if (lead != 0xFF) {
        const auto length = static_cast<std::size_t>(std::countl_one(lead));
        for (std::size_t i = 1; i < length; ++i) {
            if (i == size) return {size, true};
            const std::uint8_t b = bytes[i];
            if (!is_continuation(b)) return {i, false};
            if (i == 1 && b < kivo_second_byte_minimum(lead)) return {1, false};
        }
        return {length, false};
    }
    if (size == 1) return {1, true};
    const std::uint8_t count_byte = bytes[1];
    // The count byte 0x80 (count 0, top bits 0) leaves the value below 2^36.
    if (!is_continuation(count_byte) || count_byte == 0x80) return {1, false};
    const std::size_t count = (count_byte >> 2) & 0x0F;
    const bool top_bits_zero = (count_byte & 0x03) == 0;
    const std::size_t length = 8 + count;
    for (std::size_t i = 2; i < length; ++i) {
        if (i == size) return {size, true};
        const std::uint8_t b = bytes[i];
        if (!is_continuation(b)) return {i, false};
        if (i == 2 && top_bits_zero && count >= 1 && b < 0x84) return {2, false};
    }
    return {length, false};
}

ErrorLength determine_utf_8e_128_error_len(std::span<const std::uint8_t> bytes) {
    const std::size_t size = bytes.size();
    if (size == 0) return {0, true};
    const std::uint8_t lead = bytes[0];
    if (lead < 0x80) return {1, false};
    if (lead != 0xFF) {
        if (lead < 0xC2 || lead > 0xF4) return {1, false};
        const auto length = static_cast<std::size_t>(std::countl_one(lead));
        for (std::size_t i = 1; i < length; ++i) {
            if (i == size) return {size, true};
            const std::uint8_t b = bytes[i];
            if (!is_continuation(b)) return {i, false};
            if (i == 1 && ((lead == 0xE0 && b < 0xA0) || (lead == 0xF0 && b < 0x90) ||
                           (lead == 0xF4 && b > 0x8F))) {
                return {1, false};
            }
        }
        return {length, false};
    }
    if (size == 1) return {1, true};
    const std::uint8_t count_byte = bytes[1];
    // Fewer than 4 groups cannot exceed 0x10FFFF; more than 22 exceed 128 bits.
    if (count_byte < 0x84 || count_byte > 0x96) return {1, false};
    const std::size_t groups = count_byte & 0x3F;
    const std::size_t length = groups + 2;
    for (std::size_t i = 2; i < length; ++i) {
        if (i == size) return {size, true};
        const std::uint8_t b = bytes[i];
        if (!is_continuation(b)) return {i, false};
        const std::uint8_t group = b & 0x3F;
        if (i == 2 && (group == 0 || (groups == 22 && group > 3) || (groups == 4 && group < 4))) {
            return {2, false};
        }
        // With 4 groups and a first group of 4 the value reaches 0x110000 only from a second
        // group of 0x10.
        if (i == 3 && groups == 4 && (bytes[2] & 0x3F) == 4 && group < 0x10) return {3, false};
    }
    return {length, false};
}

std::optional<Decoded> decode_kivo(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    if (auto strict = decode_kivo_buf(bytes)) return strict;
    const ErrorLength error = determine_kivo_error_len(bytes);
    return Decoded{kReplacementCharacter, error.input_ended ? bytes.size() : error.length};
}

std::optional<Decoded> decode_utf_8e_128(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    if (auto strict = decode_utf_8e_128_buf(bytes)) return strict;
    const ErrorLength error = determine_utf_8e_128_error_len(bytes);
    return Decoded{kReplacementCharacter, error.input_ended ? bytes.size() : error.length};
}

std::size_t encode_kivo_buf(std::span<std::uint8_t> buf, u128 value) {
    const std::size_t length = kivo_length(value);
    if (buf.size() < length) {
        if (length <= 7) vrn::faultf("Buffer too small for {}-byte Kivo encoding", length);
        vrn::faultf("Buffer too small for {}-byte extended Kivo encoding", length);
    }
    if (length == 1) {
        buf[0] = static_cast<std::uint8_t>(value);
        return 1;
    }
    if (length <= 7) return write_lead_form(buf, length, static_cast<std::uint64_t>(value));
    const std::size_t count = length - 8;
    const auto top_bits = static_cast<std::uint8_t>((value >> (6 * count + 36)) & 0x03);
    buf[0] = 0xFF;
    buf[1] = static_cast<std::uint8_t>(0x80 + 4 * count + top_bits);
    write_groups(buf, 2, count + 6, value);
    return length;
}

std::size_t encode_utf_8e_128_buf(std::span<std::uint8_t> buf, u128 value) {
    if (value <= kMaxUtf8) {
        const std::size_t length = utf8_length(static_cast<std::uint64_t>(value));
        // Reporting a length for bytes never written would hand the caller uninitialised
        // memory, so a short buffer is a fault here as for the escape form.
        if (buf.size() < length) vrn::faultf("Buffer too small for {}-byte UTF-8 encoding", length);
        if (length == 1) {
            buf[0] = static_cast<std::uint8_t>(value);
            return 1;
        }
        return write_lead_form(buf, length, static_cast<std::uint64_t>(value));
    }
    const std::size_t groups = utf_8e_128_groups(value);
    const std::size_t length = groups + 2;
    if (buf.size() < length) vrn::fault("Buffer too small for extended encoding");
    buf[0] = 0xFF;
    buf[1] = static_cast<std::uint8_t>(0x80 + groups);
    write_groups(buf, 2, groups, value);
    return length;
}

std::vector<std::uint8_t> encode_kivo(u128 value) {
    std::array<std::uint8_t, kMaxKivoLength> scratch{};
    VRN_ASSERT(kivo_length(value) <= scratch.size(), "encoded_len <= 23 fits in buf");
    const std::size_t length = encode_kivo_buf(scratch, value);
    return {scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(length)};
}

std::vector<std::uint8_t> encode_utf_8e_128(u128 value) {
    std::array<std::uint8_t, kMaxUtf8e128Length> scratch{};
    const std::size_t length = encode_utf_8e_128_buf(scratch, value);
    return {scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(length)};
}

}  // namespace vrn_formats::kivo::codec
