/*
 * Turns sizes, random ids, paths and arbitrary bytes into text fit for messages, and converts
 * paths to and from UTF-8. Size formatting picks a unit by repeated multiplication and rounds in
 * integer arithmetic, with guards against 128-bit overflow. Quoting and lossy conversion walk
 * their input with one shared UTF-8 decoder, which tells them how many bytes to consume whether or
 * not these are valid; the yes-or-no validity check has its own faster loop. The functions share
 * no mutable state.
 */
#include "utilities/strings/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "error/error.h"
#include "platform/folders/random.h"

namespace vrn_utilities::strings {
namespace {

constexpr u128 kU128Max = std::numeric_limits<u128>::max();

// A size in some unit: tenth is 0 to 9, and stays 0 once whole reaches 10.
struct Rounded {
    u128 whole;
    int tenth;  // 0 when there is no fraction digit
};

// Rounds size / d half up: to a whole number from 10 upwards, to one decimal below that. With d =
// 1000, 15500 gives 16 and 1250 gives 1.3.
Rounded round_for(u128 size, u128 d) {
    u128 w = size / d;
    if (w >= 10) {
        // Near the top of the range adding d / 2 would wrap round to a tiny number, so there the
        // truncated quotient stands.
        if (size <= kU128Max - d / 2) w = (size + d / 2) / d;
        return {w, 0};
    }
    const u128 t = ((size % d) * 10 + d / 2) / d;
    // The tenths can round up to a full unit: 1960 with d = 1000 gives t = 10, which must become 2
    // and not "1.10".
    if (t == 10) return {w + 1, 0};
    return {w, static_cast<int>(t)};
}

// Length of the UTF-8 sequence at the start of `s`, or the negated length of its maximal
// invalid subpart (at least one byte).
int utf8_sequence(std::string_view s, std::uint32_t* code_point) {
    // Reads the first byte unchecked, so s must not be empty. The code point is written only on
    // success.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = b(0);
    if (b0 < 0x80) {
        *code_point = b0;
        return 1;
    }
    int need;
    // The bounds for the second byte are narrower after four lead bytes: E0 and F0 would otherwise
    // allow overlong forms, ED surrogates, and F4 values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    std::uint32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        // The k bytes before this point formed a good prefix and are reported as one bad unit. For
        // E2 82 41 the result is -2, so the 41 is left to be read as "A" next.
        if (static_cast<std::size_t>(k) >= s.size()) return -k;
        const unsigned char c = b(static_cast<std::size_t>(k));
        if (c < lo || c > hi) return -k;
        // The narrowed range holds for the second byte only; later ones may be anything from 80 to
        // BF.
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (c & 0x3F);
    }
    *code_point = cp;
    return need + 1;
}

}  // namespace

std::string u128_to_string(u128 value) {
    // The loop below yields no digits for zero. For other values it produces them lowest first,
    // hence the reversal.
    if (value == 0) return "0";
    std::string out;
    while (value != 0) {
        out.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::string format_bytes(u128 size, u128 base, const UnitTable& units) {
    // Both limits matter: with base 1024, sizes from 1000 to 1023 still print as plain bytes.
    if (size < 1000 || size < base) return u128_to_string(size) + " B";
    std::size_t k = 1;
    u128 d = base;
    // Keeps d equal to base to the power k, the largest such power not above size, with k at most
    // 10. The division test comes first so that d * base cannot overflow. The unit table must have
    // entries up to index 10.
    while (k < 10 && d <= kU128Max / base && d * base <= size) {
        d *= base;
        ++k;
    }
    Rounded r = round_for(size, d);
    // Rounding may reach the next unit: 999999 with base 1000 first gives 1000 at k = 1, so it is
    // redone at k = 2 and prints as 1 of the larger unit.
    if (k < 10 && r.whole >= base) {
        ++k;
        d *= base;
        r = round_for(size, d);
    }
    std::string text = u128_to_string(r.whole);
    if (r.tenth != 0) {
        text += '.';
        text += static_cast<char>('0' + r.tenth);
    }
    text += ' ';
    text += units[k];
    return text;
}

std::string format_bytes_both_u128(u128 size) {
    std::string decimal = format_bytes(size, 1000, kDecimalUnits);
    std::string binary = format_bytes(size, 1024, kBinaryUnits);
    // Below 1000 both forms are the same byte count, such as "500 B", which is then shown once.
    if (decimal == binary) return decimal;
    return decimal + " (" + binary + ")";
}

std::string format_bytes_both(std::uint64_t size) { return format_bytes_both_u128(size); }

std::string uuid() {
    std::byte bytes[16];
    if (auto st = vrn::platform::fill_random(bytes); !st) {
        vrn::fault("could not retrieve random bytes for uuid: " + st.error().full_text());
    }
    // These two masks set the version (4) and variant bits of a random UUID; the other 122 bits
    // stay random.
    bytes[6] = (bytes[6] & std::byte{0x0F}) | std::byte{0x40};
    bytes[8] = (bytes[8] & std::byte{0x3F}) | std::byte{0x80};
    std::string out;
    out.reserve(36);
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        const auto v = std::to_integer<unsigned>(bytes[i]);
        out += kHex[v >> 4];
        out += kHex[v & 0xF];
    }
    return out;
}

// Makes any bytes printable on one line inside double quotes. Quotes, backslashes and control
// characters are escaped, other valid text is kept, and each invalid byte appears as its hex
// value, so FF becomes \xFF.
std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        std::uint32_t cp = 0;
        const int n = utf8_sequence(text, &cp);
        if (n < 0) {
            for (int i = 0; i < -n; ++i) {
                out += fmt::format("\\x{:02X}",
                                   static_cast<unsigned char>(text[static_cast<std::size_t>(i)]));
            }
            text.remove_prefix(static_cast<std::size_t>(-n));
            continue;
        }
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
                    out += fmt::format("\\u{{{:x}}}", cp);
                } else {
                    out.append(text.substr(0, static_cast<std::size_t>(n)));
                }
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    out += '"';
    return out;
}

