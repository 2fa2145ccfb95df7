// The JSON forms of the record list and the cache manifest: the strict reader (unknown keys
// skipped, duplicates and wrong types refused) and the pretty written form of manifest.json.
#include "utilities/https/crlite/crlite.h"

namespace vrn_utilities::https::crlite {

namespace {

void append_json_string(std::string& out, std::string_view s) {
    out += '"';
    for (const char ch : s) {
        // Plain char may be signed, and a UTF-8 byte would then be negative and pass the test for
        // values below 0x20.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20)
                    out += fmt::format("\\u{:04x}", c);
                else
                    out += ch;
        }
    }
    out += '"';
}

// Members of one object at one indentation, written "key": value with ",\n" between them.
class ObjectWriter {
public:
    // The brace goes to the end of out, so a nested object has to be started right after its key
    // was written. No destructor closes the object; the caller has to call close().
    ObjectWriter(std::string& out, int depth) : out_(out), depth_(depth) { out_ += "{"; }

    // The separator is written before a member, not after it, so the last member gets no trailing
    // comma. Called alone, it leaves the text ready for a value that the caller appends to the
    // same string.
    void key(std::string_view k) {
        out_ += first_ ? "\n" : ",\n";
        first_ = false;
        // Members stand one level deeper than their object's closing brace: at depth 1 they get
        // four spaces and the brace two.
        out_.append(static_cast<size_t>(2 * (depth_ + 1)), ' ');
        append_json_string(out_, k);
        out_ += ": ";
    }
    void string(std::string_view k, std::string_view v) {
        key(k);
        append_json_string(out_, v);
    }
    void number(std::string_view k, std::uint64_t v) {
        key(k);
        out_ += std::to_string(v);
    }
    // None is written as null, not left out; Fields::optional reads both the same way.
    void optional_number(std::string_view k, const std::optional<std::uint64_t>& v) {
        key(k);
        out_ += v ? std::to_string(*v) : "null";
    }
    void boolean(std::string_view k, bool v) {
        key(k);
        out_ += v ? "true" : "false";
    }
    void close() {
        // An object without members stays "{}" on one line.
        if (!first_) {
            out_ += "\n";
            out_.append(static_cast<size_t>(2 * depth_), ' ');
        }
        out_ += "}";
    }
    int depth() const { return depth_; }

private:
    // Nested writers append to the same string, so an inner one has to be closed before the outer
    // one writes its next key.
    std::string& out_;
    int depth_;
    bool first_ = true;
};

// The names have to match those as_kind accepts, or a written manifest could not be read back.
std::string_view kind_name(CRLiteSourceKind kind) {
    switch (kind) {
        case CRLiteSourceKind::Mozilla: return "Mozilla";
        case CRLiteSourceKind::VrnMirror: return "VrnMirror";
    }
    // Reached only for a value outside the enumerators.
    return "VrnMirror";
}

// depth is the level of the object's own closing brace: 1 for current_filter, 2 for an element of
// deltas.
void write_artifact_json(std::string& out, const CRLiteArtifact& a, int depth) {
    ObjectWriter w(out, depth);
    w.string("relative_path", a.relative_path);
    w.string("sha256_hex", a.sha256_hex);
    w.number("size_bytes", a.size_bytes);
    w.optional_number("effective_timestamp", a.effective_timestamp);
    w.boolean("is_incremental", a.is_incremental);
    w.close();
}

}  // namespace

