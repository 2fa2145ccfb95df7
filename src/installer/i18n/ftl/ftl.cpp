#include "installer/i18n/ftl/ftl.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>
#include <optional>
#include <utility>

namespace vrn_installer::i18n::ftl {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kSeparator = " = ";
constexpr std::string_view kFirstStrongIsolate = "\xE2\x81\xA8";     // U+2068
constexpr std::string_view kPopDirectionalIsolate = "\xE2\x81\xA9";  // U+2069

// The 1-based column (in code points) of a byte offset within a line.
std::size_t column_of(std::string_view line, std::size_t offset) {
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    }
    return column;
}

vrn::Error syntax_error(std::size_t line_number, std::string_view line, std::size_t offset,
                        std::string_view what) {
    return vrn::Error(
        fmt::format("line {}, column {}: {}", line_number, column_of(line, offset), what),
        vrn::ErrorKind::InvalidData);
}

// Where a byte offset of the whole text lies, for faults found before the text is split.
vrn::Error syntax_error_at(std::string_view text, std::size_t offset, std::string_view what) {
    std::size_t line_start = 0;
    std::size_t line_number = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line_number;
            line_start = i + 1;
        }
    }
    return syntax_error(line_number, text.substr(line_start), offset - line_start, what);
}

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF).
// Catalogues are mostly multi-byte text, so each sequence is checked in place without
// decoding it.
bool is_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            // A run of ASCII is skipped sixteen bytes at a time.
            ++i;
            while (i + 16 <= n) {
                std::uint64_t a;
                std::uint64_t b;
                std::memcpy(&a, s + i, 8);
                std::memcpy(&b, s + i + 8, 8);
                if (((a | b) & 0x8080808080808080ull) != 0) break;
                i += 16;
            }
            continue;
        }
        if (c < 0xC2 || c > 0xF4) return false;
        if (c < 0xE0) {
            if (i + 1 >= n || (s[i + 1] & 0xC0) != 0x80) return false;
            i += 2;
            continue;
        }
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;  // no surrogates
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        const std::size_t length = c < 0xF0 ? 3 : 4;
        if (i + length > n || s[i + 1] < low || s[i + 1] > high || (s[i + 2] & 0xC0) != 0x80) {
            return false;
        }
        if (length == 4 && (s[i + 3] & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// What no line may hold anywhere: broken UTF-8, CR and tab. The common case, none of them, is
// found by fast whole-text scans; only a text with a fault is walked to tell where it is.
vrn::Status check_bytes(std::string_view text) {
    if (is_utf8(text) && std::memchr(text.data(), '\r', text.size()) == nullptr &&
        std::memchr(text.data(), '\t', text.size()) == nullptr) {
        return vrn::ok();
    }
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < n) {
        const std::uint8_t byte = s[i];
        if (byte < 0x80) {
            if (byte == '\r') return vrn::fail(syntax_error_at(text, i, "carriage return"));
            if (byte == '\t') return vrn::fail(syntax_error_at(text, i, "tab"));
            ++i;
            continue;
        }
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0) return vrn::fail(syntax_error_at(text, start, "bytes that are not UTF-8"));
    }
    return vrn::ok();
}

bool is_white_space(UChar32 c) { return c == ' ' || (c >= 0x80 && u_isUWhiteSpace(c)); }

// The offset of the line's last code point when it is white space.
std::optional<std::size_t> trailing_white_space(std::string_view line) {
    if (line.empty()) return std::nullopt;
    const auto* s = reinterpret_cast<const std::uint8_t*>(line.data());
    auto i = static_cast<std::int32_t>(line.size());
    UChar32 c;
    U8_PREV(s, 0, i, c);
    if (!is_white_space(c)) return std::nullopt;
    return static_cast<std::size_t>(i);
}

bool starts_with_white_space(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t i = 0;
    UChar32 c;
    U8_NEXT(s, i, static_cast<std::int32_t>(text.size()), c);
    return is_white_space(c);
}

