// Strict JSON for every document the program reads or writes: a single-pass pull reader with
// exact error texts and positions (" at line L column C"), typed helpers that read records
// straight into structs without building a tree, and compact and pretty writers.
// There is no document tree here; skipping an unknown value is iterative, so any depth works.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "error/error.h"

namespace vrn_utilities::json {

// How string contents are checked. `Validate` is for bytes that are not known to be UTF-8
// (an offline file read whole): a key or a read string value holding invalid UTF-8 fails with
// "invalid unicode code point". Strings of skipped values are never checked. `Trusted` is for
// text already decoded as UTF-8.
enum class Utf8 : std::uint8_t { Trusted, Validate };

// What the next value is, judged by its first byte.
enum class ValueKind : std::uint8_t { Null, Bool, Number, String, Array, Object };

// 1-based line; column = bytes from the start of the line up to the byte where reading stopped
// (so the first byte of a line is column 1, and an error before any byte is column 0).
struct Position {
    std::size_t line = 1;
    std::size_t column = 0;
    bool operator==(const Position&) const = default;
};

// How a record field may be absent.
//   Required:  absent in object form -> "missing field `key`"; always an element of the
//              positional form.
//   Optional:  absent in object form is fine (the field keeps what the caller put there); in the
//              positional form it is still an element (null or a value).
//   Defaulted: absent in object form is fine; in the positional form trailing elements may be
//              missing too (the array may end early where only Defaulted fields remain before
//              the next Required/Optional one).
enum class Presence : std::uint8_t { Required, Optional, Defaulted };

struct Field {
    std::string_view key;
    Presence presence = Presence::Required;
};

// A record type: its name (as in "struct ChunkInfo") and its fields in declared order (the
// order of the positional form). At most 64 fields.
struct Record {
    constexpr Record(std::string_view record_name, std::span<const Field> record_fields)
        : name(record_name), fields(record_fields) {
        for (std::size_t i = 0; i < fields.size() && i < 64; ++i) {
            if (fields[i].presence == Presence::Required) required |= std::uint64_t{1} << i;
            for (std::size_t j = 0; j < i; ++j) {
                if (fields[j].key == fields[i].key) distinct_keys = false;
            }
        }
    }

    std::string_view name;
    std::span<const Field> fields;
    // Made from the fields, for reading: the bits of the Required ones, and whether no key is
    // given twice (then the field after the last one read can be tried first).
    std::uint64_t required = 0;
    bool distinct_keys = true;
};

// A record's field table made from an enum of its fields, E(0) to E(N - 1) in declared order,
// and a function that names each with a switch over E that has no default and ends in
// `return {};`. Reading then switches over E as well, so a field missing from the enum's
// switches is named by the compiler (-Wswitch), and one the function leaves unnamed, or an
// enumerator past N, makes the table's constant evaluation fail to compile.
template <typename E, std::size_t N>
constexpr std::array<Field, N> field_table(Field (*describe)(E)) {
    std::array<Field, N> table{};
    for (std::size_t i = 0; i < N; ++i) {
        table[i] = describe(static_cast<E>(i));
        if (table[i].key.empty()) throw "a field of the enum has no key";
    }
    if (!describe(static_cast<E>(N)).key.empty()) throw "the enum has more than N fields";
    return table;
}

// Every error this reader produces carries ErrorKind::InvalidData and the message
// "<description> at line L column C".
//
// Usage for a record (field callbacks get the field's index in declared order):
//
//   static constexpr json::Field kChunkFields[] = {
//       {"hash"}, {"offset"}, {"length"}, {"compressed_size", json::Presence::Optional}};
//   static constexpr json::Record kChunk{"ChunkInfo", kChunkFields};
//
//   vrn::Status read_chunk(json::Reader& r, ChunkInfo& c) {
//       return r.read_record(kChunk, [&](json::Reader& r, std::size_t field) -> vrn::Status {
//           switch (field) {
//               case 0: return r.read_string(c.hash);
//               case 1: return r.read_u64(c.offset);
//               case 2: return r.read_u64(c.length);
//               case 3: return r.read_optional(c.compressed_size,
//                                              [](json::Reader& r, std::uint64_t& v) { return
//                                              r.read_u64(v); });
//           }
//           return vrn::ok();
//       });
//   }
//
//   vrn::Result<ChunkInfo> parse(std::string_view text) {
//       ChunkInfo c;
//       VRN_TRY_VOID(json::read_document(text, json::Utf8::Trusted,
//                                        [&](json::Reader& r) { return read_chunk(r, c); }));
//       return c;
//   }
//
// Reading rules: only space, tab, line feed and carriage return between tokens (a byte-order
// mark is "expected value" at line 1 column 1); keys compared byte for byte after unescaping;
// a key the record does not define is skipped with its value, which must still be well-formed;
// a defined key given twice is "duplicate field `key`"; numbers with a fraction or exponent, or
// too large for 64 bits, are floating point and never read as integers.
class Reader {
  public:
    explicit Reader(std::string_view input, Utf8 utf8 = Utf8::Trusted);

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // ---- scalars ---------------------------------------------------------------------------
    // Each reads one whole value. A value of another JSON type fails with
    // "invalid type: <found>, expected <expected>"; found is `string "text"`, `integer `5``,
    // `floating point `1.5``, `boolean `true``, `null`, `map` or `sequence`.