// The order of the calls is the order of the keys in the file, so equal manifests give identical
// text. from_json looks members up by name and does not depend on that order.
std::string CRLiteCacheManifest::to_json() const {
    std::string out;
    ObjectWriter w(out, 0);
    w.key("source");
    {
        ObjectWriter s(out, 1);
        s.string("kind", kind_name(source.kind));
        s.string("collection_url", source.collection_url);
        s.string("attachments_base_url", source.attachments_base_url);
        s.close();
    }
    w.string("channel", channel);
    w.number("last_updated_unix_seconds", last_updated_unix_seconds);
    w.key("current_filter");
    if (current_filter)
        write_artifact_json(out, *current_filter, 1);
    else
        out += "null";
    w.key("deltas");
    // Handled apart so that an empty list stays "[]" and does not spread over two lines.
    if (deltas.empty()) {
        out += "[]";
    } else {
        out += "[";
        for (size_t i = 0; i < deltas.size(); ++i) {
            out += i == 0 ? "\n" : ",\n";
            // Elements begin at four spaces, which fits depth 2: their members get six, their
            // closing brace four, and the list's bracket two.
            out.append(4, ' ');
            write_artifact_json(out, deltas[i], 2);
        }
        out += "\n  ]";
    }
    w.close();
    return out;
}

namespace {

// ----- reading -----

// A parsed JSON value with the position where it starts, for messages.
struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    // Numbers stay text until as_u64 converts them. Going through a double would round integers
    // above 2^53.
    std::string text;  // the number's text, or the string's content
    std::vector<Value> items;
    // Keeps file order and repeated names; Fields::of is where duplicates are refused.
    std::vector<std::pair<std::string, Value>> members;
    size_t line = 1;
    size_t column = 1;
};

// A strict RFC 8259 reader: one value and nothing but white space after it, no byte-order
// mark, strings checked for control characters and escapes, nesting bounded so hostile input
// cannot exhaust the stack.
class Parser {
public:
    // Only a view is held, so the text has to outlive the parser. The returned values own their
    // strings and do not need it.
    explicit Parser(std::string_view text) : s_(text) {}

    // value() expects to stand on the first character of a value, so white space is skipped before
    // it; skipping again afterwards lets a final line break pass.
    vrn::Result<Value> document() {
        skip_ws();
        VRN_TRY(Value v, value(0));
        skip_ws();
        if (pos_ != s_.size()) return error("trailing characters");
        return v;
    }

private:
    // The root is depth 0, so a value at depth 128 is still read and one at 129 is refused.
    static constexpr int kMaxDepth = 128;

    // Reports the place where reading stopped, which may lie behind the start of the faulty value.
    std::unexpected<vrn::Error> error(std::string_view what) const {
        return vrn::failf("{} at line {} column {}", what, line_, column_);
    }

