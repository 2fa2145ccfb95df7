#include <cstddef>
#include <cstring>
#include <string>

#include "platform/code_page/code_page.h"
#include "platform/last_error/last_error.h"

namespace vrn::platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point of the well-formed UTF-8 sequence at `in`, or U+FFFD for its maximal invalid
// part; `used` is the number of bytes taken (at least 1).
char32_t next_code_point(const unsigned char* in, std::size_t size, std::size_t& used) {
    const unsigned char lead = in[0];
    used = 1;
    if (lead < 0x80) return lead;
    std::size_t length = 0;
    char32_t value = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == size) return kReplacement;
        const unsigned char b = in[i];
        const bool in_range = i == 1 ? (b >= low && b <= high) : is_continuation(b);
        if (!in_range) return kReplacement;
        value = (value << 6) | (b & 0x3F);
        used = i + 1;
    }
    return value;
}

std::u16string to_utf16(const unsigned char* in, std::size_t size) {
    std::u16string out;
    out.reserve(size);
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t used = 0;
        const char32_t c = next_code_point(in + pos, size - pos, used);
        // An invalid part ends at the byte that broke it, which starts the next sequence.
        pos += used;
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

int fail(std::uint32_t error) {
    set_last_error(error);
    return 0;
}

}  // namespace

int multi_byte_to_wide_char(std::uint32_t code_page, std::uint32_t flags, const char* text,
                            int text_length, char16_t* out, int out_length) {
    if (code_page != kCpAcp) return fail(kErrorInvalidParameter);
    if (flags != 0) return fail(kErrorInvalidFlags);
    if (text == nullptr || text_length == 0 || text_length < -1 || out_length < 0 ||
        (out == nullptr && out_length != 0)) {
        return fail(kErrorInvalidParameter);
    }
    const std::size_t size =
        text_length == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(text_length);
    const std::u16string wide = to_utf16(reinterpret_cast<const unsigned char*>(text), size);
    if (wide.size() > static_cast<std::size_t>(INT32_MAX)) return fail(kErrorInvalidParameter);
    const int needed = static_cast<int>(wide.size());
    if (out_length == 0) return needed;
    if (needed > out_length) return fail(kErrorInsufficientBuffer);
    std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
    return needed;
}

}  // namespace vrn::platform