    // A string; the view is valid until the next call on this reader.
    vrn::Result<std::string_view> read_str(std::string_view expected = "a string");
    vrn::Status read_string(std::string& out, std::string_view expected = "a string");

    vrn::Status read_bool(bool& out, std::string_view expected = "a boolean");

    // Non-negative integers up to `max`; a negative integer or one above max fails with
    // "invalid value: integer `N`, expected <expected>".
    vrn::Result<std::uint64_t> read_unsigned(std::uint64_t max, std::string_view expected);
    vrn::Status read_u64(std::uint64_t& out) { return read_uint_into(out, "u64"); }
    vrn::Status read_u32(std::uint32_t& out) { return read_uint_into(out, "u32"); }
    vrn::Status read_u16(std::uint16_t& out) { return read_uint_into(out, "u16"); }
    vrn::Status read_u8(std::uint8_t& out) { return read_uint_into(out, "u8"); }
    // Any integer that fits i64 ("invalid value" above i64's maximum).
    vrn::Result<std::int64_t> read_i64(std::string_view expected = "i64");

    // `null` itself (a unit value); anything else is "invalid type: ..., expected <expected>".
    vrn::Status read_null(std::string_view expected = "unit");

    // For optional values: skips white space; when the next value is `null` it is consumed and
    // true is returned; otherwise nothing is consumed and false is returned.
    vrn::Result<bool> take_null();

    // out = none on `null`, else read(reader, value) into a fresh value and out = it.
    template <typename T, typename F>
    vrn::Status read_optional(std::optional<T>& out, F&& read);

    // An enumeration written as a string naming the variant or as an object with exactly one
    // member whose key names it and whose value is null. Returns the index into `names`.
    // Unknown: "unknown variant `x`, expected one of `a`, `b`" (or "expected `a`" for one name).
    vrn::Result<std::size_t> read_variant(std::span<const std::string_view> names);
    vrn::Result<std::size_t> read_variant(std::initializer_list<std::string_view> names) {
        return read_variant(std::span<const std::string_view>(names.begin(), names.size()));
    }

    // ---- containers ------------------------------------------------------------------------

    // A record in object form (keys in any order) or in positional array form.
    // read_field(Reader&, std::size_t index) -> vrn::Status reads the value of field `index`.
    // Errors: "missing field `k`", "duplicate field `k`", "invalid length N, expected struct
    // <name> with <count> elements", "trailing characters" after the last element, and
    // "invalid type: ..., expected struct <name>" for any other value.
    template <typename F>
    vrn::Status read_record(const Record& record, F&& read_field);

    // An array: each(Reader&) -> vrn::Status is called once per element.
    template <typename F>
    vrn::Status read_seq(F&& each, std::string_view expected = "a sequence");

    // An object of arbitrary keys: each(std::string_view key, Reader&) -> vrn::Status per
    // member. The key view stays valid until the value reading reads a key of its own, so
    // copy it first when the value is itself an object.
    template <typename F>
    vrn::Status read_map(F&& each, std::string_view expected = "a map");

    // Reads and discards one well-formed value of any type and depth (no recursion).
    vrn::Status skip_value();

    // ---- state and errors ------------------------------------------------------------------

    // What the next value is, after skipping white space. End of input is
    // "EOF while parsing a value"; a byte no value starts with is "expected value".
    vrn::Result<ValueKind> peek_kind();

    // Ends a document: given the status of reading the top-level value, places a pending
    // custom error at the current position, or checks that only white space follows
    // ("trailing characters").
    vrn::Status finish(vrn::Status value_status = {});

    // An error at the current position (e.g. a string that does not parse as a version,
    // raised right after reading the string).
    vrn::Error error_here(std::string_view description) const;
    // An error whose position is decided by the enclosing record (like "missing field"): it is
    // placed where that record's reading stops. Return it from a field callback.
    vrn::Error custom_error(std::string description);

    // Bytes consumed so far, and the whole input (with offset(), a value's own text can be cut
    // out: note the offset at peek_kind(), skip_value(), and take the bytes between).
    std::size_t offset() const { return pos_; }
    std::string_view input() const { return in_; }
    Position position_of(std::size_t offset) const;