    bool at_end() const { return pos_ >= s_.size(); }
    char peek() const { return s_[pos_]; }
    // The one place where pos_ moves, which keeps line and column in step with it. The column
    // counts bytes, not characters. The caller has to make sure that the end is not reached.
    void advance() {
        if (s_[pos_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++pos_;
    }
    void skip_ws() {
        // These four are the only white space JSON knows; isspace would also let vertical tab and
        // form feed through.
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            advance();
    }
    // Near the end substr returns fewer characters, so a cut-off word simply fails to match. What
    // follows the word is left to the caller: "truex" matches here and is then refused because of
    // the x.
    bool literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        for (size_t i = 0; i < word.size(); ++i) advance();
        return true;
    }

    // Reads one value by recursive descent and stops directly behind it. White space before and
    // after it is the caller's task.
    vrn::Result<Value> value(int depth) {
        if (depth > kMaxDepth) return error("recursion limit exceeded");
        if (at_end()) return error("EOF while parsing a value");
        Value v;
        // Taken before anything is consumed, so later type errors point to the start of the value.
        v.line = line_;
        v.column = column_;
        const char c = peek();
        if (c == '{') {
            v.type = Value::Type::Object;
            advance();
            skip_ws();
            // The empty object is accepted only here. After a comma the loop insists on a key, so
            // {"a":1,} is refused.
            if (!at_end() && peek() == '}') {
                advance();
                return v;
            }
            for (;;) {
                skip_ws();
                if (at_end() || peek() != '"') return error("key must be a string");
                VRN_TRY(std::string key, string());
                skip_ws();
                if (at_end() || peek() != ':') return error("expected `:`");
                advance();
                skip_ws();
                VRN_TRY(Value member, value(depth + 1));
                v.members.emplace_back(std::move(key), std::move(member));
                skip_ws();
                if (at_end()) return error("EOF while parsing an object");
                if (peek() == ',') {
                    advance();
                    continue;
                }
                if (peek() == '}') {
                    advance();
                    return v;
                }
                return error("expected `,` or `}`");
            }
        }
        if (c == '[') {
            v.type = Value::Type::Array;
            advance();
            skip_ws();
            // As with objects, only a bracket directly after the opening one ends an empty list;
            // in [1,] the loop asks for another value and fails.
            if (!at_end() && peek() == ']') {
                advance();
                return v;
            }
            for (;;) {
                skip_ws();
                VRN_TRY(Value item, value(depth + 1));
                v.items.push_back(std::move(item));
                skip_ws();
                if (at_end()) return error("EOF while parsing a list");
                if (peek() == ',') {
                    advance();
                    continue;
                }
                if (peek() == ']') {
                    advance();
                    return v;
                }
                return error("expected `,` or `]`");
            }
        }
        if (c == '"') {
            v.type = Value::Type::String;
            VRN_TRY(v.text, string());
            return v;
        }
        if (literal("true")) {
            v.type = Value::Type::Bool;
            v.boolean = true;
            return v;
        }
        if (literal("false")) {
            v.type = Value::Type::Bool;
            return v;
        }
        // Null is the default type of Value, so nothing needs to be set.
        if (literal("null")) return v;
        if (c == '-' || (c >= '0' && c <= '9')) {
            v.type = Value::Type::Number;
            VRN_TRY(v.text, number());
            return v;
        }
        return error("expected value");
    }

    // Checks the JSON grammar and returns the matched text unchanged; range and integer checks
    // follow in as_u64.
    vrn::Result<std::string> number() {
        const size_t start = pos_;
        // Consumes a run of digits and returns its length, so 0 tells that a required part is
        // missing, as in "1." or "1e".
        const auto digits = [&] {
            size_t n = 0;
            while (!at_end() && peek() >= '0' && peek() <= '9') {
                advance();
                ++n;
            }
            return n;
        };
        // value() has seen the first character, so peek() needs no end check here.
        if (peek() == '-') advance();
        if (at_end()) return error("invalid number");
        // A leading zero stands alone. Of "012" only the 0 is read, and the caller then refuses
        // the rest.
        if (peek() == '0') {
            advance();
        } else if (digits() == 0) {
            return error("invalid number");
        }
        if (!at_end() && peek() == '.') {
            advance();
            if (digits() == 0) return error("invalid number");
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            advance();
            if (!at_end() && (peek() == '+' || peek() == '-')) advance();
            if (digits() == 0) return error("invalid number");
        }
        return std::string(s_.substr(start, pos_ - start));
    }

    // Consumes exactly four digits of either case and stops behind them: "00e9" gives 0xe9, which
    // is 233.
    vrn::Result<unsigned> hex4() {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return error("EOF while parsing a string");
            const char h = peek();
            unsigned d = 0;
            if (h >= '0' && h <= '9')
                d = static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                d = static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                d = static_cast<unsigned>(h - 'A' + 10);
            else
                return error("invalid escape");
            v = v * 16 + d;
            advance();
        }
        return v;
    }

