// Small text helpers: size texts, random UUIDs, the quoted path form of messages, and UTF-8
// checks.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vrn_utilities::strings {

__extension__ typedef unsigned __int128 u128;
using UnitTable = std::array<std::string_view, 11>;

inline constexpr UnitTable kDecimalUnits = {"B",  "kB", "MB", "GB", "TB", "PB",
                                            "EB", "ZB", "YB", "RB", "QB"};
inline constexpr UnitTable kBinaryUnits = {"B",   "KiB", "MiB", "GiB", "TiB", "PiB",
                                           "EiB", "ZiB", "YiB", "RiB", "QiB"};

// The size in units of `base` (1000 or 1024) with at most one fraction digit: "1.5 kB".
std::string format_bytes(u128 size, u128 base, const UnitTable& units);
// "1.1 kB (1 KiB)": the decimal text, and the 1024-based one in parentheses when it differs.
std::string format_bytes_both_u128(u128 size);
std::string format_bytes_both(std::uint64_t size);

// The decimal digits of a 128-bit number.
std::string u128_to_string(u128 value);

// A new random (version 4) UUID in lower-case hyphenated form. A failing system random
// source is a fault.
std::string uuid();

// Appends the UTF-8 form of a code point (at most U+10FFFF, not a surrogate).
void append_utf8(std::string& out, std::uint32_t code_point);

// The one conversion between paths and UTF-8 text, for every place where a path meets text
// (JSON, settings, answers, literals, messages). On Linux the path's bytes are the text; on
// Windows the path is UTF-16, and constructing it from a std::string would read each byte as
// one character. There, an unpaired surrogate of a name, and bytes that are not UTF-8 in a
// text, become U+FFFD (Windows names cannot hold such bytes).
std::string path_to_utf8(const std::filesystem::path& path);
std::filesystem::path path_from_utf8(std::string_view text);

// The quoted path form of messages: the path in double quotes, with backslash, double quote
// and control characters escaped by a backslash; bytes that are not UTF-8 appear as \xNN.
std::string quoted_path(const std::filesystem::path& path);
// The same quoting for any text.
std::string quoted_text(std::string_view text);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlongs, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);
// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Byte-for-byte equality usable at compile time.
constexpr bool const_str_eq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

}  // namespace vrn_utilities::strings
