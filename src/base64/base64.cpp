/*
 * Converts between bytes and base64 text. Encoding turns each three-byte group into four symbols
 * and pads a shorter tail. Decoding runs every check on the text first and only then assembles
 * bytes, so its final loop needs no error path. Both directions share one alphabet string, from
 * which the reverse lookup table is built at compile time.
 */
#include "base64/base64.h"

#include <array>

namespace vrn_base64 {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
// Symbol values stop at 63, so this marker cannot collide with one.
constexpr std::uint8_t kInvalid = 0xff;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = kInvalid;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr auto kDecode = make_decode_table();

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // A lone byte fills two symbols, its low four bits padded with zeros: 0x4D gives 19 and 16, so
    // "TQ==".
    if (rest == 1) {
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t v =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kPad;
    }
    return out;
}

std::string encode(std::string_view bytes) {
    return encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

vrn::Result<std::vector<std::uint8_t>> decode(std::string_view text) {
    // Split into data symbols and the trailing padding; padding may only end the text.
    std::size_t data_len = text.size();
    while (data_len > 0 && text[data_len - 1] == kPad) --data_len;
    for (std::size_t i = 0; i < data_len; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // "=" is not in the table, so padding followed by more data is reported here as an invalid
        // symbol.
        if (kDecode[b] == kInvalid) return vrn::failf("Invalid symbol {}, offset {}.", b, i);
    }
    const std::size_t pad_len = text.size() - data_len;
    // One leftover symbol holds six bits, too few for a byte.
    if (data_len % 4 == 1) return vrn::failf("Invalid input length: {}", text.size());
    const std::size_t expected_pad = (4 - data_len % 4) % 4;
    if (pad_len != expected_pad) return vrn::fail("Invalid padding");

    // The bits of the last symbol that carry no data must be zero.
    if (data_len % 4 != 0) {
        const auto last = static_cast<unsigned char>(text[data_len - 1]);
        // Two leftover symbols hold 12 bits for one byte, leaving four spare; three hold 18 for
        // two bytes, leaving two. "TR==" fails, as R is 17 and 17 & 0x0f is 1.
        const std::uint8_t unused_mask = data_len % 4 == 2 ? 0x0f : 0x03;
        if ((kDecode[last] & unused_mask) != 0) {
            return vrn::failf("Invalid last symbol {}, offset {}.", last, data_len - 1);
        }
    }

    std::vector<std::uint8_t> out;
    out.reserve(data_len / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < data_len; ++i) {
        // Old bits are never cleared: they shift out of the top, and the cast below keeps just the
        // eight wanted.
        acc = (acc << 6) | kDecode[static_cast<unsigned char>(text[i])];
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
        }
    }
    return out;
}

}  // namespace vrn_base64