    // Picks one to four bytes by the size of the code point; U+20AC takes three and becomes e2 82
    // ac. string() passes no surrogates and nothing above U+10FFFF, so neither is checked here.
    static void append_utf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }

    // Returns the content with its escapes resolved. The caller has checked the opening quote.
    // Unescaped bytes from 0x80 up are copied without a UTF-8 check.
    vrn::Result<std::string> string() {
        advance();  // opening quote
        std::string out;
        for (;;) {
            if (at_end()) return error("EOF while parsing a string");
            const char c = peek();
            if (c == '"') {
                advance();
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return error("control character (\\u0000-\\u001F) found while parsing a string");
            if (c != '\\') {
                out += c;
                advance();
                continue;
            }
            advance();
            if (at_end()) return error("EOF while parsing a string");
            const char e = peek();
            // Steps over the escape letter before the switch, so hex4 starts at the first digit.
            advance();
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    VRN_TRY(unsigned cp, hex4());
                    // The second half of a pair cannot come first, and a surrogate on its own has
                    // no valid UTF-8 form.
                    if (cp >= 0xdc00 && cp <= 0xdfff) return error("lone leading surrogate in hex escape");
                    if (cp >= 0xd800 && cp <= 0xdbff) {
                        if (s_.substr(pos_, 2) != "\\u") return error("unexpected end of hex escape");
                        advance();
                        advance();
                        VRN_TRY(const unsigned low, hex4());
                        if (low < 0xdc00 || low > 0xdfff) return error("lone leading surrogate in hex escape");
                        cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                    }
                    append_utf8(out, cp);
                    break;
                }
                default:
                    return error("invalid escape");
            }
        }
    }

    std::string_view s_;
    size_t pos_ = 0;
    size_t line_ = 1;
    size_t column_ = 1;
};

// The wording used in error messages; for a boolean it includes the value.
std::string_view type_name(const Value& v) {
    switch (v.type) {
        case Value::Type::Null: return "null";
        case Value::Type::Bool: return v.boolean ? "boolean `true`" : "boolean `false`";
        case Value::Type::Number: return "number";
        case Value::Type::String: return "string";
        case Value::Type::Array: return "sequence";
        case Value::Type::Object: return "map";
    }
    return "value";
}

// Names the type found and the position where the value starts. As an unexpected it converts to a
// Result of whatever type the calling reader returns.
std::unexpected<vrn::Error> invalid_type(const Value& v, std::string_view expected) {
    return vrn::failf("invalid type: {}, expected {} at line {} column {}", type_name(v), expected,
                      v.line, v.column);
}

vrn::Result<std::string> as_string(const Value& v) {
    if (v.type != Value::Type::String) return invalid_type(v, "a string");
    return v.text;
}

vrn::Result<bool> as_bool(const Value& v) {
    if (v.type != Value::Type::Bool) return invalid_type(v, "a boolean");
    return v.boolean;
}

// Accepts only plain non-negative integers. "1.0" and "1e3" are refused although their values are
// whole, "-5" is refused for its sign, and "-0" gives 0.
vrn::Result<std::uint64_t> as_u64(const Value& v) {
    if (v.type != Value::Type::Number) return invalid_type(v, "u64");
    std::string_view t = v.text;
    const bool negative = t.starts_with('-');
    if (negative) t.remove_prefix(1);
    if (t.find_first_of(".eE") != std::string_view::npos)
        return vrn::failf("invalid type: floating point `{}`, expected u64 at line {} column {}",
                          v.text, v.line, v.column);
    // After the minus sign has been removed, any digit other than 0 means a truly negative number.
    if (negative && t.find_first_not_of('0') != std::string_view::npos)
        return vrn::failf("invalid value: integer `{}`, expected u64 at line {} column {}", v.text,
                          v.line, v.column);
    std::uint64_t out = 0;
    for (const char c : t) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the product cannot wrap. After 1844674407370955161 a final
        // 5 gives exactly the largest u64 and passes, while a final 6 lowers the limit by one and
        // is refused.
        if (out > (UINT64_MAX - d) / 10)
            return vrn::failf("number out of range `{}`, expected u64 at line {} column {}", v.text,
                              v.line, v.column);
        out = out * 10 + d;
    }
    return out;
}

// The members of one object by name, with duplicates refused and unknown keys skipped.
class Fields {
public:
    // Compares each name with those before it, which takes quadratic time in the number of
    // members. A repeated name is refused even if no reader asks for it, and the message points to
    // the value of the repetition.
    static vrn::Result<Fields> of(const Value& v, std::string_view what) {
        if (v.type != Value::Type::Object) return invalid_type(v, what);
        Fields f(v);
        for (size_t i = 0; i < v.members.size(); ++i) {
            for (size_t k = 0; k < i; ++k) {
                if (v.members[k].first == v.members[i].first)
                    return vrn::failf("duplicate field `{}` at line {} column {}", v.members[i].first,
                                      v.members[i].second.line, v.members[i].second.column);
            }
        }
        return f;
    }

