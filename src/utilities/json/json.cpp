#include "utilities/json/json.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "utilities/strings/strings.h"

namespace vrn_utilities::json {

namespace {

constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kUnexpectedEndOfHex = "unexpected end of hex escape";

// Bytes that end the plain run of a string: quotation mark, backslash, controls.
constexpr std::array<bool, 256> kStringStop = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}();

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The high bit of each byte of `w` that is a quotation mark, a backslash or a control byte.
// Any true byte sets its own bit; a false one can be flagged only above a true one (borrows
// run upward), so the lowest flag is always exact, which is all the scan needs.
constexpr std::uint64_t string_stops(std::uint64_t w) {
    const std::uint64_t quote = w ^ (kOnes * '"');
    const std::uint64_t backslash = w ^ (kOnes * '\\');
    const std::uint64_t zero_or_control = (w - kOnes * 0x20) & ~w;
    const std::uint64_t is_quote = (quote - kOnes) & ~quote;
    const std::uint64_t is_backslash = (backslash - kOnes) & ~backslash;
    return (zero_or_control | is_quote | is_backslash) & kHighBits;
}

// The end of the plain run that starts at `p`, eight bytes a step, then one at a time.
[[gnu::noinline]] std::size_t scan_plain_tail(const char* d, std::size_t p, std::size_t n,
                                              std::uint64_t& high) {
    while (n - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, d + p, 8);
        if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
        const std::uint64_t stops = string_stops(w);
        if (stops != 0) {
            const int k = std::countr_zero(stops) / 8;
            high |= k == 0 ? 0 : w & (kHighBits >> (64 - 8 * k));
            return p + static_cast<std::size_t>(k);
        }
        high |= w & kHighBits;
        p += 8;
    }
    while (p < n && !kStringStop[static_cast<unsigned char>(d[p])]) {
        high |= static_cast<unsigned char>(d[p]) & 0x80u;
        ++p;
    }
    return p;
}

// The end of the plain run that starts at `p`: the first quotation mark, backslash or control
// byte, or `n`. Sixteen bytes a step where the machine has them (the rest, near the end of the
// input, in scan_plain_tail); `high` gets a set bit when a byte of the run is not ASCII (so a
// run known to be ASCII needs no UTF-8 check). Inlined into its few callers: strings are most
// of a document, and a call costs as much as a short key.
[[gnu::always_inline]] inline std::size_t scan_plain_run(const char* d, std::size_t p,
                                                         std::size_t n, std::uint64_t& high) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i last_control = _mm_set1_epi8(0x1f);
    while (n - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
        const __m128i is_control = _mm_cmpeq_epi8(_mm_max_epu8(v, last_control), last_control);
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), is_control);
        const auto stop_mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        const auto high_mask = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (stop_mask != 0) {
            const int k = std::countr_zero(stop_mask);
            // Only the bytes before the stop belong to the run.
            high |= high_mask & ((1u << k) - 1);
            return p + static_cast<std::size_t>(k);
        }
        high |= high_mask;
        p += 16;
    }
#endif
    return scan_plain_tail(d, p, n, high);
}

template <typename T>
T load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// How many of the eight bytes of w (the first in the low byte) are ASCII digits before the
// first that is not. A byte is a digit when its high nibble is 3 and adding 6 keeps it so; the
// carry of that addition can only leave a byte that is not a digit, and only upward, so the
// bytes below the first non-digit are judged exactly.
constexpr int leading_digits(std::uint64_t w) {
    constexpr std::uint64_t kHighNibbles = 0xf0f0f0f0f0f0f0f0ull;
    const std::uint64_t nibbles = (w & kHighNibbles) | (((w + kOnes * 6) & kHighNibbles) >> 4);
    const std::uint64_t off = nibbles ^ (kOnes * 0x33);
    return off == 0 ? 8 : std::countr_zero(off) / 8;
}

constexpr std::array<std::uint64_t, 9> kPowersOfTen = {1,      10,      100,      1000,     10000,
                                                       100000, 1000000, 10000000, 100000000};

// The value of the first k (1 to 8) bytes of w, which are ASCII digits, the first in the low
// byte: the digits are moved to the top so the missing ones count as leading zeros, then
// combined in pairs, fours and the eight.
constexpr std::uint64_t digits_value(std::uint64_t w, int k) {
    std::uint64_t v = (w - kOnes * '0') << (8 * (8 - k));
    v = (v * 10 + (v >> 8)) & 0x00ff00ff00ff00ffull;
    v = (v * 100 + (v >> 16)) & 0x0000ffff0000ffffull;
    return (v * 10000 + (v >> 32)) & 0xffffffffull;
}