// FNV-1a: keys are short, so a simple byte hash beats a general-purpose one.
std::size_t hash_key(std::string_view key) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Puts the message into its slot; false when the key is there already.
bool insert_slot(std::vector<const Message*>& slots, const Message& message) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash_key(message.key) & mask;; i = (i + 1) & mask) {
        if (slots[i] == nullptr) {
            slots[i] = &message;
            return true;
        }
        if (slots[i]->key == message.key) return false;
    }
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_letter(char c) { return is_lower(c) || (c >= 'A' && c <= 'Z'); }
bool is_identifier_char(char c) {
    return is_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The offset of the first "{" or "}" from `from` on, else the line's length.
std::size_t find_brace(std::string_view line, std::size_t from) {
    const char* begin = line.data() + from;
    const std::size_t n = line.size() - from;
    const void* open = std::memchr(begin, '{', n);
    const void* close = std::memchr(begin, '}', n);
    const char* first = line.data() + line.size();
    if (open != nullptr) first = static_cast<const char*>(open);
    if (close != nullptr && static_cast<const char*>(close) < first)
        first = static_cast<const char*>(close);
    return static_cast<std::size_t>(first - line.data());
}

struct LineReader {
    std::size_t number;
    std::string_view line;

    vrn::Error error(std::size_t offset, std::string_view what) const {
        return syntax_error(number, line, offset, what);
    }

    vrn::Status check_no_trailing_white_space() const {
        if (auto at = trailing_white_space(line)) {
            return vrn::fail(error(*at, "white space at the end of the line"));
        }
        return vrn::ok();
    }

    vrn::Status read_comment() const {
        if (line.size() > 1 && line[1] != ' ') {
            return vrn::fail(error(1, "a comment is \"#\" followed by a space or the line's end"));
        }
        return check_no_trailing_white_space();
    }

    // The key's length: [a-z]+(-[a-z]+)*, ended by the separator.
    vrn::Result<std::size_t> read_key() const {
        std::size_t i = 0;
        while (true) {
            if (i >= line.size() || !is_lower(line[i])) {
                if (i == 0)
                    return vrn::fail(error(0, "expected a message, a comment or an empty line"));
                return vrn::fail(
                    error(i, "a key is lower-case letters a-z joined by single \"-\""));
            }
            while (i < line.size() && is_lower(line[i])) ++i;
            if (i < line.size() && line[i] == '-') {
                ++i;
                continue;
            }
            if (i < line.size() && line[i] != ' ' && line[i] != '=') {
                return vrn::fail(
                    error(i, "a key is lower-case letters a-z joined by single \"-\""));
            }
            return i;
        }
    }

    // Splits the text into elements; `start` is the text's offset in the line.
    vrn::Status read_pattern(std::size_t start, std::vector<Element>& out) const {
        std::size_t run = start;
        std::size_t i = start;
        auto flush_text = [&](std::size_t end) {
            if (end > run) out.push_back({Element::Kind::Text, line.substr(run, end - run)});
        };
        while (i < line.size()) {
            i = find_brace(line, i);
            if (i == line.size()) break;
            if (line[i] == '}')
                return vrn::fail(error(i, "a \"}\" outside a placeable \"{ $name }\""));
            const std::size_t open = i;
            auto bad_placeable = [&] {
                return vrn::fail(error(
                    open, "a \"{\" opens a placeable \"{ $name }\" (one space inside each brace)"));
            };
            if (line.substr(i, 3) != "{ $") return bad_placeable();
            std::size_t name_start = i + 3;
            std::size_t j = name_start;
            if (j >= line.size() || !is_letter(line[j])) return bad_placeable();
            while (j < line.size() && is_identifier_char(line[j])) ++j;
            if (line.substr(j, 2) != " }") return bad_placeable();
            flush_text(open);
            out.push_back({Element::Kind::Variable, line.substr(name_start, j - name_start)});
            i = j + 2;
            run = i;
        }
        flush_text(line.size());
        return vrn::ok();
    }
};

}  // namespace

