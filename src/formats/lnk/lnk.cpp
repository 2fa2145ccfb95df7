/*
 * Builds a shell link front to back in one byte vector, each step appending to what is there.
 * create_simple_lnk turns the target path into UTF-8 text, cuts it into folder and file name,
 * converts the parts to UTF-16 and picks the flags, then writes the header and after it the
 * strings. The flags must agree with the strings that follow, because a reader learns from them
 * alone which strings are present. No state outlives a call.
 */
#include "formats/lnk/lnk.h"

#include <array>
#include <limits>
#include <string>

#include "utilities/strings/strings.h"

namespace vrn_formats::lnk {

namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
// 00021401-0000-0000-C000-000000000046 in its stored (mixed-endian GUID) layout.
constexpr std::array<std::uint8_t, 16> kLinkClsid = {
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

constexpr std::uint32_t kHasName = 0x00000004;
constexpr std::uint32_t kHasRelativePath = 0x00000008;
constexpr std::uint32_t kHasWorkingDir = 0x00000010;
constexpr std::uint32_t kIsUnicode = 0x00000080;

constexpr std::uint32_t kFileAttributeNormal = 0x00000080;
constexpr std::uint32_t kShowNormal = 0x00000001;

constexpr char16_t kReplacement = 0xFFFD;

// Above U+FFFF the code point becomes a surrogate pair. U+1F600 leaves 0xF600 after the
// subtraction, which gives 0xD83D and 0xDE00.
void append_code_point(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// UTF-8 to UTF-16; each maximal ill-formed subsequence becomes one U+FFFD.
std::u16string to_utf16(std::string_view text) {
    std::u16string out;
    // Enough for any input, since UTF-16 never needs more units than UTF-8 has bytes.
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b0 = byte(i);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        // The lead byte sets the length and the range of the second byte. The narrowed ranges shut
        // out overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
        std::size_t len = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
        } else if (b0 == 0xE0) {
            len = 3, lo = 0xA0;
        } else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) {
            len = 3;
        } else if (b0 == 0xED) {
            len = 3, hi = 0x9F;
        } else if (b0 == 0xF0) {
            len = 4, lo = 0x90;
        } else if (b0 >= 0xF1 && b0 <= 0xF3) {
            len = 4;
        } else if (b0 == 0xF4) {
            len = 4, hi = 0x8F;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: five, four or three for lengths 2, 3 and 4. E2 82 AC
        // starts as 0x2, then grows to 0x82 and 0x20AC.
        char32_t cp = b0 & (0xFF >> (len + 1));
        std::size_t k = 1;
        for (; k < len; ++k) {
            if (i + k >= text.size()) break;
            const unsigned char b = byte(i + k);
            const unsigned char min = k == 1 ? lo : 0x80;
            const unsigned char max = k == 1 ? hi : 0xBF;
            if (b < min || b > max) break;
            cp = (cp << 6) | (b & 0x3F);
        }
        // k counts the lead and the bytes accepted after it. The byte that broke the sequence is
        // not skipped but read again as a new start, so E2 82 41 gives one U+FFFD and then "A".
        if (k < len) {
            out.push_back(kReplacement);
            i += k;
            continue;
        }
        append_code_point(out, cp);
        i += len;
    }
    return out;
}

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_zeros(std::vector<std::uint8_t>& out, std::size_t n) { out.insert(out.end(), n, 0); }

// The fields must add up to kHeaderSize: 4 + 16 + 4 + 4 + 24 + 4 + 4 + 4 + 2 + 10 = 76.
vrn::Status write_header(std::vector<std::uint8_t>& out, std::uint32_t link_flags) {
    put_u32(out, kHeaderSize);
    out.insert(out.end(), kLinkClsid.begin(), kLinkClsid.end());
    put_u32(out, link_flags);
    put_u32(out, kFileAttributeNormal);
    put_zeros(out, 8 * 3);  // creation, access and write times
    put_u32(out, 0);        // file size
    put_u32(out, 0);        // icon index
    put_u32(out, kShowNormal);
    put_u16(out, 0);            // hot key
    put_zeros(out, 2 + 4 + 4);  // reserved
    return vrn::ok();
}

// CountCharacters, then the UTF-16LE code units without a terminating zero.
vrn::Status write_string(std::vector<std::uint8_t>& out, const std::u16string& s) {
    // Checked before the cast, which would turn 65,536 into a count of 0. A surrogate pair counts
    // as two units.
    if (s.size() > std::numeric_limits<std::uint16_t>::max())
        return vrn::fail("String is too long to be written");
    put_u16(out, static_cast<std::uint16_t>(s.size()));
    for (char16_t unit : s) put_u16(out, static_cast<std::uint16_t>(unit));
    return vrn::ok();
}

}  // namespace

WindowsishPath split_windowsish_path(std::string_view path) {
    const std::size_t sep = path.find_last_of("\\/");
    if (sep == std::string_view::npos) return {std::nullopt, path};
    WindowsishPath out;
    if (sep > 0) out.folder = path.substr(0, sep);
    out.file_name = path.substr(sep + 1);
    return out;
}

vrn::Result<std::vector<std::uint8_t>> create_simple_lnk(const std::filesystem::path& target,
                                                         std::optional<std::string_view> name) {
    // Kept in a local because the parts are views into it.
    const std::string target_text = vrn_utilities::strings::path_to_utf8(target);
    const WindowsishPath parts = split_windowsish_path(target_text);
    const std::u16string relative_path = u".\\" + to_utf16(parts.file_name);
    // Without a folder, as for "app.exe", the working folder is ".".
    const std::u16string working_dir = to_utf16(parts.folder.value_or("."));

    std::uint32_t link_flags = kIsUnicode | kHasRelativePath | kHasWorkingDir;
    // An empty name still counts as given: the flag is set and a zero count is written.
    if (name) link_flags |= kHasName;

    std::vector<std::uint8_t> out;
    // The 3 covers the two-byte counts of up to three strings.
    out.reserve(kHeaderSize + 2 * (relative_path.size() + working_dir.size() + 3) +
                (name ? 2 * name->size() : 0));
    VRN_TRY_VOID(write_header(out, link_flags).context("Failed to write LNK header"));

    // The format fixes this order: name, relative path, working folder. A failure leaves only the
    // lambda, so the context below is added whichever string failed.
    auto write_strings = [&]() -> vrn::Status {
        if (name) VRN_TRY_VOID(write_string(out, to_utf16(*name)));
        VRN_TRY_VOID(write_string(out, relative_path));
        VRN_TRY_VOID(write_string(out, working_dir));
        return vrn::ok();
    };
    VRN_TRY_VOID(write_strings().context("Failed to write LNK string data"));
    return out;
}

}  // namespace vrn_formats::lnk
