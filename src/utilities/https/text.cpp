// Reading a blocking response's body, and decoding it as text: a byte-order mark first, else
// the Content-Type charset (a standard encoding label), else UTF-8, with U+FFFD for malformed
// sequences.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "utilities/https/https.h"
#include "utilities/strings/strings.h"
#include "utilities/unasync/unasync.h"

namespace vrn_utilities::https {

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char may hold for bytes from 0x80 up.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts bytes 33 to 126 except the listed separators. Going through unsigned char puts bytes
// from 0x80 up above the upper bound instead of making them negative.
bool is_token_char(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 32 || b >= 127) return false;
    return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The charset parameter of a Content-Type value; none when the value is not visible ASCII, is
// not "type/subtype" followed by well-formed parameters, or has no charset.
std::optional<std::string> charset_of(std::string_view content_type) {
    // One control byte (tab excepted) or non-ASCII byte anywhere rejects the whole value, even
    // when it stands after a usable charset.
    for (char c : content_type) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 32 && b != '\t') || b >= 127) return std::nullopt;
    }
    std::string_view rest = trim_ows(content_type);
    // Cuts the longest run of token characters off the front of `rest`. An empty result means none
    // stood there, which callers treat as malformed.
    auto take_token = [&]() -> std::string_view {
        std::size_t n = 0;
        while (n < rest.size() && is_token_char(rest[n])) ++n;
        std::string_view t = rest.substr(0, n);
        rest.remove_prefix(n);
        return t;
    };
    if (take_token().empty() || rest.empty() || rest.front() != '/') return std::nullopt;
    rest.remove_prefix(1);
    if (take_token().empty()) return std::nullopt;
    std::optional<std::string> charset;
    // Each pass takes one ";name=value". A trailing ";" is accepted, but a later malformed
    // parameter discards a charset already found: "text/html; charset=latin1; x" gives none.
    // Blanks around "=" are malformed too.
    for (;;) {
        rest = trim_ows(rest);
        if (rest.empty()) return charset;
        if (rest.front() != ';') return std::nullopt;
        rest.remove_prefix(1);
        rest = trim_ows(rest);
        if (rest.empty()) return charset;
        const std::string name = ascii_lower(take_token());
        if (name.empty() || rest.empty() || rest.front() != '=') return std::nullopt;
        rest.remove_prefix(1);
        std::string value;
        if (!rest.empty() && rest.front() == '"') {
            rest.remove_prefix(1);
            bool closed = false;
            while (!rest.empty()) {
                char c = rest.front();
                rest.remove_prefix(1);
                // A backslash takes the next character literally, so an escaped quote does not end
                // the string. A backslash as the very last character is kept as itself, and the
                // value then fails as unclosed.
                if (c == '\\' && !rest.empty()) {
                    value += rest.front();
                    rest.remove_prefix(1);
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed) return std::nullopt;
        } else {
            // Stops at the first non-token character; in "charset=utf-8 x" the leftover "x" is
            // rejected by the next pass, which expects ";".
            value = std::string(take_token());
            if (value.empty()) return std::nullopt;
        }
        // The first charset wins: "charset=latin1; charset=utf-8" gives "latin1". A quoted empty
        // value also counts as the first.
        if (name == "charset" && !charset) charset = value;
    }
}

// A label to the converter name we decode with; none for labels of no encoding. The web's
// labels for Latin-1 and ASCII mean windows-1252, and its UTF-16 labels mean little-endian.
std::optional<std::string> encoding_for_label(std::string_view label) {
    // Trimming matters for quoted values, which may carry blanks inside the quotes.
    const std::string l = ascii_lower(trim_ows(label));
    if (l.empty()) return std::nullopt;
    // Searched before ICU, so these labels get the web's meaning: byte 0x80 under "iso-8859-1"
    // becomes the euro sign, not a control character.
    static const std::pair<std::string_view, std::string_view> kWebLabels[] = {
        {"unicode-1-1-utf-8", "UTF-8"},
        {"unicode11utf8", "UTF-8"},
        {"unicode20utf8", "UTF-8"},
        {"utf-8", "UTF-8"},
        {"utf8", "UTF-8"},
        {"x-unicode20utf8", "UTF-8"},
        {"csunicode", "UTF-16LE"},
        {"iso-10646-ucs-2", "UTF-16LE"},
        {"ucs-2", "UTF-16LE"},
        {"unicode", "UTF-16LE"},
        {"unicodefeff", "UTF-16LE"},
        {"utf-16", "UTF-16LE"},
        {"utf-16le", "UTF-16LE"},
        {"unicodefffe", "UTF-16BE"},
        {"utf-16be", "UTF-16BE"},
        {"ansi_x3.4-1968", "windows-1252"},
        {"ascii", "windows-1252"},
        {"cp1252", "windows-1252"},
        {"cp819", "windows-1252"},
        {"csisolatin1", "windows-1252"},
        {"ibm819", "windows-1252"},
        {"iso-8859-1", "windows-1252"},
        {"iso-ir-100", "windows-1252"},
        {"iso8859-1", "windows-1252"},
        {"iso88591", "windows-1252"},
        {"iso_8859-1", "windows-1252"},
        {"iso_8859-1:1987", "windows-1252"},
        {"l1", "windows-1252"},
        {"latin1", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"windows-1252", "windows-1252"},
        {"x-cp1252", "windows-1252"},
    };
    for (const auto& [name, enc] : kWebLabels)
        if (l == name) return std::string(enc);
    // Other standard labels: ICU knows the registered names and aliases.
    UErrorCode status = U_ZERO_ERROR;
    // Opened only to learn whether ICU knows the label; decode_with opens its own converter from
    // the returned name.
    UConverter* conv = ucnv_open(l.c_str(), &status);
    if (U_FAILURE(status) || conv == nullptr) return std::nullopt;
    ucnv_close(conv);
    return l;
}