constexpr bool is_ws(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// A number as the reader classifies it.
struct Number {
    enum class Kind : std::uint8_t { U64, I64, F64 } kind;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
};

// The shortest text that reads back as `v`, in positional notation, with ".0" added when it
// has no decimal point (how floating-point values are shown in messages).
std::string float_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string out;
    if (!sci.empty() && sci[0] == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    const auto e_at = sci.find('e');
    std::string digits;
    for (const char c : sci.substr(0, e_at))
        if (c != '.') digits += c;
    int exp = 0;
    std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exp);
    // value = 0.d1d2d3... * 10^(exp+1)
    const int point = exp + 1;  // digits before the decimal point
    const int nd = static_cast<int>(digits.size());
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= nd) {
        out += digits;
        out.append(static_cast<std::size_t>(point - nd), '0');
        out += ".0";
    } else {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

std::string number_text(const Number& n) {
    switch (n.kind) {
        case Number::Kind::U64:
            return fmt::format("integer `{}`", n.u);
        case Number::Kind::I64:
            return fmt::format("integer `{}`", n.i);
        case Number::Kind::F64:
            return fmt::format("floating point `{}`", float_text(n.f));
    }
    return {};
}

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The reader's private steps. Positions follow one rule: an error "here" is reported at the
// current offset (bytes consumed so far, the offending one included); an error "at the peeked
// byte" counts that byte as well.
struct ReaderAccess {
    using Status = vrn::Status;

    static vrn::Error at(const Reader& r, std::size_t offset, std::string_view desc) {
        const Position p = r.position_of(offset);
        return vrn::Error(fmt::format("{} at line {} column {}", desc, p.line, p.column),
                          vrn::ErrorKind::InvalidData);
    }
    static std::unexpected<vrn::Error> here(const Reader& r, std::string_view desc) {
        return std::unexpected(at(r, r.pos_, desc));
    }
    static std::unexpected<vrn::Error> peeked(const Reader& r, std::string_view desc) {
        return std::unexpected(at(r, std::min(r.in_.size(), r.pos_ + 1), desc));
    }

    // Skips white space; the next byte, or -1 at the end.
    static int peek_ws(Reader& r) {
        const std::size_t n = r.in_.size();
        const char* d = r.in_.data();
        std::size_t p = r.pos_;
        // Compact text has no white space at all: one compare settles most calls.
        if (p < n) {
            const auto c = static_cast<unsigned char>(d[p]);
            if (c > ' ') return c;
        }
        while (p < n && is_ws(static_cast<unsigned char>(d[p]))) ++p;
        r.pos_ = p;
        return p < n ? static_cast<unsigned char>(d[p]) : -1;
    }
    static int peek(const Reader& r) {
        return r.pos_ < r.in_.size() ? static_cast<unsigned char>(r.in_[r.pos_]) : -1;
    }

    static Status parse_ident(Reader& r, std::string_view rest) {
        for (const char expected : rest) {
            if (r.pos_ >= r.in_.size()) return here(r, kEofValue);
            const char c = r.in_[r.pos_++];
            if (c != expected) return here(r, kExpectedIdent);
        }
        return {};
    }

    static vrn::Result<std::uint32_t> decode_hex4(Reader& r) {
        if (r.in_.size() - r.pos_ < 4) {
            r.pos_ = r.in_.size();
            return here(r, kEofString);
        }
        std::uint32_t v = 0;
        bool ok = true;
        for (int k = 0; k < 4; ++k) {
            const int h =
                hex_value(static_cast<unsigned char>(r.in_[r.pos_ + static_cast<std::size_t>(k)]));
            if (h < 0) ok = false;
            v = (v << 4) | static_cast<std::uint32_t>(h < 0 ? 0 : h);
        }
        r.pos_ += 4;
        if (!ok) return here(r, kInvalidEscape);
        return v;
    }

    // After "\u": one character, or a surrogate pair.
    static Status parse_unicode_escape(Reader& r, std::string& out) {
        auto n = decode_hex4(r);
        if (!n) return std::unexpected(std::move(n).error());
        if (*n >= 0xDC00 && *n <= 0xDFFF) return here(r, kLoneSurrogate);
        if (*n < 0xD800 || *n > 0xDBFF) {
            strings::append_utf8(out, *n);
            return {};
        }
        for (const char want : {'\\', 'u'}) {
            if (r.pos_ >= r.in_.size()) return here(r, kEofString);
            if (r.in_[r.pos_++] != want) return here(r, kUnexpectedEndOfHex);
        }
        auto n2 = decode_hex4(r);
        if (!n2) return std::unexpected(std::move(n2).error());
        if (*n2 < 0xDC00 || *n2 > 0xDFFF) return here(r, kLoneSurrogate);
        strings::append_utf8(out, (((*n - 0xD800) << 10) | (*n2 - 0xDC00)) + 0x10000);
        return {};
    }

    // After a backslash.
    static Status parse_escape(Reader& r, std::string& out) {
        if (r.pos_ >= r.in_.size()) return here(r, kEofString);
        switch (r.in_[r.pos_++]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                return parse_unicode_escape(r, out);
            default:
                return here(r, kInvalidEscape);
        }
        return {};
    }

    // After the opening quote, the common string: no escape, and ASCII or needing no UTF-8
    // check. Consumes it with its closing quote and gives its view; any other string is left
    // as it is, for parse_str's full reading (its errors included).
    static bool take_plain_str(Reader& r, std::string_view& out) {
        std::uint64_t high = 0;
        const std::size_t end = scan_plain_run(r.in_.data(), r.pos_, r.in_.size(), high);
        if (end >= r.in_.size() || r.in_[end] != '"') return false;
        if (r.utf8_ == Utf8::Validate && high != 0) return false;
        out = std::string_view(r.in_.data() + r.pos_, end - r.pos_);
        r.pos_ = end + 1;
        return true;
    }

    // After the opening quote: the decoded string (a view into the input when it holds no
    // escape, else into `scratch`).
    static vrn::Result<std::string_view> parse_str(Reader& r, std::string& scratch) {
        std::string_view plain;
        if (take_plain_str(r, plain)) return plain;
        std::size_t start = r.pos_;
        bool copied = false;
        // The high bits of the input bytes taken as they are: when none is set, the string is
        // ASCII plus what escapes decode to, which is always well-formed UTF-8.
        std::uint64_t high = 0;
        for (;;) {
            r.pos_ = scan_plain_run(r.in_.data(), r.pos_, r.in_.size(), high);
            if (r.pos_ >= r.in_.size()) return here(r, kEofString);
            const char c = r.in_[r.pos_];
            if (c == '"') {
                std::string_view s;
                if (!copied) {
                    s = r.in_.substr(start, r.pos_ - start);
                } else {
                    scratch.append(r.in_.data() + start, r.pos_ - start);
                    s = scratch;
                }
                ++r.pos_;
                if (r.utf8_ == Utf8::Validate && high != 0 && !strings::is_valid_utf8(s))
                    return here(r, kInvalidCodePoint);
                return s;
            }
            if (c == '\\') {
                if (!copied) {
                    scratch.clear();
                    copied = true;
                }
                scratch.append(r.in_.data() + start, r.pos_ - start);
                ++r.pos_;
                Status st = parse_escape(r, scratch);
                if (!st) return std::unexpected(std::move(st).error());
                start = r.pos_;
                continue;
            }
            ++r.pos_;
            return here(r, kControlCharacter);
        }
    }

    // After the opening quote of a string that is skipped: well-formed, contents unchecked.
    static Status ignore_str(Reader& r) {
        std::uint64_t high = 0;
        for (;;) {
            r.pos_ = scan_plain_run(r.in_.data(), r.pos_, r.in_.size(), high);
            if (r.pos_ >= r.in_.size()) return here(r, kEofString);
            const char c = r.in_[r.pos_];
            if (c == '"') {
                ++r.pos_;
                return {};
            }
            if (c != '\\') return here(r, kControlCharacter);
            ++r.pos_;
            if (r.pos_ >= r.in_.size()) return here(r, kEofString);
            switch (r.in_[r.pos_++]) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    break;
                case 'u': {
                    auto h = decode_hex4(r);
                    if (!h) return std::unexpected(std::move(h).error());
                    break;
                }
                default:
                    return here(r, kInvalidEscape);
            }
        }
    }

    static bool is_digit(int c) { return c >= '0' && c <= '9'; }

    // The rest of a number whose integer part did not fit 64 bits, or that has a fraction or
    // an exponent; `start` is its first byte (the minus sign included).
    static vrn::Result<Number> parse_float_rest(Reader& r, std::size_t start, bool positive) {
        // Integer digits (those not yet consumed).
        while (is_digit(peek(r))) ++r.pos_;
        if (peek(r) == '.') {
            ++r.pos_;
            bool any = false;
            while (is_digit(peek(r))) {
                ++r.pos_;
                any = true;
            }
            if (!any) return peek(r) < 0 ? peeked(r, kEofValue) : peeked(r, kInvalidNumber);
        }
        if (peek(r) == 'e' || peek(r) == 'E') {
            const bool zero_mantissa =
                r.in_.substr(start, r.pos_ - start).find_first_of("123456789") == r.in_.npos;
            ++r.pos_;
            bool positive_exp = true;
            if (peek(r) == '+' || peek(r) == '-') positive_exp = r.in_[r.pos_++] == '+';
            if (r.pos_ >= r.in_.size()) return here(r, kEofValue);
            const int first_digit = static_cast<unsigned char>(r.in_[r.pos_++]);
            if (!is_digit(first_digit)) return here(r, kInvalidNumber);
            // An exponent that does not fit 32 bits makes a non-zero value out of range at the
            // digit where it stops fitting; a zero or vanishing value reads as zero.
            constexpr std::int32_t kMaxExp = std::numeric_limits<std::int32_t>::max();
            std::int32_t exp = first_digit - '0';
            bool exp_fits = true;
            while (is_digit(peek(r))) {
                const int digit = r.in_[r.pos_++] - '0';
                if (!exp_fits) continue;
                if (exp > kMaxExp / 10 || (exp == kMaxExp / 10 && digit > kMaxExp % 10)) {
                    if (positive_exp && !zero_mantissa) return here(r, kNumberOutOfRange);
                    exp_fits = false;
                    continue;
                }
                exp = exp * 10 + digit;
            }
        }
        const std::string_view text = r.in_.substr(start, r.pos_ - start);
        double v = 0;
        const char* first = text.data() + (positive ? 0 : 1);
        const auto res = std::from_chars(first, text.data() + text.size(), v);
        if (res.ec == std::errc::result_out_of_range) {
            if (magnitude_is_large(std::string_view(
                    first, static_cast<std::size_t>(text.data() + text.size() - first))))
                return here(r, kNumberOutOfRange);
            v = 0;
        } else if (res.ec != std::errc() || std::isinf(v)) {
            return here(r, kNumberOutOfRange);
        }
        Number num{Number::Kind::F64};
        num.f = positive ? v : -v;
        return num;
    }

    // For a decimal text that did not fit a double: whether it was too large (rather than too
    // small).
    static bool magnitude_is_large(std::string_view t) {
        std::size_t k = 0;
        long long int_digits = 0;
        bool int_nonzero = false;
        while (k < t.size() && is_digit(static_cast<unsigned char>(t[k]))) {
            if (t[k] != '0' || int_nonzero) {
                int_nonzero = true;
                ++int_digits;
            }
            ++k;
        }
        long long frac_zeros = 0;
        if (k < t.size() && t[k] == '.') {
            ++k;
            while (k < t.size() && t[k] == '0') {
                ++frac_zeros;
                ++k;
            }
            while (k < t.size() && is_digit(static_cast<unsigned char>(t[k]))) ++k;
        }
        long long exp = 0;
        if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
            ++k;
            bool neg = false;
            if (k < t.size() && (t[k] == '+' || t[k] == '-')) neg = t[k++] == '-';
            while (k < t.size()) {
                if (exp < 1'000'000'000LL) exp = exp * 10 + (t[k] - '0');
                ++k;
            }
            if (neg) exp = -exp;
        }
        const long long magnitude = int_nonzero ? int_digits - 1 + exp : exp - frac_zeros - 1;
        return magnitude > 0;
    }

    // At the first digit (after a minus sign when `positive` is false).
    static vrn::Result<Number> parse_integer(Reader& r, bool positive) {
        const std::size_t start = positive ? r.pos_ : r.pos_ - 1;
        if (r.pos_ >= r.in_.size()) return here(r, kEofValue);
        const auto first = static_cast<unsigned char>(r.in_[r.pos_++]);
        std::uint64_t sig = 0;
        if (first == '0') {
            if (is_digit(peek(r))) return peeked(r, kInvalidNumber);
        } else if (first >= '1' && first <= '9') {
            sig = first - '0';
            const char* d = r.in_.data();
            const std::size_t n = r.in_.size();
            while (r.pos_ < n && is_digit(static_cast<unsigned char>(d[r.pos_]))) {
                const auto digit = static_cast<std::uint64_t>(d[r.pos_] - '0');
                constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
                if (sig > kMax / 10 || (sig == kMax / 10 && digit > kMax % 10))
                    return parse_float_rest(r, start, positive);
                sig = sig * 10 + digit;
                ++r.pos_;
            }
        } else {
            return here(r, kInvalidNumber);
        }
        const int next = peek(r);
        if (next == '.' || next == 'e' || next == 'E') return parse_float_rest(r, start, positive);
        Number num{Number::Kind::U64};
        if (positive) {
            num.u = sig;
            return num;
        }
        const auto neg = static_cast<std::int64_t>(0 - sig);
        if (neg >= 0) {  // -0, or below i64's minimum
            num.kind = Number::Kind::F64;
            num.f = -static_cast<double>(sig);
            return num;
        }
        num.kind = Number::Kind::I64;
        num.i = neg;
        return num;
    }

    // The most common case of plain_unsigned, small enough to inline: fewer than eight digits
    // with eight bytes to look at, so the byte after the digits is known not to be a digit.
    static std::optional<std::uint64_t> short_unsigned(Reader& r, std::uint64_t max) {
        const char* d = r.in_.data() + r.pos_;
        if (r.in_.size() - r.pos_ < 8) return std::nullopt;
        std::uint64_t w = load<std::uint64_t>(d);
        if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
        const int k = leading_digits(w);
        if (k == 0 || k == 8) return std::nullopt;
        const char next = d[k];
        if (next == '.' || next == 'e' || next == 'E' || (k > 1 && d[0] == '0'))
            return std::nullopt;
        const std::uint64_t v = digits_value(w, k);
        if (v > max) return std::nullopt;
        r.pos_ += static_cast<std::size_t>(k);
        return v;
    }

    // The common case of reading an unsigned integer, without the checks a digit at a time:
    // at most 19 digits (so no overflow), no leading zero, neither a fraction nor an exponent,
    // and at most `max`. Consumes it and returns its value; anything else (an error included)
    // is left to parse_number.
    static std::optional<std::uint64_t> plain_unsigned(Reader& r, std::uint64_t max) {
        const char* d = r.in_.data();
        const std::size_t n = r.in_.size();
        const std::size_t start = r.pos_;
        std::size_t p = start;
        std::uint64_t v = 0;
        // Eight digits a step while eight bytes remain, then one at a time.
        while (n - p >= 8 && p - start <= 11) {
            std::uint64_t w = load<std::uint64_t>(d + p);
            if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
            const int k = leading_digits(w);
            if (k == 0) break;
            v = v * kPowersOfTen[k] + digits_value(w, k);
            p += static_cast<std::size_t>(k);
            if (k < 8) break;
        }
        const std::size_t limit = std::min(n, start + 19);
        while (p < limit) {
            const auto digit = static_cast<unsigned>(static_cast<unsigned char>(d[p]) - '0');
            if (digit > 9) break;
            v = v * 10 + digit;
            ++p;
        }
        if (p == start || p - start > 19 || (d[start] == '0' && p > start + 1) || v > max)
            return std::nullopt;
        if (p < n) {
            const char next = d[p];
            if ((next >= '0' && next <= '9') || next == '.' || next == 'e' || next == 'E')
                return std::nullopt;
        }
        r.pos_ = p;
        return v;
    }

    // At the first byte of a number ('-' or a digit).
    static vrn::Result<Number> parse_number(Reader& r) {
        if (r.in_[r.pos_] == '-') {
            ++r.pos_;
            return parse_integer(r, false);
        }
        return parse_integer(r, true);
    }

    // The value at the current position is of the wrong type: consume it when it is a scalar
    // and describe it.
    static vrn::Error invalid_type(Reader& r, std::string_view expected) {
        std::string found;
        switch (peek(r)) {
            case 'n': {
                ++r.pos_;
                if (Status st = parse_ident(r, "ull"); !st) return std::move(st).error();
                found = "null";
                break;
            }
            case 't': {
                ++r.pos_;
                if (Status st = parse_ident(r, "rue"); !st) return std::move(st).error();
                found = "boolean `true`";
                break;
            }
            case 'f': {
                ++r.pos_;
                if (Status st = parse_ident(r, "alse"); !st) return std::move(st).error();
                found = "boolean `false`";
                break;
            }
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9': {
                auto n = parse_number(r);
                if (!n) return std::move(n).error();
                found = number_text(*n);
                break;
            }
            case '"': {
                ++r.pos_;
                auto s = parse_str(r, r.scratch_);
                if (!s) return std::move(s).error();
                found = "string " + strings::quoted_text(*s);
                break;
            }
            case '[':
                found = "sequence";
                break;
            case '{':
                found = "map";
                break;
            default:
                return peeked(r, kExpectedValue).error();
        }
        return at(r, r.pos_, fmt::format("invalid type: {}, expected {}", found, expected));
    }

    // Whether n bytes at a and b are equal, by whole words (overlapping at the end): keys are
    // short, and a call to memcmp costs more than the few bytes.
    static bool same_bytes(const char* a, const char* b, std::size_t n) {
        if (n >= 8) {
            std::size_t i = 0;
            for (; i + 8 < n; i += 8) {
                if (load<std::uint64_t>(a + i) != load<std::uint64_t>(b + i)) return false;
            }
            return load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
        }
        if (n >= 4) {
            return load<std::uint32_t>(a) == load<std::uint32_t>(b) &&
                   load<std::uint32_t>(a + n - 4) == load<std::uint32_t>(b + n - 4);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }

    // The length is compared first, which settles most fields.
    static bool same_key(std::string_view a, std::string_view b) {
        return a.size() == b.size() && same_bytes(a.data(), b.data(), a.size());
    }

    // The index of the first field named `key`, else fields.size().
    static std::size_t field_index(std::span<const Field> fields, std::string_view key) {
        const std::size_t count = fields.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view k = fields[i].key;
            if (same_key(k, key)) return i;
        }
        return count;
    }

    static Status parse_colon(Reader& r) {
        const int c = peek_ws(r);
        if (c == ':') {
            ++r.pos_;
            return {};
        }
        return c < 0 ? peeked(r, kEofObject) : peeked(r, kExpectedColon);
    }

    // The common case of next_key, written out: the comma (unless first) and a plain key
    // straight after, with no white space. Returns false, having consumed nothing, for
    // anything else.
    static bool take_next_key(Reader& r, bool& first, std::string_view& key) {
        const std::size_t saved = r.pos_;
        if (!first && !take_byte(r, ',')) return false;
        if (!take_byte(r, '"') || !take_plain_str(r, key)) {
            r.pos_ = saved;
            return false;
        }
        first = false;
        return true;
    }

    // Consumes the next byte when it is `c` (no white space skipped).
    static bool take_byte(Reader& r, char c) {
        if (r.pos_ >= r.in_.size() || r.in_[r.pos_] != c) return false;
        ++r.pos_;
        return true;
    }

    // Object members: advances to the next key. Returns false at the closing brace (not
    // consumed); otherwise the key has been read into `key`.
    static vrn::Result<bool> next_key(Reader& r, bool& first, std::string_view& key) {
        int c = peek_ws(r);
        if (c < 0) return peeked(r, kEofObject);
        if (c == '}') return false;
        if (c == ',' && !first) {
            ++r.pos_;
            c = peek_ws(r);
        } else if (first) {
            first = false;
        } else {
            return peeked(r, kExpectedObjectCommaOrEnd);
        }
        if (c == '"') {
            ++r.pos_;
            auto k = parse_str(r, r.key_scratch_);
            if (!k) return std::unexpected(std::move(k).error());
            key = *k;
            return true;
        }
        if (c == '}') return peeked(r, kTrailingComma);
        if (c < 0) return peeked(r, kEofValue);
        return peeked(r, kKeyMustBeString);
    }

    // The common case of next_element, written out: the comma (unless first) and straight
    // after it a byte that starts no white space and no end. Returns false, having consumed
    // nothing, for anything else.
    static bool take_next_element(Reader& r, bool& first) {
        const std::size_t at = first ? r.pos_ : r.pos_ + 1;
        if (at >= r.in_.size()) return false;
        if (!first && r.in_[r.pos_] != ',') return false;
        const auto c = static_cast<unsigned char>(r.in_[at]);
        if (c <= ' ' || c == ']') return false;
        r.pos_ = at;
        first = false;
        return true;
    }

    // Array elements: true when an element follows (positioned at it), false at the closing
    // bracket (not consumed).
    static vrn::Result<bool> next_element(Reader& r, bool& first) {
        int c = peek_ws(r);
        if (c < 0) return peeked(r, kEofList);
        if (c == ']') return false;
        if (c == ',' && !first) {
            ++r.pos_;
            c = peek_ws(r);
        } else if (first) {
            first = false;
        } else {
            return peeked(r, kExpectedListCommaOrEnd);
        }
        if (c == ']') return peeked(r, kTrailingComma);
        if (c < 0) return peeked(r, kEofValue);
        return true;
    }

    static Status end_map(Reader& r) {
        const int c = peek_ws(r);
        if (c == '}') {
            ++r.pos_;
            return {};
        }
        if (c == ',') return peeked(r, kTrailingComma);
        if (c < 0) return peeked(r, kEofObject);
        return peeked(r, kTrailingCharacters);
    }

    static Status end_seq(Reader& r) {
        const int c = peek_ws(r);
        if (c == ']') {
            ++r.pos_;
            return {};
        }
        if (c == ',') {
            ++r.pos_;
            if (peek_ws(r) == ']') return peeked(r, kTrailingComma);
            return peeked(r, kTrailingCharacters);
        }
        if (c < 0) return peeked(r, kEofList);
        return peeked(r, kTrailingCharacters);
    }

    // A container's reading failed: when the error still waits for its position, move past
    // what the container's end would consume and place it there.
    static Status settle_container_error(Reader& r, vrn::Error e, bool object) {
        if (!is_pending(r, e)) return std::unexpected(std::move(e));
        const int c = peek_ws(r);
        if (object) {
            if (c == '}') ++r.pos_;
        } else if (c == ']') {
            ++r.pos_;
        } else if (c == ',') {
            ++r.pos_;
            peek_ws(r);
        }
        r.pending_custom_ = false;
        return here(r, r.pending_desc_);
    }

    // Whether `e` is the error made by the last custom_error() and not yet placed (a custom
    // error that a caller dropped must not replace a later one).
    static bool is_pending(Reader& r, const vrn::Error& e) {
        if (!r.pending_custom_) return false;
        if (e.own_message() == r.pending_desc_ && e.causes().empty()) return true;
        r.pending_custom_ = false;
        return false;
    }

    static std::unexpected<vrn::Error> pending(Reader& r, std::string desc) {
        return std::unexpected(r.custom_error(std::move(desc)));
    }

    // The readers' paths for all but their common case (defined with the readers).
    [[gnu::noinline]] static vrn::Result<std::uint64_t> read_unsigned_rest(
        Reader& r, std::uint64_t max, std::string_view expected);
    [[gnu::noinline]] static vrn::Result<std::string_view> read_str_rest(Reader& r,
                                                                         std::string_view expected);
};