    // Null means the key is absent; a JSON null is returned as a Value of type Null. The pointer
    // refers into the parsed document.
    const Value* find(std::string_view key) const {
        for (const auto& [k, val] : object_.members)
            if (k == key) return &val;
        return nullptr;
    }

    // Tests presence only, so an explicit null passes here and fails later in the type check. The
    // message gives the start of the object, since a missing field has no position of its own.
    vrn::Result<const Value*> required(std::string_view key) const {
        const Value* v = find(key);
        if (v == nullptr) return vrn::failf("missing field `{}` at line {} column {}", key, object_.line, object_.column);
        return v;
    }

    // T appears only in the return type and cannot be deduced, so callers name it and leave Read
    // to the compiler.
    template <typename T, typename Read>
    vrn::Result<T> get(std::string_view key, Read read) const {
        VRN_TRY(const Value* v, required(key));
        return read(*v);
    }

    // Absent or null gives none.
    template <typename T, typename Read>
    vrn::Result<std::optional<T>> optional(std::string_view key, Read read) const {
        const Value* v = find(key);
        if (v == nullptr || v->type == Value::Type::Null) return std::optional<T>();
        VRN_TRY(T value, read(*v));
        return std::optional<T>(std::move(value));
    }

private:
    explicit Fields(const Value& v) : object_(v) {}
    // A reference, not a copy: the parsed value has to outlive the Fields object and the pointers
    // taken from it.
    const Value& object_;
};

// The spelling must match exactly, including case. An unknown name is an error and does not fall
// back to a default kind.
vrn::Result<CRLiteSourceKind> as_kind(const Value& v) {
    VRN_TRY(const std::string name, as_string(v));
    if (name == "Mozilla") return CRLiteSourceKind::Mozilla;
    if (name == "VrnMirror") return CRLiteSourceKind::VrnMirror;
    return vrn::failf("unknown variant `{}`, expected `Mozilla` or `VrnMirror` at line {} column {}",
                      name, v.line, v.column);
}

vrn::Result<CRLiteSource> as_source(const Value& v) {
    VRN_TRY(const Fields f, Fields::of(v, "struct CRLiteSource"));
    CRLiteSource s;
    VRN_TRY(s.kind, f.get<CRLiteSourceKind>("kind", as_kind));
    VRN_TRY(s.collection_url, f.get<std::string>("collection_url", as_string));
    VRN_TRY(s.attachments_base_url, f.get<std::string>("attachments_base_url", as_string));
    return s;
}

// effective_timestamp may be absent or null; the other four fields are required. Only types are
// checked here, so the path and the digest come through as written.
vrn::Result<CRLiteArtifact> as_artifact(const Value& v) {
    VRN_TRY(const Fields f, Fields::of(v, "struct CRLiteArtifact"));
    CRLiteArtifact a;
    VRN_TRY(a.relative_path, f.get<std::string>("relative_path", as_string));
    VRN_TRY(a.sha256_hex, f.get<std::string>("sha256_hex", as_string));
    VRN_TRY(a.size_bytes, f.get<std::uint64_t>("size_bytes", as_u64));
    VRN_TRY(a.effective_timestamp, f.optional<std::uint64_t>("effective_timestamp", as_u64));
    VRN_TRY(a.is_incremental, f.get<bool>("is_incremental", as_bool));
    return a;
}

vrn::Result<CRLiteRecordDetails> as_details(const Value& v) {
    VRN_TRY(const Fields f, Fields::of(v, "struct CRLiteRecordDetails"));
    CRLiteRecordDetails d;
    VRN_TRY(d.name, f.get<std::string>("name", as_string));
    return d;
}

