// The PathCch fallbacks on arbitrary UTF-16 buffers. The first byte picks the length given to
// PathCchStripPrefix, which gets a heap buffer of exactly that many units, so the sanitizers
// catch any read or write past it; PathCchSkipRoot gets the text with a terminating null and
// must answer a position within it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "win7compat/win7compat_internal.h"

namespace compat = vrn_win7compat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // UTF-16LE units from the input; the units 0x80 to 0xFF stand for the characters the
    // root forms are made of, so that those come up often.
    static const char16_t kCommon[] = u"\\/?.UNCunc:C";
    std::vector<char16_t> units;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        const auto raw = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        const bool stand_in = raw >= 0x80 && raw < 0x100;
        units.push_back(stand_in ? kCommon[raw % (std::size(kCommon) - 1)] : raw);
    }
    const std::size_t length = data[0] % (units.size() + 2);

    if (length > 0) {
        auto* buf = new char16_t[length];
        for (std::size_t i = 0; i < length; ++i) buf[i] = i < units.size() ? units[i] : 0;
        const HRESULT hr = compat::fallback_PathCchStripPrefix(buf, length);
        if (hr != compat::kSOk && hr != compat::kSFalse) __builtin_trap();
        delete[] buf;
    }
    if (compat::fallback_PathCchStripPrefix(nullptr, length) != compat::kEInvalidArg)
        __builtin_trap();

    std::vector<char16_t> text(units);
    for (char16_t& c : text) {
        if (c == 0) c = u'x';
    }
    text.push_back(0);
    PCWSTR end = nullptr;
    const HRESULT hr = compat::fallback_PathCchSkipRoot(text.data(), &end);
    if (end < text.data() || end > text.data() + text.size() - 1) __builtin_trap();
    if (hr == compat::kEInvalidArg && end != text.data()) __builtin_trap();
    return 0;
}