using RA = ReaderAccess;

Reader::Reader(std::string_view input, Utf8 utf8) : in_(input), utf8_(utf8) {}

Position Reader::position_of(std::size_t offset) const {
    offset = std::min(offset, in_.size());
    Position p;
    std::size_t line_start = 0;
    const char* d = in_.data();
    for (std::size_t k = 0; k < offset;) {
        const void* nl = std::memchr(d + k, '\n', offset - k);
        if (nl == nullptr) break;
        k = static_cast<std::size_t>(static_cast<const char*>(nl) - d) + 1;
        ++p.line;
        line_start = k;
    }
    p.column = offset - line_start;
    return p;
}

vrn::Error Reader::error_here(std::string_view description) const {
    return RA::at(*this, pos_, description);
}

vrn::Error Reader::custom_error(std::string description) {
    pending_custom_ = true;
    pending_desc_ = std::move(description);
    return vrn::Error(pending_desc_, vrn::ErrorKind::InvalidData);
}

vrn::Result<ValueKind> Reader::peek_kind() {
    switch (RA::peek_ws(*this)) {
        case -1:
            return RA::peeked(*this, kEofValue);
        case 'n':
            return ValueKind::Null;
        case 't':
        case 'f':
            return ValueKind::Bool;
        case '"':
            return ValueKind::String;
        case '[':
            return ValueKind::Array;
        case '{':
            return ValueKind::Object;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return ValueKind::Number;
        default:
            return RA::peeked(*this, kExpectedValue);
    }
}

