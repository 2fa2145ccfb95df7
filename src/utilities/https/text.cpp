// Reading a blocking response's body, and decoding it as text: a byte-order mark first, else
// the Content-Type charset (a standard encoding label), else UTF-8, with U+FFFD for malformed
// sequences.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>

#include "utilities/https/https.h"
#include "utilities/unasync/unasync.h"

namespace vrn_utilities::https {

namespace {

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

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
    for (char c : content_type) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 32 && b != '\t') || b >= 127) return std::nullopt;
    }
    std::string_view rest = trim_ows(content_type);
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
            value = std::string(take_token());
            if (value.empty()) return std::nullopt;
        }
        if (name == "charset" && !charset) charset = value;
    }
}

// A label to the converter name we decode with; none for labels of no encoding. The web's
// labels for Latin-1 and ASCII mean windows-1252, and its UTF-16 labels mean little-endian.
std::optional<std::string> encoding_for_label(std::string_view label) {
    const std::string l = ascii_lower(trim_ows(label));
    if (l.empty()) return std::nullopt;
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
    UConverter* conv = ucnv_open(l.c_str(), &status);
    if (U_FAILURE(status) || conv == nullptr) return std::nullopt;
    ucnv_close(conv);
    return l;
}

// Decodes with U+FFFD for malformed input; UTF-8 out.
std::string decode_with(const std::string& converter, std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(converter.c_str(), &status);
    if (U_FAILURE(status) || conv == nullptr) conv = ucnv_open("UTF-8", &(status = U_ZERO_ERROR));
    if (conv == nullptr) return std::string(bytes);
    const UChar replacement[] = {0xFFFD};
    status = U_ZERO_ERROR;
    ucnv_setSubstString(conv, replacement, 1, &status);
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);

    std::u16string wide(bytes.size() * 2 + 16, u'\0');
    status = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(wide.data()),
                              static_cast<int32_t>(wide.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        wide.assign(static_cast<std::size_t>(n) + 1, u'\0');
        status = U_ZERO_ERROR;
        n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(wide.data()),
                          static_cast<int32_t>(wide.size()), bytes.data(),
                          static_cast<int32_t>(bytes.size()), &status);
    }
    ucnv_close(conv);
    if (U_FAILURE(status)) return std::string(bytes);
    wide.resize(static_cast<std::size_t>(n));

    std::string out(wide.size() * 3 + 1, '\0');
    int32_t out_len = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &out_len,
                       reinterpret_cast<const UChar*>(wide.data()),
                       static_cast<int32_t>(wide.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::string(bytes);
    out.resize(static_cast<std::size_t>(out_len));
    return out;
}

std::string decode_body_text(std::string_view bytes, const HeaderMap& headers) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return decode_with("UTF-8", bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return decode_with("UTF-16LE", bytes.substr(2));
    if (bytes.starts_with("\xFE\xFF")) return decode_with("UTF-16BE", bytes.substr(2));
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
    body = BlockingResponseBody();
    VRN_TRY_VOID(unasync::shared_executor());
    if (taken.error_)
        return vrn::fail(
            taken.error_->to_error().context("Failed to read HTTP response body as text"));
    return decode_body_text(
        std::string_view(reinterpret_cast<const char*>(taken.bytes_.data()), taken.bytes_.size()),
        headers);
}

vrn::Result<Bytes> BlockingResponse::bytes() {
    if (!body.unread_) return Bytes();
    BlockingResponseBody taken = std::move(body);
    body = BlockingResponseBody();
    VRN_TRY_VOID(unasync::shared_executor());
    if (taken.error_)
        return vrn::fail(taken.error_->to_error().context("Failed to read HTTP response body"));
    return std::move(taken.bytes_);
}

}  // namespace vrn_utilities::https
