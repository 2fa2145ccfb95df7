// Text in the system's ANSI code page to UTF-16, standing in for MultiByteToWideChar. On Linux
// the ANSI code page (CP_ACP) is UTF-8; no other code page and no flag is known here.
#pragma once

#include <cstdint>

namespace vrn::platform {

inline constexpr std::uint32_t kCpAcp = 0;

// Converts `text_length` bytes of `text` (-1: up to and including its terminating null) into
// `out`, which holds `out_length` UTF-16 units, and returns the number of units written. With
// flags 0 every invalid UTF-8 sequence (each maximal invalid part, as Unicode recommends)
// becomes U+FFFD. An `out_length` of 0 writes nothing and returns the number of units needed.
// Failures return 0 and set the last error: 122 when `out` is too short (nothing is written),
// 1004 for flags other than 0, 87 for another code page, a null `text`, a length of 0 or below
// -1, or a null `out` with a non-zero `out_length`.
int multi_byte_to_wide_char(std::uint32_t code_page, std::uint32_t flags, const char* text,
                            int text_length, char16_t* out, int out_length);

}  // namespace vrn::platform