vrn::Status Reader::finish(vrn::Status value_status) {
    if (!value_status) {
        if (!RA::is_pending(*this, value_status.error())) return value_status;
        pending_custom_ = false;
        return RA::here(*this, pending_desc_);
    }
    if (RA::peek_ws(*this) >= 0) return RA::peeked(*this, kTrailingCharacters);
    return {};
}

vrn::Result<std::string_view> Reader::read_str(std::string_view expected) {
    // The common case first: a plain string with no white space before it.
    if (std::string_view plain; RA::take_byte(*this, '"')) {
        if (RA::take_plain_str(*this, plain)) return plain;
        --pos_;
    }
    return RA::read_str_rest(*this, expected);
}

vrn::Result<std::string_view> ReaderAccess::read_str_rest(Reader& r, std::string_view expected) {
    const int c = peek_ws(r);
    if (c < 0) return peeked(r, kEofValue);
    if (c != '"') return std::unexpected(invalid_type(r, expected));
    ++r.pos_;
    return parse_str(r, r.scratch_);
}

vrn::Status Reader::read_string(std::string& out, std::string_view expected) {
    auto s = read_str(expected);
    if (!s) return std::unexpected(std::move(s).error());
    // A fresh string made at its size costs about half of growing `out` by assign.
    if (out.capacity() >= s->size()) {
        out.assign(s->data(), s->size());
    } else {
        out = std::string(*s);
    }
    return {};
}

