// Arbitrary bytes through the manifest readers (bytes and text) and, for what reads, through
// the signed-bytes writer. The two readers must agree on valid UTF-8 input.
#include "installer/manifest/manifest.h"
#include "installer/signing/signing.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// A separate strict check, so that the readers under test do not decide for themselves which
// inputs they must agree on.
bool is_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // a byte from 0xF8 up.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // The mask keeps the lead byte's payload bits. For E2 82 AC, n is 3 and the mask 0x0F, so
        // cp goes 0x2, 0x82, 0x20AC.
        std::uint32_t cp = n == 1 ? c : c & (0x7f >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3f);
        }
        // Refuses overlong forms (C0 80 decodes to 0), surrogates (ED A0 80 decodes to 0xD800) and
        // values above 0x10FFFF.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff)) {
            return false;
        }
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace manifest = vrn_installer::manifest;
    auto from_bytes = manifest::read_manifest_bytes(std::span(data, size));
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (is_utf8(text)) {
        auto from_text = manifest::read_manifest_text(text);
        if (from_bytes.has_value() != from_text.has_value()) __builtin_trap();
        if (from_bytes && !(*from_bytes == *from_text)) __builtin_trap();
    }
    if (from_bytes) {
        auto bytes = vrn_installer::signing::serialize_for_signing(*from_bytes);
        if (!bytes || bytes->empty()) __builtin_trap();
    }
    (void)manifest::read_public_key_response(text);
    return 0;
}