struct ConverterClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// Decodes with U+FFFD for malformed input; UTF-8 out. The text streams through fixed buffers,
// so no length passes through ICU's 32-bit counts, whatever the body's size.
std::string decode_with(const std::string& converter, std::string_view bytes) {
    // Valid UTF-8 is copied unchanged; only malformed UTF-8 or another encoding goes through the
    // converters.
    if (converter == "UTF-8" && vrn_utilities::strings::is_valid_utf8(bytes))
        return std::string(bytes);
    UErrorCode status = U_ZERO_ERROR;
    Converter source(ucnv_open(converter.c_str(), &status));
    // ICU calls do nothing when handed a status that already holds a failure, so it is cleared
    // before each new attempt.
    if (U_FAILURE(status) || !source) source.reset(ucnv_open("UTF-8", &(status = U_ZERO_ERROR)));
    Converter utf8(ucnv_open("UTF-8", &(status = U_ZERO_ERROR)));
    if (!source || !utf8) return std::string(bytes);
    const UChar replacement[] = {0xFFFD};
    status = U_ZERO_ERROR;
    ucnv_setSubstString(source.get(), replacement, 1, &status);
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                        &status);

    std::string out;
    // Only a starting size, a quarter above the input (1000 bytes reserve 1250); the string still
    // grows when non-ASCII characters need more.
    out.reserve(bytes.size() + bytes.size() / 4);
    const char* in = bytes.data();
    const char* const in_end = in + bytes.size();
    std::array<UChar, 4096> pivot;
    // These two mark the UTF-16 text decoded but not yet written out. They live outside the loop
    // because a full output buffer can leave such text for the next round.
    UChar* pivot_source = pivot.data();
    UChar* pivot_target = pivot.data();
    std::array<char, 64 * 1024> buffer;
    // True for the first call only; resetting again would drop converter state and pending pivot
    // text in mid-body.
    bool reset = true;
    for (;;) {
        char* target = buffer.data();
        status = U_ZERO_ERROR;
        // Advances `in` and `target`. Flush is set on every call because the whole input is always
        // given, so a sequence cut off at the end counts as malformed instead of being awaited.
        ucnv_convertEx(utf8.get(), source.get(), &target, buffer.data() + buffer.size(), &in,
                       in_end, pivot.data(), &pivot_source, &pivot_target,
                       pivot.data() + pivot.size(), reset, /*flush=*/true, &status);
        reset = false;
        // Appended before the status is looked at, since a round that ends in overflow has still
        // filled the buffer with good output.
        out.append(buffer.data(), static_cast<std::size_t>(target - buffer.data()));
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        // Any other failure drops the partial text and returns the original bytes, which then need
        // not be UTF-8.
        if (U_FAILURE(status)) return std::string(bytes);
        return out;
    }
}

std::string decode_body_text(std::string_view bytes, const HeaderMap& headers) {
    // A mark overrides the Content-Type and is cut off: EF BB BF 68 69 gives "hi".
    if (bytes.starts_with("\xEF\xBB\xBF")) return decode_with("UTF-8", bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return decode_with("UTF-16LE", bytes.substr(2));
    if (bytes.starts_with("\xFE\xFF")) return decode_with("UTF-16BE", bytes.substr(2));
    // Stays in force when the header is absent, its value is malformed or its label is unknown.
    std::string encoding = "UTF-8";
    if (auto ct = headers.get("content-type"))
        if (auto label = charset_of(*ct))
            if (auto enc = encoding_for_label(*label)) encoding = *enc;
    return decode_with(encoding, bytes);
}

}  // namespace

vrn::Result<std::string> BlockingResponse::text() {
    if (!body.unread_) return std::string();
    BlockingResponseBody taken = std::move(body);
    // Moving leaves the `unread_` flag set in the source, so the body must be replaced to count as
    // consumed. Done before any failure can return, so a second call gives "" even after an error.
    body = BlockingResponseBody();
    VRN_TRY_VOID(unasync::shared_executor());
    if (taken.error_)
        return vrn::fail(
            std::move(*taken.error_).context("Failed to read HTTP response body as text"));
    return decode_body_text(
        std::string_view(reinterpret_cast<const char*>(taken.bytes_.data()), taken.bytes_.size()),
        headers);
}

// Shares the consumed state with text(): whichever runs first gets the body, or its read error,
// and the other gets an empty result.
vrn::Result<Bytes> BlockingResponse::bytes() {
    if (!body.unread_) return Bytes();
    BlockingResponseBody taken = std::move(body);
    body = BlockingResponseBody();
    VRN_TRY_VOID(unasync::shared_executor());
    if (taken.error_)
        return vrn::fail(std::move(*taken.error_).context("Failed to read HTTP response body"));
    return std::move(taken.bytes_);
}

}  // namespace vrn_utilities::https