vrn::Status Reader::read_bool(bool& out, std::string_view expected) {
    const int c = RA::peek_ws(*this);
    if (c < 0) return RA::peeked(*this, kEofValue);
    if (c == 't') {
        ++pos_;
        out = true;
        return RA::parse_ident(*this, "rue");
    }
    if (c == 'f') {
        ++pos_;
        out = false;
        return RA::parse_ident(*this, "alse");
    }
    return std::unexpected(RA::invalid_type(*this, expected));
}

vrn::Result<std::uint64_t> Reader::read_unsigned(std::uint64_t max, std::string_view expected) {
    // The common case first, with no white space before it; everything else (the same case
    // after white space included) in read_unsigned_rest, kept apart so that this stays small.
    if (auto v = RA::short_unsigned(*this, max)) return *v;
    return RA::read_unsigned_rest(*this, max, expected);
}

vrn::Result<std::uint64_t> ReaderAccess::read_unsigned_rest(Reader& r, std::uint64_t max,
                                                            std::string_view expected) {
    const int c = peek_ws(r);
    if (c < 0) return peeked(r, kEofValue);
    if (c != '-' && !is_digit(c)) return std::unexpected(invalid_type(r, expected));
    if (auto v = short_unsigned(r, max)) return *v;
    if (auto v = plain_unsigned(r, max)) return *v;
    auto n = parse_number(r);
    if (!n) return std::unexpected(std::move(n).error());
    switch (n->kind) {
        case Number::Kind::U64:
            if (n->u <= max) return n->u;
            return here(r,
                        fmt::format("invalid value: {}, expected {}", number_text(*n), expected));
        case Number::Kind::I64:
            return here(r,
                        fmt::format("invalid value: {}, expected {}", number_text(*n), expected));
        case Number::Kind::F64:
            return here(r, fmt::format("invalid type: {}, expected {}", number_text(*n), expected));
    }
    return 0;
}

