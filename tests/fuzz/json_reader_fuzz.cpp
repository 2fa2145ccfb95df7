// Arbitrary bytes through the JSON reader: as a record, skipped whole, and walked value by
// value into the compact writer. What reads fully must also skip, and what is written must read
// back and write again to the same text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/json/json.h"

namespace json = vrn_utilities::json;

namespace {

// read_record switches on the position in this array, so adding or moving a field means
// renumbering the cases there.
constexpr json::Field kFields[] = {{"name"},
                                   {"level"},
                                   {"size", json::Presence::Optional},
                                   {"flag", json::Presence::Defaulted},
                                   {"tags", json::Presence::Defaulted},
                                   {"theme", json::Presence::Optional},
                                   {"names", json::Presence::Optional}};
constexpr json::Record kRecord{"Sample", kFields};

// The values go into locals and are dropped; only the reading matters. Between them the fields
// cover strings, integers, a bool, an optional, a sequence, a variant and a map.
vrn::Status read_record(json::Reader& r) {
    std::string name;
    std::uint8_t level = 0;
    std::optional<std::uint64_t> size;
    bool flag = false;
    std::vector<std::string> tags;
    return r.read_record(kRecord, [&](json::Reader& r, std::size_t field) -> vrn::Status {
        switch (field) {
            case 0:
                return r.read_string(name);
            case 1:
                return r.read_u8(level);
            case 2:
                return r.read_optional(
                    size, [](json::Reader& r, std::uint64_t& v) { return r.read_u64(v); });
            case 3:
                return r.read_bool(flag);
            case 4:
                return r.read_seq(
                    [&](json::Reader& r) { return r.read_string(tags.emplace_back()); });
            case 5: {
                auto v = r.read_variant({"auto", "light", "dark"});
                if (!v) return std::unexpected(std::move(v).error());
                return vrn::ok();
            }
            case 6: {
                // Three outcomes: a failed read returns its error, a null counts as an absent map
                // and ends the field, and anything else goes on to read_map.
                if (auto n = r.take_null(); !n || *n)
                    return n ? vrn::ok() : vrn::Status(std::unexpected(n.error()));
                return r.read_map([&](std::string_view key, json::Reader& r) -> vrn::Status {
                    // Copied before the value is read, so the check below does not depend on the
                    // key view outliving read_i64.
                    std::string k(key);
                    auto i = r.read_i64();
                    if (!i) return std::unexpected(std::move(i).error());
                    // An empty key is refused only after its value has been read, which also
                    // exercises errors raised by the caller rather than by the parser.
                    return k.empty() ? vrn::Status(std::unexpected(r.custom_error("empty key")))
                                     : vrn::ok();
                });
            }
        }
        return vrn::ok();
    });
}

// Copies one value into the writer; nesting deeper than the limit is copied as raw text.
vrn::Status copy_value(json::Reader& r, json::Writer& w, int depth) {
    auto kind = r.peek_kind();
    if (!kind) return std::unexpected(std::move(kind).error());
    // Numbers are copied as their source text, so 1.50 stays 1.50 and no conversion can change a
    // digit. The depth limit bounds the recursion: the outermost value has depth 0, so a value
    // inside 65 containers is the first to be copied raw.
    if (depth > 64 || *kind == json::ValueKind::Number) {
        const std::size_t start = r.offset();
        VRN_TRY_VOID(r.skip_value());
        w.raw_value(r.input().substr(start, r.offset() - start));
        return vrn::ok();
    }
    switch (*kind) {
        case json::ValueKind::Null:
            VRN_TRY_VOID(r.read_null());
            w.null();
            return vrn::ok();
        case json::ValueKind::Bool: {
            bool b = false;
            VRN_TRY_VOID(r.read_bool(b));
            w.boolean(b);
            return vrn::ok();
        }
        case json::ValueKind::String: {
            VRN_TRY(auto s, r.read_str());
            w.string(s);
            return vrn::ok();
        }
        case json::ValueKind::Array:
            w.begin_array();
            VRN_TRY_VOID(r.read_seq([&](json::Reader& r) { return copy_value(r, w, depth + 1); }));
            w.end_array();
            return vrn::ok();
        case json::ValueKind::Object:
            w.begin_object();
            // The key has to be written before its value, and the recursive call then writes that
            // value straight after it.
            VRN_TRY_VOID(r.read_map([&](std::string_view key, json::Reader& r) {
                w.key(key);
                return copy_value(r, w, depth + 1);
            }));
            w.end_object();
            return vrn::ok();
        // Cannot be reached, as numbers return above; it is listed so that the switch names each
        // kind.
        case json::ValueKind::Number:
            break;
    }
    return vrn::ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)json::read_document(text, json::Utf8::Validate, read_record);
    (void)json::read_document(text, json::Utf8::Trusted, read_record);

    // Both walks start from the same text with the same UTF-8 mode, so a difference between skips
    // and copies comes from the walk alone.
    const bool skips = json::read_document(text, json::Utf8::Trusted, [](json::Reader& r) {
                           return r.skip_value();
                       }).has_value();
    json::Writer w;
    const bool copies = json::read_document(text, json::Utf8::Trusted, [&](json::Reader& r) {
                            return copy_value(r, w, 0);
                        }).has_value();
    // Skipping checks only the form of strings (escapes are not decoded), so it may accept
    // more than a full read, never less.
    if (copies && !skips) __builtin_trap();
    // After a failed copy the writer may hold half a document, which need not read back.
    if (!copies) return 0;

    json::Writer again;
    // Kept in a local because the second reader works on a view of it.
    const std::string first = w.take();
    if (!json::read_document(first, json::Utf8::Trusted,
                             [&](json::Reader& r) { return copy_value(r, again, 0); }))
        __builtin_trap();
    // Compared with the first output, not the input, since the first pass may change the spelling:
    // `[ 1 , 2 ]` becomes `[1,2]`. From then on the text must stay the same.
    if (again.text() != first) __builtin_trap();
    return 0;
}
