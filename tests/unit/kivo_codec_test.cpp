/*
 * Checks two variable-length codecs for 128-bit integers, Kivo and Utf8e128, against expectations
 * built independently of the codec calls. Thin dispatchers let one set of checks run on both
 * codecs. Encoding is compared with lengths computed from a value's bit length and then decoded
 * again, while decoding is compared, for exhaustive short inputs and seeded random longer ones,
 * with a slow decoder that walks tables of allowed value ranges bit by bit. Death tests finally
 * run the buffer encoders with one byte too few in a child process and match its exit code and
 * message.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "error/error.h"
#include "formats/kivo/codec.h"

namespace vrn_formats::kivo::codec {

// Prints the two 64-bit halves separately because printf has no conversion for a 128-bit integer.
// The result takes 2 + 32 characters plus the terminator, so it fits the 40-byte buffer.
std::string hex128(u128 v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "0x%016llx%016llx", static_cast<unsigned long long>(v >> 64),
                  static_cast<unsigned long long>(v));
    return buf;
}

// GoogleTest finds PrintTo through argument-dependent lookup, so these overloads have to sit in
// the namespace of the types they print. Elsewhere, failures would show raw bytes instead.
void PrintTo(const Decoded& d, std::ostream* os) {
    *os << "{" << hex128(d.value) << ", " << d.length << "}";
}
void PrintTo(const ErrorLength& e, std::ostream* os) {
    *os << "{" << e.length << (e.input_ended ? ", ended}" : "}");
}

}  // namespace vrn_formats::kivo::codec

namespace {

using namespace vrn_formats::kivo::codec;
using Bytes = std::vector<std::uint8_t>;

// Typed as u128 so that shifts such as kOne << 100 happen in 128 bits; a plain 1 would be shifted
// as an int.
constexpr u128 kOne = 1;
constexpr u128 kMax = ~u128{0};

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Exactly two hex digits, a space and the terminator.
    char buf[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    return out;
}

// Takes head by value, so the caller's bytes stay untouched. For example, {0xFF, 0xBF} with 21
// more bytes of 0xBF gives the 23-byte Kivo form of kMax.
Bytes repeated(Bytes head, std::uint8_t byte, std::size_t count) {
    head.insert(head.end(), count, byte);
    return head;
}

enum class Codec { Kivo, Utf8e128 };
const Codec kCodecs[] = {Codec::Kivo, Codec::Utf8e128};
const char* name(Codec c) { return c == Codec::Kivo ? "Kivo" : "utf_8e_128"; }

// The strict decoders give nullopt for malformed or truncated input, whereas the lenient ones
// below turn it into a replacement character with the number of bytes to skip.
std::optional<Decoded> strict(Codec c, std::span<const std::uint8_t> in) {
    return c == Codec::Kivo ? decode_kivo_buf(in) : decode_utf_8e_128_buf(in);
}
std::optional<Decoded> lenient(Codec c, std::span<const std::uint8_t> in) {
    return c == Codec::Kivo ? decode_kivo(in) : decode_utf_8e_128(in);
}
ErrorLength error_len(Codec c, std::span<const std::uint8_t> in) {
    return c == Codec::Kivo ? determine_kivo_error_len(in) : determine_utf_8e_128_error_len(in);
}
Bytes encode(Codec c, u128 v) { return c == Codec::Kivo ? encode_kivo(v) : encode_utf_8e_128(v); }
std::size_t encode_buf(Codec c, std::span<std::uint8_t> buf, u128 v) {
    return c == Codec::Kivo ? encode_kivo_buf(buf, v) : encode_utf_8e_128_buf(buf, v);
}

// Returns 0 for 0, which table_length still maps to one byte because 0 is within the first limit
// of 7 bits.
int bit_width(u128 v) {
    int n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

// The sequence lengths the tables give, from the value's bit length alone.
std::size_t table_length(Codec c, u128 v) {
    const int bits = bit_width(v);
    if (c == Codec::Kivo) {
        const int form_bits[] = {7, 11, 16, 21, 26, 31, 36};
        for (int i = 0; i < 7; ++i) {
            if (bits <= form_bits[i]) return static_cast<std::size_t>(i + 1);
        }
        // Eight bytes carry up to 38 bits and each further byte adds 6, rounded up. A 39-bit value
        // gives 8 + (1 + 5) / 6 = 9, and a 128-bit one gives 8 + 95 / 6 = 23.
        return bits <= 38 ? 8 : 8 + static_cast<std::size_t>((bits - 38 + 5) / 6);
    }
    if (v <= 0x7F) return 1;
    if (v <= 0x7FF) return 2;
    if (v <= 0xFFFF) return 3;
    if (v <= 0x10FFFF) return 4;
    // Two bytes of prefix plus one per started group of 6 bits. 0x110000 has 21 bits, so it takes
    // 2 + 26 / 6 = 6 bytes; a length of 5 never occurs.
    return 2 + static_cast<std::size_t>((bits + 5) / 6);
}

// ---- A reference decoder written bit by bit from the sequence tables ----
//
// A form is a sequence length, a number of value bits B and the range [lo, hi] of its values,
// both written as B bits, most significant first. A start of a sequence whose value bits known
// so far are K (k bits) can still be completed iff lo[0..k) <= K <= hi[0..k) as bit strings.

struct BitString {
    // The widest form has 22 groups of 6 bits, 132 in all, which is more than a u128 holds but
    // within these 140 slots.
    std::array<std::uint8_t, 140> bit{};
    int size = 0;
    void push(unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) bit[size++] = (value >> i) & 1;
    }
};

BitString bits_of(u128 v, int width) {
    BitString s;
    // Positions from 128 up are written as leading zeros, since shifting a u128 by 128 or more is
    // undefined. Only the 132-bit form needs them.
    for (int i = width - 1; i >= 0; --i) s.bit[s.size++] = i < 128 ? (v >> i) & 1 : 0;
    return s;
}

// Empty by default, so a table slot that is never filled, such as index 1 of the lead tables,
// admits no value.
struct Form {
    std::size_t length = 0;
    int bits = 0;
    BitString lo, hi;
    bool empty = true;
};

Form make_form(std::size_t length, int bits, u128 lo, u128 hi, bool empty = false) {
    Form f;
    f.length = length;
    f.bits = bits;
    // A range whose lower bound exceeds its upper one also counts as empty. This happens to
    // utf_escape[3], where 18 bits end at 0x3FFFF, below the required 0x110000.
    f.empty = empty || lo > hi;
    if (!f.empty) {
        f.lo = bits_of(lo, bits);
        f.hi = bits_of(hi, bits);
    }
    return f;
}

// The full width is handled apart because kOne << 128 would be undefined.
u128 all_ones(int bits) { return bits >= 128 ? kMax : (kOne << bits) - 1; }

struct Tables {
    Form kivo_lead[8];     // by the lead byte's count of leading ones (0, 2..7)
    Form kivo_escape[16];  // by the count c
    Form utf_lead[5];      // 0, 2..4
    Form utf_escape[64];   // by the group count n
    Tables() {
        // Kivo: (7 - k) + 6 (k - 1) value bits; values above the shorter form's range.
        const int kivo_bits[] = {0, 7, 11, 16, 21, 26, 31, 36};  // by sequence length
        kivo_lead[0] = make_form(1, 7, 0, 0x7F);
        for (int k = 2; k <= 7; ++k) {
            kivo_lead[k] =
                make_form(k, kivo_bits[k], kOne << kivo_bits[k - 1], all_ones(kivo_bits[k]));
        }
        for (int c = 0; c < 16; ++c) {
            // The count byte carries 2 value bits and is followed by 6 + c groups of 6, hence 38 +
            // 6c. With c = 15 that is exactly 128.
            const int bits = 6 * c + 38;
            // Each range starts just past what the next shorter form holds. For c = 0 that is the
            // 7-byte form with 36 bits, which breaks the 6-bit rhythm; for c = 1 it is the 38 bits
            // of c = 0.
            const u128 lo = c == 0 ? kOne << 36 : kOne << (6 * c + 32);
            kivo_escape[c] = make_form(8 + c, bits, lo, all_ones(bits));
        }
        utf_lead[0] = make_form(1, 7, 0, 0x7F);
        utf_lead[2] = make_form(2, 11, 0x80, 0x7FF);
        utf_lead[3] = make_form(3, 16, 0x800, 0xFFFF);
        utf_lead[4] = make_form(4, 21, 0x10000, 0x10FFFF);
        for (int n = 0; n < 64; ++n) {
            // The fewest groups that hold the value: the first group is never 0.
            const int bits = 6 * n;
            // With n = 0 the shift below would be negative, and from n = 23 on a nonzero first
            // group would mean a value of at least 2^132. Those slots stay empty, so their count
            // byte is rejected at once.
            if (n == 0 || 6 * n - 6 >= 128) continue;
            const u128 fewest = kOne << (6 * n - 6);
            // Values up to 0x10FFFF belong to the shorter forms, so they are excluded here even if
            // their groups would fit. For n = 4 the groups alone would allow 0x40000, but the
            // range begins at 0x110000.
            const u128 lo = fewest > 0x110000 ? fewest : u128{0x110000};
            utf_escape[n] = make_form(n + 2, bits, lo, all_ones(bits < 128 ? bits : 128));
        }
    }
};

const Tables& tables() {
    // Built once on first use and then shared, which matters because the reference runs for
    // millions of inputs.
    static const Tables t;
    return t;
}

// Compares only the bits known so far with the same number of leading bits of each bound. After
// 0xF4 0x90 the Utf8e128 bits are 100 010000, above the 100 001111 that begins 0x10FFFF, so no
// continuation can help.
bool can_complete(const BitString& known, const Form& f) {
    if (f.empty) return false;
    auto compare = [&](const BitString& bound) {
        for (int i = 0; i < known.size; ++i) {
            // Bits are stored most significant first, so the first difference decides the order.
            if (known.bit[i] != bound.bit[i]) return known.bit[i] < bound.bit[i] ? -1 : 1;
        }
        return 0;
    };
    return compare(f.lo) >= 0 && compare(f.hi) <= 0;
}

int leading_ones(std::uint8_t b) {
    int n = 0;
    for (int i = 7; i >= 0 && ((b >> i) & 1); --i) ++n;
    return n;
}

// On success, error holds the sequence length with input_ended false; on failure, strict is
// nullopt.
struct Reference {
    std::optional<Decoded> strict;
    ErrorLength error;
};

Reference reference_decode(Codec codec, std::span<const std::uint8_t> in) {
    const Tables& t = tables();
    if (in.empty()) return {std::nullopt, {0, true}};
    const int ones = leading_ones(in[0]);
    BitString known;
    const Form* form = nullptr;
    std::size_t next = 1;
    if (ones == 8) {
        // Some escape form can follow 0xFF in both codecs.
        if (in.size() == 1) return {std::nullopt, {1, true}};
        const std::uint8_t count = in[1];
        // A second byte that isn't a continuation byte can't be a count, so only the 0xFF belongs
        // to the error.
        if ((count >> 6) != 0b10) return {std::nullopt, {1, false}};
        if (codec == Codec::Kivo) {
            form = &t.kivo_escape[(count >> 2) & 0x0F];
            known.push(count & 0x03, 2);
        } else {
            // This count byte holds no value bits, so known is still empty and the check below
            // depends solely on whether the form is empty.
            form = &t.utf_escape[count & 0x3F];
        }
        if (!can_complete(known, *form)) return {std::nullopt, {1, false}};
        next = 2;
    } else {
        // One leading one marks a continuation byte, which can't start a sequence; form stays null
        // and the error covers one byte.
        if (codec == Codec::Kivo && ones != 1) form = &t.kivo_lead[ones];
        if (codec == Codec::Utf8e128 && (ones == 0 || (ones >= 2 && ones <= 4))) {
            form = &t.utf_lead[ones];
        }
        if (form == nullptr) return {std::nullopt, {1, false}};
        // A lead byte has a zero after its ones, leaving 7 - ones value bits. 0xFE leaves none,
        // and its 36 bits all come from the six bytes that follow.
        const int payload = ones == 0 ? 7 : 7 - ones;
        known.push(in[0] & ((1u << payload) - 1), payload);
        if (!can_complete(known, *form)) return {std::nullopt, {1, false}};
    }
    // Length of the longest prefix that could still become a valid sequence. It grows only after a
    // byte passes both checks, so 0xFF 0x84 0x83 0x80 stops at 2: the group 3 lies below the
    // smallest allowed first group, 4.
    std::size_t best = next;
    for (std::size_t i = next; i < form->length; ++i) {
        // Running out of input is tested before the byte is read, and is reported as ended because
        // all bytes so far were still completable.
        if (i == in.size()) return {std::nullopt, {in.size(), true}};
        if ((in[i] >> 6) != 0b10) return {std::nullopt, {best, false}};
        known.push(in[i] & 0x3F, 6);
        if (!can_complete(known, *form)) return {std::nullopt, {best, false}};
        best = i + 1;
    }
    u128 value = 0;
    // The 132-bit form loses nothing when shifted into 128 bits, since its upper bound has already
    // forced the first four bits to zero.
    for (int i = 0; i < known.size; ++i) value = (value << 1) | known.bit[i];
    return {Decoded{value, form->length}, {form->length, false}};
}

// Checks one input against the reference and the codec's own promises.
void check_input(Codec c, std::span<const std::uint8_t> in) {
    // Expects a non-empty input: the lenient decoder returns nullopt for an empty one, which would
    // fail the assertion on loose.
    const auto ours = strict(c, in);
    const Reference ref = reference_decode(c, in);
    ASSERT_EQ(ours, ref.strict) << name(c) << " " << hex_bytes(in);
    const ErrorLength error = error_len(c, in);
    ASSERT_EQ(error, ref.error) << name(c) << " " << hex_bytes(in);
    const auto loose = lenient(c, in);
    ASSERT_TRUE(loose) << hex_bytes(in);
    // At least one byte and no more than the input must be consumed, so a caller looping over a
    // buffer advances and stays inside it.
    ASSERT_GE(loose->length, 1u) << hex_bytes(in);
    ASSERT_LE(loose->length, in.size()) << hex_bytes(in);
    if (ours) {
        ASSERT_EQ(*loose, *ours) << hex_bytes(in);
        // Uniqueness: the value's own encoding is exactly the bytes it was read from.
        const Bytes again = encode(c, ours->value);
        ASSERT_EQ(again, Bytes(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(ours->length)))
            << name(c) << " " << hex_bytes(in);
    } else {
        ASSERT_EQ(loose->value, kReplacementCharacter) << hex_bytes(in);
        // A truncated sequence swallows the rest of the input; other errors skip just the prefix
        // that error_len reports.
        ASSERT_EQ(loose->length, error.input_ended ? in.size() : error.length) << hex_bytes(in);
    }
}

// ---- The documented edge cases ----

TEST(KivoCodec, EncodesTheDocumentedSequences) {
    struct Case {
        Codec codec;
        u128 value;
        Bytes bytes;
    };
    // For 0x110000 the count byte 0x84 announces four groups, 4, 16, 0 and 0, and 4 * 2^18 + 16 *
    // 2^12 gives the value back. 0xD800 shows that surrogates are encoded like other values.
    const Case cases[] = {
        {Codec::Kivo, 0x80000000, {0xFE, 0x82, 0x80, 0x80, 0x80, 0x80, 0x80}},
        {Codec::Kivo, kOne << 36, {0xFF, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
        {Codec::Kivo, kMax, repeated({0xFF, 0xBF}, 0xBF, 21)},
        {Codec::Utf8e128, 0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {Codec::Utf8e128, 0x110000, {0xFF, 0x84, 0x84, 0x90, 0x80, 0x80}},
        {Codec::Utf8e128, kMax, repeated({0xFF, 0x96, 0x83}, 0xBF, 21)},
        {Codec::Utf8e128, 0xD800, {0xED, 0xA0, 0x80}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encode(c.codec, c.value), c.bytes) << name(c.codec) << " " << hex128(c.value);
        EXPECT_EQ(strict(c.codec, c.bytes), (Decoded{c.value, c.bytes.size()}))
            << name(c.codec) << " " << hex_bytes(c.bytes);
    }
    EXPECT_EQ(encode_kivo(kMax).size(), kMaxKivoLength);
    EXPECT_EQ(encode_utf_8e_128(kMax).size(), kMaxUtf8e128Length);
}

TEST(KivoCodec, LenientDecodingOfTheDocumentedErrors) {
    struct Case {
        Bytes bytes;
        std::size_t length;
    };
    const Case cases[] = {
        {{0xC0, 0x80}, 1},       {{0xE0, 0x9F, 0xBF}, 1},       {{0xE0, 0xA0}, 2},
        {{0xFF, 0x80, 0x80}, 1}, {{0xFF, 0x84, 0x83, 0x80}, 2},
    };
    for (const Codec codec : kCodecs) {
        for (const Case& c : cases) {
            EXPECT_EQ(lenient(codec, c.bytes), (Decoded{kReplacementCharacter, c.length}))
                << name(codec) << " " << hex_bytes(c.bytes);
        }
        EXPECT_EQ(lenient(codec, {}), std::nullopt) << name(codec);
        EXPECT_EQ(error_len(codec, Bytes{0xE0, 0xA0}), (ErrorLength{2, true})) << name(codec);
    }
    // The same four bytes separate the codecs: Kivo's 4-byte form uses all 21 bits, while the
    // Utf8e128 one ends at 0x10FFFF.
    const Bytes beyond_unicode = {0xF4, 0x90, 0x80, 0x80};
    EXPECT_EQ(decode_kivo_buf(beyond_unicode), (Decoded{0x110000, 4}));
    EXPECT_EQ(decode_utf_8e_128_buf(beyond_unicode), std::nullopt);
    EXPECT_EQ(decode_utf_8e_128(beyond_unicode), (Decoded{kReplacementCharacter, 1}));
}

TEST(KivoCodec, DecodingStopsAtTheSequenceEnd) {
    for (const Codec codec : kCodecs) {
        Bytes bytes = encode(codec, 0x12345678);
        const std::size_t length = bytes.size();
        // The tail starts with 0xFF 0x80, malformed in both codecs, so reading past the sequence
        // end would show up as a failure or a different length.
        bytes.insert(bytes.end(), {0xFF, 0x80, 0x00});
        EXPECT_EQ(strict(codec, bytes), (Decoded{0x12345678, length})) << name(codec);
    }
}

// ---- Round trips ----

std::vector<u128> boundary_values() {
    std::vector<u128> values = {0,        0x7F,      0x80,      0x7FF,      0x800,
                                0xFFFF,   0x10000,   0x10FFFF,  0x110000,   0x1FFFFF,
                                0x200000, 0x3FFFFFF, 0x4000000, 0x7FFFFFFF, 0x80000000,
                                0xD800,   0xDFFF,    0xFFFD,    kMax};
    // Values on both sides of each power of two cover the form limits, which mostly fall there.
    // Duplicates of the list above are harmless.
    for (int bit = 0; bit < 128; ++bit) {
        values.push_back((kOne << bit) - 1);
        values.push_back(kOne << bit);
        values.push_back((kOne << bit) + 1);
    }
    return values;
}

void check_round_trip(Codec c, u128 v) {
    const Bytes bytes = encode(c, v);
    ASSERT_EQ(bytes.size(), table_length(c, v)) << name(c) << " " << hex128(v);
    ASSERT_EQ(strict(c, bytes), (Decoded{v, bytes.size()})) << name(c) << " " << hex128(v);
    // 24 bytes is the longest sequence of either codec. The span passed on is cut to the exact
    // length, so an encoder that demands spare room fails.
    std::array<std::uint8_t, 24> exact{};
    ASSERT_EQ(encode_buf(c, std::span(exact).first(bytes.size()), v), bytes.size());
    ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), exact.begin())) << hex128(v);
}

TEST(KivoCodec, RoundTripsFormBoundariesAndPowersOfTwo) {
    for (const Codec c : kCodecs) {
        for (const u128 v : boundary_values()) check_round_trip(c, v);
    }
}

TEST(KivoCodec, RoundTripsRandomValuesOfEveryBitLength) {
    std::mt19937_64 rng(1234);
    for (const Codec c : kCodecs) {
        for (int bits = 1; bits <= 128; ++bits) {
            for (int i = 0; i < 300; ++i) {
                u128 v = (u128{rng()} << 64) | rng();
                if (bits < 128) v &= (kOne << bits) - 1;
                // Setting the top bit after masking makes the length exactly bits; with bits = 8
                // the values run from 0x80 to 0xFF.
                v |= kOne << (bits - 1);
                check_round_trip(c, v);
            }
        }
    }
}

// ---- Every short input, and random longer ones, against the reference ----

void check_all_inputs_up_to_three_bytes(Codec c) {
    std::array<std::uint8_t, 3> in{};
    for (int a = 0; a < 256; ++a) {
        in[0] = static_cast<std::uint8_t>(a);
        check_input(c, std::span(in).first(1));
        for (int b = 0; b < 256; ++b) {
            in[1] = static_cast<std::uint8_t>(b);
            check_input(c, std::span(in).first(2));
            for (int d = 0; d < 256; ++d) {
                in[2] = static_cast<std::uint8_t>(d);
                check_input(c, in);
                // A fatal assertion only leaves check_input, so without this test the loops would
                // go on through some 16.8 million inputs after a failure.
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(KivoCodec, EveryInputUpToThreeBytesMatchesTheReference) {
    check_all_inputs_up_to_three_bytes(Codec::Kivo);
}

TEST(Utf8e128Codec, EveryInputUpToThreeBytesMatchesTheReference) {
    check_all_inputs_up_to_three_bytes(Codec::Utf8e128);
}

// Valid sequences of random values, then changed in one place: a random or boundary byte, cut
// short, or with bytes after them; and runs of bytes drawn from the interesting ones.
void check_random_longer_inputs(Codec c) {
    // Fixed seeds, different for each codec, keep the generator's sequence the same from run to
    // run.
    std::mt19937_64 rng(c == Codec::Kivo ? 77 : 78);
    const std::uint8_t interesting[] = {0x00, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x84, 0x88, 0x8F,
                                        0x90, 0x96, 0x97, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xE0,
                                        0xED, 0xF0, 0xF4, 0xF5, 0xF8, 0xFC, 0xFE, 0xFF};
    auto pick = [&] { return interesting[rng() % std::size(interesting)]; };
    for (int i = 0; i < 200000; ++i) {
        Bytes in;
        // One round in four builds raw byte runs of 1 to 25 bytes, one more than the longest
        // sequence; the other three start from a real encoding.
        if (i % 4 == 3) {
            const std::size_t n = 1 + rng() % 25;
            for (std::size_t j = 0; j < n; ++j)
                in.push_back(rng() % 3 ? pick() : 0x80 | rng() % 64);
        } else {
            // Unlike in the round trips, the top bit isn't forced, so bits is only an upper limit
            // on the value's length.
            const int bits = static_cast<int>(rng() % 129);
            u128 v = (u128{rng()} << 64) | rng();
            v = bits == 0 ? 0 : (bits < 128 ? v & ((kOne << bits) - 1) : v);
            in = encode(c, v);
            switch (rng() % 5) {
                case 0:
                    break;
                case 1:
                    in[rng() % in.size()] = static_cast<std::uint8_t>(rng());
                    break;
                case 2:
                    in[rng() % in.size()] = pick();
                    break;
                case 3:
                    // Keeps between one byte and the whole sequence, never zero, as check_input
                    // needs.
                    in.resize(rng() % in.size() + 1);
                    break;
                case 4:
                    for (int j = 0; j < 3; ++j) in.push_back(pick());
                    break;
            }
        }
        check_input(c, in);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(KivoCodec, RandomLongerInputsMatchTheReference) { check_random_longer_inputs(Codec::Kivo); }

TEST(Utf8e128Codec, RandomLongerInputsMatchTheReference) {
    check_random_longer_inputs(Codec::Utf8e128);
}

// ---- Short buffers are faults ----

// What the program's entry does with a fault: the message on standard error, exit code 101.
[[noreturn]] void run_like_main(const std::function<void()>& body) {
    try {
        body();
    } catch (const vrn::Fault& fault) {
        std::fprintf(stderr, "fatal: internal fault on the main thread: %s\n", fault.what());
        // _Exit ends the child process at once, without running destructors or exit handlers.
        std::_Exit(101);
    }
    // Reached when body throws nothing. The code 0 then fails the expected 101, so a missing fault
    // is caught.
    std::_Exit(0);
}

u128 smallest_of_length(Codec c, std::size_t length) {
    // Tries 0 and then powers of two, so 6 bytes of Utf8e128 yield 0x200000. The length must be
    // within the codec's maximum; beyond it v would shift out to 0 and the loop would never end.
    u128 v = 0;
    while (table_length(c, v) < length) v = v == 0 ? 1 : v << 1;
    return v;
}

TEST(KivoCodecDeathTest, ShortBufferFaultsNameTheSequence) {
    for (std::size_t length = 1; length <= kMaxKivoLength; ++length) {
        const u128 v = smallest_of_length(Codec::Kivo, length);
        // From 8 bytes on the sequence starts with 0xFF, and the fault's wording changes with it.
        const std::string message =
            length <= 7 ? "for " + std::to_string(length) + "-byte Kivo encoding"
                        : "for " + std::to_string(length) + "-byte extended Kivo encoding";
        // The statement runs in a child process, whose standard error is matched against the
        // message as a regular expression. For length 1 the buffer passed is empty.
        EXPECT_EXIT(run_like_main([&] {
                        std::array<std::uint8_t, 24> buf{};
                        (void)encode_kivo_buf(std::span(buf).first(length - 1), v);
                    }),
                    ::testing::ExitedWithCode(101), "Buffer too small " + message)
            << length;
    }
}

TEST(Utf8e128CodecDeathTest, ShortBufferFaultsNameTheSequence) {
    for (std::size_t length = 1; length <= kMaxUtf8e128Length; ++length) {
        // Asking for 5 would return a value that takes 6 bytes.
        if (length == 5) continue;  // no sequence has 5 bytes
        const u128 v = smallest_of_length(Codec::Utf8e128, length);
        // A UTF-8 length for bytes never written would hand out uninitialised memory, so the
        // short buffer is a fault for those values as well.
        const std::string message =
            length <= 4 ? "Buffer too small for " + std::to_string(length) + "-byte UTF-8 encoding"
                        : "Buffer too small for extended encoding";
        EXPECT_EXIT(run_like_main([&] {
                        std::array<std::uint8_t, 24> buf{};
                        (void)encode_utf_8e_128_buf(std::span(buf).first(length - 1), v);
                    }),
                    ::testing::ExitedWithCode(101), message)
            << length;
    }
}

}  // namespace