vrn::Result<std::int64_t> Reader::read_i64(std::string_view expected) {
    const int c = RA::peek_ws(*this);
    if (c < 0) return RA::peeked(*this, kEofValue);
    if (c != '-' && !RA::is_digit(c)) return std::unexpected(RA::invalid_type(*this, expected));
    auto n = RA::parse_number(*this);
    if (!n) return std::unexpected(std::move(n).error());
    switch (n->kind) {
        case Number::Kind::U64:
            if (n->u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::int64_t>(n->u);
            return RA::here(
                *this, fmt::format("invalid value: {}, expected {}", number_text(*n), expected));
        case Number::Kind::I64:
            return n->i;
        case Number::Kind::F64:
            return RA::here(
                *this, fmt::format("invalid type: {}, expected {}", number_text(*n), expected));
    }
    return 0;
}

vrn::Status Reader::read_null(std::string_view expected) {
    const int c = RA::peek_ws(*this);
    if (c < 0) return RA::peeked(*this, kEofValue);
    if (c == 'n') {
        ++pos_;
        return RA::parse_ident(*this, "ull");
    }
    return std::unexpected(RA::invalid_type(*this, expected));
}

vrn::Result<bool> Reader::take_null() {
    if (RA::peek_ws(*this) != 'n') return false;
    ++pos_;
    vrn::Status st = RA::parse_ident(*this, "ull");
    if (!st) return std::unexpected(std::move(st).error());
    return true;
}

namespace {

std::string one_of(std::span<const std::string_view> names) {
    if (names.size() == 1) return fmt::format("`{}`", names[0]);
    if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("`{}`", names[i]);
    }
    return out;
}

}  // namespace