  private:
    using FieldFn = vrn::Status (*)(void* ctx, Reader& r, std::size_t index);
    using ElemFn = vrn::Status (*)(void* ctx, Reader& r);
    using MemberFn = vrn::Status (*)(void* ctx, std::string_view key, Reader& r);

    vrn::Status read_record_impl(const Record& record, FieldFn fn, void* ctx);
    vrn::Status read_seq_impl(std::string_view expected, ElemFn fn, void* ctx);
    vrn::Status read_map_impl(std::string_view expected, MemberFn fn, void* ctx);
    vrn::Status skip_number();

    template <typename U>
    vrn::Status read_uint_into(U& out, std::string_view expected) {
        auto v = read_unsigned(static_cast<std::uint64_t>(static_cast<U>(~U{0})), expected);
        if (!v) return std::unexpected(std::move(v).error());
        out = static_cast<U>(*v);
        return {};
    }

    friend struct ReaderAccess;

    std::string_view in_;
    std::size_t pos_ = 0;
    Utf8 utf8_;
    std::string scratch_;      // decoded string values with escapes
    std::string key_scratch_;  // decoded keys with escapes
    std::vector<std::uint8_t> skip_stack_;
    bool pending_custom_ = false;  // the last error still needs its record's position
    std::string pending_desc_;
};

// Reads a whole document: read(Reader&) -> vrn::Status reads the top-level value, then only
// white space may follow.
template <typename F>
vrn::Status read_document(std::string_view input, Utf8 utf8, F&& read);

// ---- writing -------------------------------------------------------------------------------

// Appends `text` as a JSON string: quotation mark and backslash escaped with a backslash,
// U+0008, U+0009, U+000A, U+000C, U+000D as \b \t \n \f \r, other controls below U+0020 as
// \u00XX (lower-case hex), everything else as its bytes.
void write_string(std::string& out, std::string_view text);

// A streaming writer. Compact: no white space at all. Pretty: members and elements each on
// their own line indented two spaces per level, "key": value, empty containers as {} and [].
// The caller keeps the structure balanced (a mistake is a Fault).
class Writer {
  public:
    enum class Style : std::uint8_t { Compact, Pretty };
    explicit Writer(Style style = Style::Compact) : style_(style) {}

    Writer& begin_object();
    Writer& end_object();
    Writer& begin_array();
    Writer& end_array();
    Writer& key(std::string_view k);  // inside an object, before each value

    Writer& string(std::string_view v);
    Writer& boolean(bool v);
    Writer& null();
    Writer& u64(std::uint64_t v);
    Writer& i64(std::int64_t v);
    // Already-formed JSON text for one value, copied as it is.
    Writer& raw_value(std::string_view json);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

  private:
    void before_value();
    void newline_indent();

    struct Level {
        bool is_object;
        bool empty = true;
    };
    Style style_;
    std::string out_;
    std::vector<Level> levels_;
    bool after_key_ = false;
};

// ---- template definitions ------------------------------------------------------------------

template <typename T, typename F>
vrn::Status Reader::read_optional(std::optional<T>& out, F&& read) {
    auto is_null = take_null();
    if (!is_null) return std::unexpected(std::move(is_null).error());
    if (*is_null) {
        out.reset();
        return {};
    }
    T value{};
    vrn::Status st = read(*this, value);
    if (!st) return st;
    out = std::move(value);
    return {};
}

template <typename F>
vrn::Status Reader::read_record(const Record& record, F&& read_field) {
    using Fn = std::remove_reference_t<F>;
    return read_record_impl(
        record,
        [](void* ctx, Reader& r, std::size_t index) -> vrn::Status {
            return (*static_cast<Fn*>(ctx))(r, index);
        },
        const_cast<void*>(static_cast<const void*>(std::addressof(read_field))));
}

template <typename F>
vrn::Status Reader::read_seq(F&& each, std::string_view expected) {
    using Fn = std::remove_reference_t<F>;
    return read_seq_impl(
        expected, [](void* ctx, Reader& r) -> vrn::Status { return (*static_cast<Fn*>(ctx))(r); },
        const_cast<void*>(static_cast<const void*>(std::addressof(each))));
}

template <typename F>
vrn::Status Reader::read_map(F&& each, std::string_view expected) {
    using Fn = std::remove_reference_t<F>;
    return read_map_impl(
        expected,
        [](void* ctx, std::string_view key, Reader& r) -> vrn::Status {
            return (*static_cast<Fn*>(ctx))(key, r);
        },
        const_cast<void*>(static_cast<const void*>(std::addressof(each))));
}

template <typename F>
vrn::Status read_document(std::string_view input, Utf8 utf8, F&& read) {
    Reader r(input, utf8);
    return r.finish(read(r));
}

}  // namespace vrn_utilities::json