vrn::Result<Resource> parse_resource(std::string owned) {
    const std::string_view input = owned;
    if (input.starts_with(kByteOrderMark)) {
        return vrn::fail(syntax_error(1, input, 0, "byte-order mark"));
    }
    VRN_TRY_VOID(check_bytes(input));
    if (input.empty() || input.back() != '\n') {
        return vrn::fail(syntax_error_at(input, input.size(), "no line feed at the end"));
    }

    Resource resource;
    resource.source_ = std::make_unique<const std::string>(std::move(owned));
    const std::string_view text = *resource.source_;
    struct Entry {
        std::string_view key;
        std::size_t first;
        std::size_t count;
    };
    std::vector<Entry> entries;
    // Room guessed from the size (a catalogue line is some 60 bytes), so the lists rarely grow
    // while they are filled.
    entries.reserve(text.size() / 48 + 1);
    resource.elements_.reserve(text.size() / 32 + 1);
    std::size_t number = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find('\n', pos);
        const LineReader reader{++number, text.substr(pos, end - pos)};
        pos = end + 1;
        const std::string_view line = reader.line;
        if (line.empty()) continue;
        if (line[0] == '#') {
            VRN_TRY_VOID(reader.read_comment());
            continue;
        }
        VRN_TRY(const std::size_t key_length, reader.read_key());
        if (line.substr(key_length, kSeparator.size()) != kSeparator) {
            return vrn::fail(reader.error(key_length, "expected \" = \" after the key"));
        }
        const std::size_t start = key_length + kSeparator.size();
        if (start == line.size()) return vrn::fail(reader.error(start, "empty text"));
        if (starts_with_white_space(line.substr(start))) {
            return vrn::fail(reader.error(start, "the text starts with white space"));
        }
        VRN_TRY_VOID(reader.check_no_trailing_white_space());
        const std::size_t first = resource.elements_.size();
        VRN_TRY_VOID(reader.read_pattern(start, resource.elements_));
        entries.push_back({line.substr(0, key_length), first, resource.elements_.size() - first});
    }

    // The element list is complete, so the spans into it stay valid from here on.
    resource.messages_.reserve(entries.size());
    const std::span<const Element> all(resource.elements_);
    for (const Entry& e : entries) {
        resource.messages_.push_back({e.key, all.subspan(e.first, e.count)});
    }
    return resource;
}

Bundle::Bundle(std::string language) : language_(std::move(language)) {}

vrn::Status Bundle::add_resource(Resource resource) {
    // The new table is built aside, so a refused resource leaves the bundle as it was.
    const std::size_t count = count_ + resource.messages().size();
    std::size_t capacity = 16;
    while (capacity * 3 < count * 4) capacity *= 2;
    std::vector<const Message*> slots(capacity, nullptr);
    for (const Message* m : slots_) {
        if (m != nullptr) insert_slot(slots, *m);
    }
    for (const Message& m : resource.messages()) {
        if (!insert_slot(slots, m)) {
            return vrn::failf("Message \"{}\" is defined more than once", m.key);
        }
    }
    slots_ = std::move(slots);
    count_ = count;
    // Moving the resource keeps its text, element and message buffers where they are, so the
    // slots stay valid.
    resources_.push_back(std::move(resource));
    return vrn::ok();
}

const Message* Bundle::get_message(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash_key(key) & mask;; i = (i + 1) & mask) {
        if (slots_[i] == nullptr) return nullptr;
        if (slots_[i]->key == key) return slots_[i];
    }
}

std::string Bundle::format_pattern(std::span<const Element> pattern,
                                   std::span<const Arg> args) const {
    const bool isolate = pattern.size() > 1;
    std::string out;
    std::size_t estimate = 0;
    for (const Element& e : pattern) estimate += e.text.size() + 16;
    out.reserve(estimate);
    for (const Element& e : pattern) {
        if (e.kind == Element::Kind::Text) {
            out += e.text;
            continue;
        }
        const Arg* found = nullptr;
        for (const Arg& a : args) {
            if (a.name == e.text) found = &a;
        }
        if (isolate) out += kFirstStrongIsolate;
        if (found != nullptr) {
            out += found->value;
        } else {
            out += "{$";
            out += e.text;
            out += '}';
        }
        if (isolate) out += kPopDirectionalIsolate;
    }
    return out;
}

}  // namespace vrn_installer::i18n::ftl