vrn::Result<std::size_t> Reader::read_variant(std::span<const std::string_view> names) {
    auto name_index = [&](std::string_view expected) -> vrn::Result<std::size_t> {
        auto s = read_str(expected);
        if (!s) return std::unexpected(std::move(s).error());
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == *s) return i;
        if (names.empty())
            return RA::here(*this, fmt::format("unknown variant `{}`, there are no variants", *s));
        return RA::here(*this, fmt::format("unknown variant `{}`, expected {}", *s, one_of(names)));
    };
    const int c = RA::peek_ws(*this);
    if (c == '"') return name_index("variant identifier");
    if (c < 0) return RA::peeked(*this, kEofValue);
    if (c != '{') return RA::peeked(*this, kExpectedValue);
    ++pos_;
    auto index = name_index("variant identifier");
    if (!index) return index;
    if (vrn::Status st = RA::parse_colon(*this); !st) return std::unexpected(std::move(st).error());
    if (vrn::Status st = read_null("unit"); !st) return std::unexpected(std::move(st).error());
    const int end = RA::peek_ws(*this);
    if (end == '}') {
        ++pos_;
        return index;
    }
    return end < 0 ? RA::here(*this, kEofObject) : RA::here(*this, kExpectedValue);
}

vrn::Status Reader::read_record_impl(const Record& record, FieldFn fn, void* ctx) {
    const std::size_t count = record.fields.size();
    VRN_ASSERT(count <= 64, "record {} has more than 64 fields", record.name);
    const int c = RA::peek_ws(*this);
    if (c < 0) return RA::peeked(*this, kEofValue);
    if (c == '{') {
        ++pos_;
        std::uint64_t seen = 0;
        bool first = true;
        // The field after the last one read: keys mostly come in declared order.
        std::size_t next_field = 0;
        vrn::Status st = [&]() -> vrn::Status {
            for (;;) {
                std::string_view key;
                if (!RA::take_next_key(*this, first, key)) {
                    auto more = RA::next_key(*this, first, key);
                    if (!more) return std::unexpected(std::move(more).error());
                    if (!*more) break;
                }
                const std::size_t index = record.distinct_keys && next_field < count &&
                                                  RA::same_key(record.fields[next_field].key, key)
                                              ? next_field
                                              : RA::field_index(record.fields, key);
                if (index < count && (seen & (std::uint64_t{1} << index)) != 0)
                    return RA::pending(
                        *this, fmt::format("duplicate field `{}`", record.fields[index].key));
                if (!RA::take_byte(*this, ':')) {
                    if (vrn::Status colon = RA::parse_colon(*this); !colon) return colon;
                }
                if (index == count) {
                    if (vrn::Status skip = skip_value(); !skip) return skip;
                    continue;
                }
                seen |= std::uint64_t{1} << index;
                next_field = index + 1;
                if (vrn::Status value = fn(ctx, *this, index); !value) return value;
            }
            if ((seen & record.required) == record.required) return {};
            for (std::size_t i = 0; i < count; ++i) {
                if (record.fields[i].presence == Presence::Required &&
                    (seen & (std::uint64_t{1} << i)) == 0)
                    return RA::pending(*this,
                                       fmt::format("missing field `{}`", record.fields[i].key));
            }
            return {};
        }();
        if (!st) return RA::settle_container_error(*this, std::move(st).error(), true);
        return RA::end_map(*this);
    }
    if (c == '[') {
        ++pos_;
        bool first = true;
        vrn::Status st = [&]() -> vrn::Status {
            for (std::size_t i = 0; i < count; ++i) {
                auto more = RA::next_element(*this, first);
                if (!more) return std::unexpected(std::move(more).error());
                if (!*more) {
                    if (record.fields[i].presence == Presence::Defaulted) continue;
                    return RA::pending(
                        *this, fmt::format("invalid length {}, expected struct {} with {} elements",
                                           i, record.name, count));
                }
                if (vrn::Status value = fn(ctx, *this, i); !value) return value;
            }
            return {};
        }();
        if (!st) return RA::settle_container_error(*this, std::move(st).error(), false);
        return RA::end_seq(*this);
    }
    return std::unexpected(RA::invalid_type(*this, fmt::format("struct {}", record.name)));
}

vrn::Status Reader::read_seq_impl(std::string_view expected, ElemFn fn, void* ctx) {
    const int c = RA::peek_ws(*this);
    if (c < 0) return RA::peeked(*this, kEofValue);
    if (c != '[') return std::unexpected(RA::invalid_type(*this, expected));
    ++pos_;
    bool first = true;
    for (;;) {
        if (!RA::take_next_element(*this, first)) {
            auto more = RA::next_element(*this, first);
            if (!more) return std::unexpected(std::move(more).error());
            if (!*more) break;
        }
        if (vrn::Status st = fn(ctx, *this); !st)
            return RA::settle_container_error(*this, std::move(st).error(), false);
    }
    return RA::end_seq(*this);
}

vrn::Status Reader::read_map_impl(std::string_view expected, MemberFn fn, void* ctx) {
    const int c = RA::peek_ws(*this);
    if (c < 0) return RA::peeked(*this, kEofValue);
    if (c != '{') return std::unexpected(RA::invalid_type(*this, expected));
    ++pos_;
    bool first = true;
    for (;;) {
        std::string_view key;
        if (!RA::take_next_key(*this, first, key)) {
            auto more = RA::next_key(*this, first, key);
            if (!more) return std::unexpected(std::move(more).error());
            if (!*more) break;
        }
        if (!RA::take_byte(*this, ':')) {
            if (vrn::Status colon = RA::parse_colon(*this); !colon) return colon;
        }
        if (vrn::Status st = fn(ctx, key, *this); !st)
            return RA::settle_container_error(*this, std::move(st).error(), true);
    }
    return RA::end_map(*this);
}