// Does not check cp: the caller must pass a code point up to U+10FFFF that is no surrogate. U+20AC
// becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// Where paths are UTF-16 (Windows), a name may hold an unpaired surrogate, which the
// library's conversion refuses with an exception: each becomes U+FFFD instead.
template <typename Wide>
std::string utf16_to_utf8_lossy(const Wide& text) {
    std::string out;
    out.reserve(text.size());
    auto put = [&out](std::uint32_t cp) { append_utf8(out, cp); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint32_t unit = static_cast<std::uint16_t>(text[i]);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < text.size()) {
            const std::uint32_t next = static_cast<std::uint16_t>(text[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = U+1F600. The extra increment skips the low half just used.
                put(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        // Only one unit is consumed here, so whatever follows a lone high surrogate is still
        // examined on its own.
        put(high || low ? 0xFFFD : unit);
    }
    return out;
}

constexpr bool kPathsAreUtf16 = std::is_same_v<std::filesystem::path::value_type, wchar_t>;

}  // namespace

std::string path_to_utf8(const std::filesystem::path& path) {
    // This function is no template, so the branch is compiled on every platform; the helper's
    // template parameter lets it accept a narrow native string too.
    if constexpr (kPathsAreUtf16) return utf16_to_utf8_lossy(path.native());
    // The name's own bytes.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path path_from_utf8(std::string_view text) {
    if constexpr (kPathsAreUtf16) {
        // A UTF-16 path cannot hold bytes that are not UTF-8.
        const std::string valid = utf8_lossy(text);
        // The char8_t string makes the library read the bytes as UTF-8 and not in the system's
        // narrow encoding.
        return std::filesystem::path(std::u8string(valid.begin(), valid.end()));
    } else {
        return std::filesystem::path(std::string(text));
    }
}

std::string quoted_path(const std::filesystem::path& path) {
    return quoted_text(path_to_utf8(path));
}

bool is_valid_utf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            std::uint64_t w;
            // memcpy reads the word without needing s + i to be aligned. A set top bit in any of
            // the eight bytes means non-ASCII, and the slower path below handles the next
            // character.
            std::memcpy(&w, s + i, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The loop checked only the form of the continuation bytes, so overlong forms and
        // surrogates are caught by value: E0 80 80 decodes to 0 and ED A0 80 to D800. Two-byte
        // overlongs never get here, as C0 and C1 are refused as lead bytes.
        if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        i += len;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        std::uint32_t cp = 0;
        const int n = utf8_sequence(bytes, &cp);
        if (n < 0) {
            // One U+FFFD replaces a whole bad unit, not each byte: E2 82 41 becomes U+FFFD and
            // "A". A single bad byte grows to three, so the result can outgrow the reserved size.
            out += "\xEF\xBF\xBD";
            bytes.remove_prefix(static_cast<std::size_t>(-n));
        } else {
            out.append(bytes.substr(0, static_cast<std::size_t>(n)));
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    return out;
}

}  // namespace vrn_utilities::strings