// mimetype alone may be missing. The hash, the file name and the location are taken as text,
// without a look at their form.
vrn::Result<CRLiteAttachment> as_attachment(const Value& v) {
    VRN_TRY(const Fields f, Fields::of(v, "struct CRLiteAttachment"));
    CRLiteAttachment a;
    VRN_TRY(a.hash, f.get<std::string>("hash", as_string));
    VRN_TRY(a.size, f.get<std::uint64_t>("size", as_u64));
    VRN_TRY(a.filename, f.get<std::string>("filename", as_string));
    VRN_TRY(a.location, f.get<std::string>("location", as_string));
    VRN_TRY(a.mimetype, f.optional<std::string>("mimetype", as_string));
    return a;
}

// Details and attachment are required, so a single record without an attachment makes the whole
// list fail. parent, channel and the timestamp may be absent or null.
vrn::Result<CRLiteCollectionRecord> as_record(const Value& v) {
    VRN_TRY(const Fields f, Fields::of(v, "struct CRLiteCollectionRecord"));
    CRLiteCollectionRecord r;
    VRN_TRY(r.id, f.get<std::string>("id", as_string));
    VRN_TRY(r.parent, f.optional<std::string>("parent", as_string));
    VRN_TRY(r.channel, f.optional<std::string>("channel", as_string));
    VRN_TRY(r.details, f.get<CRLiteRecordDetails>("details", as_details));
    VRN_TRY(r.attachment, f.get<CRLiteAttachment>("attachment", as_attachment));
    // Absent means false, the member's default, but an explicit null is a type error, unlike in
    // the optional fields.
    if (const Value* inc = f.find("incremental")) {
        VRN_TRY(r.incremental, as_bool(*inc));
    }
    // The record list spells this key in camel case, while the manifest writes
    // effective_timestamp.
    VRN_TRY(r.effective_timestamp, f.optional<std::uint64_t>("effectiveTimestamp", as_u64));
    return r;
}

// Keeps the order of the file and stops at the first item that cannot be read, so a partial list
// is not returned.
template <typename T, typename Read>
vrn::Result<std::vector<T>> as_list(const Value& v, Read read) {
    if (v.type != Value::Type::Array) return invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.items.size());
    for (const auto& item : v.items) {
        VRN_TRY(T x, read(item));
        out.push_back(std::move(x));
    }
    return out;
}

}  // namespace

vrn::Result<CRLiteCollectionResponse> CRLiteCollectionResponse::from_json(std::string_view text) {
    // The document needs a name of its own: the fields and the data pointer below refer into it
    // until the records have been copied out.
    VRN_TRY(const Value doc, Parser(text).document());
    VRN_TRY(const Fields f, Fields::of(doc, "struct CRLiteCollectionResponse"));
    CRLiteCollectionResponse r;
    VRN_TRY(const Value* data, f.required("data"));
    VRN_TRY(r.data, as_list<CRLiteCollectionRecord>(*data, as_record));
    return r;
}

// Reads back what to_json writes. Keys it does not know are skipped, so a manifest with additional
// fields still loads.
vrn::Result<CRLiteCacheManifest> CRLiteCacheManifest::from_json(std::string_view text) {
    VRN_TRY(const Value doc, Parser(text).document());
    VRN_TRY(const Fields f, Fields::of(doc, "struct CRLiteCacheManifest"));
    CRLiteCacheManifest m;
    VRN_TRY(m.source, f.get<CRLiteSource>("source", as_source));
    VRN_TRY(m.channel, f.get<std::string>("channel", as_string));
    VRN_TRY(m.last_updated_unix_seconds, f.get<std::uint64_t>("last_updated_unix_seconds", as_u64));
    VRN_TRY(m.current_filter, f.optional<CRLiteArtifact>("current_filter", as_artifact));
    // A manifest without this key has no deltas. A null is refused here, whereas for
    // current_filter it means none.
    if (const Value* deltas = f.find("deltas")) {
        VRN_TRY(m.deltas, as_list<CRLiteArtifact>(*deltas, as_artifact));
    }
    return m;
}

}  // namespace vrn_utilities::https::crlite