vrn::Status Reader::skip_value() {
    // Open containers are kept on an explicit stack ('[' or '{'), never on the call stack.
    skip_stack_.clear();
    for (;;) {
        const int c = RA::peek_ws(*this);
        bool opened = false;
        switch (c) {
            case -1:
                return RA::peeked(*this, kEofValue);
            case 'n':
                ++pos_;
                if (vrn::Status st = RA::parse_ident(*this, "ull"); !st) return st;
                break;
            case 't':
                ++pos_;
                if (vrn::Status st = RA::parse_ident(*this, "rue"); !st) return st;
                break;
            case 'f':
                ++pos_;
                if (vrn::Status st = RA::parse_ident(*this, "alse"); !st) return st;
                break;
            case '"':
                ++pos_;
                if (vrn::Status st = RA::ignore_str(*this); !st) return st;
                break;
            case '[':
            case '{':
                skip_stack_.push_back(static_cast<std::uint8_t>(c));
                ++pos_;
                opened = true;
                break;
            default:
                if (c == '-' || RA::is_digit(c)) {
                    if (vrn::Status st = skip_number(); !st) return st;
                    break;
                }
                return RA::peeked(*this, kExpectedValue);
        }
        // After a value or an opening bracket: close finished containers, then position at the
        // next value (after a comma and, in an object, the next key and colon).
        bool accept_comma = !opened;
        if (skip_stack_.empty()) return {};
        for (;;) {
            const std::uint8_t frame = skip_stack_.back();
            const int d = RA::peek_ws(*this);
            if (d < 0) return RA::peeked(*this, frame == '[' ? kEofList : kEofObject);
            if (d == ',' && accept_comma) {
                ++pos_;
                break;
            }
            const bool closes = (d == ']' && frame == '[') || (d == '}' && frame == '{');
            if (!closes) {
                if (accept_comma)
                    return RA::peeked(
                        *this, frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
                break;
            }
            ++pos_;
            skip_stack_.pop_back();
            if (skip_stack_.empty()) return {};
            accept_comma = true;
        }
        if (skip_stack_.back() == '{') {
            const int k = RA::peek_ws(*this);
            if (k < 0) return RA::peeked(*this, kEofObject);
            if (k != '"') return RA::peeked(*this, kKeyMustBeString);
            ++pos_;
            if (vrn::Status st = RA::ignore_str(*this); !st) return st;
            const int colon = RA::peek_ws(*this);
            if (colon < 0) return RA::peeked(*this, kEofObject);
            if (colon != ':') return RA::peeked(*this, kExpectedColon);
            ++pos_;
        }
    }
}

vrn::Status Reader::skip_number() {
    if (in_[pos_] == '-') ++pos_;
    const int first = pos_ < in_.size() ? static_cast<unsigned char>(in_[pos_++]) : 0;
    if (first == '0') {
        if (RA::is_digit(RA::peek(*this))) return RA::peeked(*this, kInvalidNumber);
    } else if (first >= '1' && first <= '9') {
        while (RA::is_digit(RA::peek(*this))) ++pos_;
    } else {
        return RA::here(*this, kInvalidNumber);
    }
    if (RA::peek(*this) == '.') {
        ++pos_;
        bool any = false;
        while (RA::is_digit(RA::peek(*this))) {
            ++pos_;
            any = true;
        }
        if (!any) return RA::peeked(*this, kInvalidNumber);
    }
    if (RA::peek(*this) == 'e' || RA::peek(*this) == 'E') {
        ++pos_;
        if (RA::peek(*this) == '+' || RA::peek(*this) == '-') ++pos_;
        const int d = pos_ < in_.size() ? static_cast<unsigned char>(in_[pos_++]) : 0;
        if (!RA::is_digit(d)) return RA::here(*this, kInvalidNumber);
        while (RA::is_digit(RA::peek(*this))) ++pos_;
    }
    return {};
}

// ---- writing -------------------------------------------------------------------------------

void write_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + start, i - start);
        start = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(text.data() + start, text.size() - start);
    out += '"';
}

void Writer::newline_indent() {
    out_ += '\n';
    out_.append(2 * levels_.size(), ' ');
}

void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& top = levels_.back();
    VRN_ASSERT(!top.is_object, "JSON writer: a value inside an object needs a key first");
    if (!top.empty) out_ += ',';
    top.empty = false;
    if (style_ == Style::Pretty) newline_indent();
}

Writer& Writer::key(std::string_view k) {
    VRN_ASSERT(!levels_.empty() && levels_.back().is_object && !after_key_,
               "JSON writer: a key outside an object");
    Level& top = levels_.back();
    if (!top.empty) out_ += ',';
    top.empty = false;
    if (style_ == Style::Pretty) newline_indent();
    write_string(out_, k);
    out_ += style_ == Style::Pretty ? ": " : ":";
    after_key_ = true;
    return *this;
}

Writer& Writer::begin_object() {
    before_value();
    out_ += '{';
    levels_.push_back({true});
    return *this;
}

Writer& Writer::end_object() {
    VRN_ASSERT(!levels_.empty() && levels_.back().is_object && !after_key_,
               "JSON writer: unbalanced end of object");
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty && style_ == Style::Pretty) newline_indent();
    out_ += '}';
    return *this;
}

Writer& Writer::begin_array() {
    before_value();
    out_ += '[';
    levels_.push_back({false});
    return *this;
}

Writer& Writer::end_array() {
    VRN_ASSERT(!levels_.empty() && !levels_.back().is_object,
               "JSON writer: unbalanced end of array");
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty && style_ == Style::Pretty) newline_indent();
    out_ += ']';
    return *this;
}

Writer& Writer::string(std::string_view v) {
    before_value();
    write_string(out_, v);
    return *this;
}

Writer& Writer::boolean(bool v) {
    before_value();
    out_ += v ? "true" : "false";
    return *this;
}

Writer& Writer::null() {
    before_value();
    out_ += "null";
    return *this;
}

namespace {

template <typename Int>
void append_integer(std::string& out, Int v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

}  // namespace

Writer& Writer::u64(std::uint64_t v) {
    before_value();
    append_integer(out_, v);
    return *this;
}

Writer& Writer::i64(std::int64_t v) {
    before_value();
    append_integer(out_, v);
    return *this;
}

Writer& Writer::raw_value(std::string_view json) {
    before_value();
    out_ += json;
    return *this;
}

}  // namespace vrn_utilities::json
