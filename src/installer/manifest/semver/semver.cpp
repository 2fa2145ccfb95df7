/*
 * Parses a version text in one pass from left to right and prints it back. parse owns a single
 * position: parse_number and parse_identifiers move it past what they accept, while parse itself
 * steps over the dots, "-" and "+". The first fault ends the parse with an error, and text left
 * over at the end is a fault too.
 */
#include "installer/manifest/semver/semver.h"

namespace vrn_installer::manifest::semver {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Bytes outside printable ASCII are shown in hex, so a tab gives "byte 0x09" and the message stays
// readable.
std::string describe(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return "end of input";
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x20 && c < 0x7f) return fmt::format("character '{}'", text[pos]);
    return fmt::format("byte 0x{:02x}", c);
}

vrn::Result<std::uint64_t> parse_number(std::string_view text, std::size_t& pos,
                                        std::string_view what) {
    const std::size_t start = pos;
    if (pos >= text.size() || !is_digit(text[pos])) {
        return vrn::failf("unexpected {} while parsing {} version number", describe(text, pos),
                          what);
    }
    std::uint64_t value = 0;
    while (pos < text.size() && is_digit(text[pos])) {
        const std::uint64_t digit = static_cast<std::uint64_t>(text[pos] - '0');
        // Tests before multiplying, as unsigned overflow would wrap unnoticed. With value
        // 1844674407370955161, a next digit of 5 gives exactly UINT64_MAX and passes, while 6 is
        // refused.
        if (value > (UINT64_MAX - digit) / 10) {
            return vrn::failf("value of {} version number exceeds u64::MAX", what);
        }
        value = value * 10 + digit;
        ++pos;
    }
    // A lone "0" is valid, "01" is not.
    if (pos - start > 1 && text[start] == '0') {
        return vrn::failf("invalid leading zero in {} version number", what);
    }
    return value;
}

// Dot-separated non-empty identifiers of [0-9A-Za-z-]; in a pre-release part a numeric
// identifier has no leading zero.
vrn::Result<std::string> parse_identifiers(std::string_view text, std::size_t& pos,
                                           bool pre_release) {
    const std::string_view what = pre_release ? "pre-release identifier" : "build metadata";
    const std::size_t start = pos;
    while (true) {
        const std::size_t seg = pos;
        bool all_digits = true;
        while (pos < text.size() && is_ident_char(text[pos])) {
            all_digits = all_digits && is_digit(text[pos]);
            ++pos;
        }
        // "1.2.3-" and "1.2.3-a..b" count as an empty segment, while "1.2.3-$" names the
        // character.
        if (pos == seg) {
            if (pos < text.size() && text[pos] != '.' && text[pos] != '+') {
                return vrn::failf("unexpected {} while parsing {}", describe(text, pos), what);
            }
            return vrn::failf("empty identifier segment in {}", what);
        }
        // Refuses "rc.01" but allows "0" and "0a1". Build metadata may hold "001".
        if (pre_release && all_digits && pos - seg > 1 && text[seg] == '0') {
            return vrn::failf("invalid leading zero in {}", what);
        }
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            continue;
        }
        break;
    }
    return std::string(text.substr(start, pos - start));
}

}  // namespace

std::string Version::to_string() const {
    std::string out = fmt::format("{}.{}.{}", major, minor, patch);
    // parse stores both parts without their leading sign, so it is put back here.
    if (!pre.empty()) out += "-" + pre;
    if (!build.empty()) out += "+" + build;
    return out;
}

vrn::Result<Version> parse(std::string_view text) {
    if (text.empty()) return vrn::fail("empty string, expected a semver version");
    Version v;
    std::size_t pos = 0;
    VRN_TRY(v.major, parse_number(text, pos, "major"));
    if (pos >= text.size() || text[pos] != '.') {
        return vrn::failf("unexpected {} after major version number", describe(text, pos));
    }
    ++pos;
    VRN_TRY(v.minor, parse_number(text, pos, "minor"));
    if (pos >= text.size() || text[pos] != '.') {
        return vrn::failf("unexpected {} after minor version number", describe(text, pos));
    }
    ++pos;
    VRN_TRY(v.patch, parse_number(text, pos, "patch"));
    if (pos < text.size() && text[pos] == '-') {
        ++pos;
        VRN_TRY(v.pre, parse_identifiers(text, pos, true));
    }
    // Comes after the pre-release step, so a "-" behind the "+" belongs to the build: "1.2.3+a-b"
    // has build "a-b" and an empty pre.
    if (pos < text.size() && text[pos] == '+') {
        ++pos;
        VRN_TRY(v.build, parse_identifiers(text, pos, false));
    }
    if (pos < text.size()) {
        return vrn::failf("unexpected {} after patch version number", describe(text, pos));
    }
    return v;
}

}  // namespace vrn_installer::manifest::semver
