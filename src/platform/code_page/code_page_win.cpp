#include <windows.h>

#include "platform/code_page/code_page.h"

namespace vrn::platform {

// UTF-16 units are wchar_t on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

int multi_byte_to_wide_char(std::uint32_t code_page, std::uint32_t flags, const char* text,
                            int text_length, char16_t* out, int out_length) {
    return MultiByteToWideChar(code_page, flags, text, text_length, reinterpret_cast<wchar_t*>(out),
                               out_length);
}

}  // namespace vrn::platform
