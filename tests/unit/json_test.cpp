/*
 * Pins a JSON reader and writer by exact text: values, error wording, and the line and column of
 * an error. A typical reader test gives read_document a callback that pulls typed values from the
 * Reader, reduces the outcome to "ok" or the error text, and compares that with a table. A column
 * counts the bytes of its line taken so far, so an empty text fails at column 0 and a bad first
 * byte at column 1. The writer tests go from calls to text, and there misuse throws instead of
 * returning a status.
 */
#include "utilities/json/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace json = vrn_utilities::json;

namespace {

// A small record exercising every field kind.
struct Sample {
    std::string name;
    std::uint8_t level = 0;
    std::optional<std::uint64_t> size;
    bool flag = false;
    std::vector<std::string> tags;
};

// The place in this table is the index that read_record gives its callback, so it must match the
// cases in read_sample; it also sets the order of the array form. An Optional field may be left
// out of an object but not out of an array, where ["a",1] fails with length 2. A Defaulted field
// may be missing from the end of an array too, as in ["a",1,null].
constexpr json::Field kSampleFields[] = {
    {"name"},
    {"level"},
    {"size", json::Presence::Optional},
    {"flag", json::Presence::Defaulted},
    {"tags", json::Presence::Defaulted},
};
constexpr json::Record kSample{"Sample", kSampleFields};

// The callback has to consume the value of the field it is given. Fields that do not occur keep
// the initial values of Sample.
vrn::Status read_sample(json::Reader& r, Sample& s) {
    return r.read_record(kSample, [&](json::Reader& r, std::size_t field) -> vrn::Status {
        switch (field) {
            case 0:
                return r.read_string(s.name);
            case 1:
                return r.read_u8(s.level);
            case 2:
                // A null leaves size empty without running the inner callback, which reads the
                // other values and so refuses "big" as no u64.
                return r.read_optional(
                    s.size, [](json::Reader& r, std::uint64_t& v) { return r.read_u64(v); });
            case 3:
                return r.read_bool(s.flag);
            case 4:
                return r.read_seq(
                    [&](json::Reader& r) { return r.read_string(s.tags.emplace_back()); });
        }
        // Indexes 0 to 4 have a case above. A sixth field added to the table alone would come here
        // and return with its value still unread.
        return vrn::ok();
    });
}

// "ok" or the error's text.
std::string outcome(std::string_view text, json::Utf8 utf8 = json::Utf8::Trusted) {
    Sample s;
    vrn::Status st =
        json::read_document(text, utf8, [&](json::Reader& r) { return read_sample(r, s); });
    return st ? "ok" : st.error().full_text();
}

template <typename F>
std::string outcome_of(std::string_view text, F&& read) {
    // For values that are not a Sample. Going through read_document also checks what follows the
    // value, so [1] 2 fails on its trailing 2.
    vrn::Status st = json::read_document(text, json::Utf8::Trusted, read);
    return st ? "ok" : st.error().full_text();
}

struct Case {
    std::string_view text;
    std::string_view expected;
};

// Scalars of the wrong type are reported at their last byte, but a list or map before its opening
// bracket: in {"name":[1]} the bracket is byte 9 and the column is 8. A duplicate field is
// reported right after the second key, at column 18, before its value is read. A whole number that
// does not fit is an invalid value, while one with a fraction or exponent, even 1e2, is an invalid
// type.
TEST(JsonRecord, ErrorTextsAndPositions) {
    const Case cases[] = {
        {R"({"name":"a","level":1})", "ok"},
        {R"(  {"level":1,"name":"a"}  )"
         "\n\n",
         "ok"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\xEF\xBB\xBF{\"name\":\"a\",\"level\":1}", "expected value at line 1 column 1"},
        {"{}", "missing field `name` at line 1 column 2"},
        {R"({"name":"a"})", "missing field `level` at line 1 column 12"},
        {R"({"name":"a","name":"a","level":1})", "duplicate field `name` at line 1 column 18"},
        {R"({"name":"a","level":1} {})", "trailing characters at line 1 column 24"},
        {R"({"name":"a","level":1}x)", "trailing characters at line 1 column 23"},
        {R"({"name":"a","level":1,})", "trailing comma at line 1 column 23"},
        {R"({"name":"a" "level":1})", "expected `,` or `}` at line 1 column 13"},
        {R"({"name" "a"})", "expected `:` at line 1 column 9"},
        {R"({name:1})", "key must be a string at line 1 column 2"},
        {R"({"name":"a")", "EOF while parsing an object at line 1 column 11"},
        {R"({"name":"a)", "EOF while parsing a string at line 1 column 10"},
        {R"({"name":)", "EOF while parsing a value at line 1 column 8"},
        {R"({"name":nul})", "expected ident at line 1 column 12"},
        {R"({"name":1})", "invalid type: integer `1`, expected a string at line 1 column 9"},
        {R"({"name":null})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"name":true})", "invalid type: boolean `true`, expected a string at line 1 column 12"},
        {R"({"name":[1]})", "invalid type: sequence, expected a string at line 1 column 8"},
        {R"({"name":{}})", "invalid type: map, expected a string at line 1 column 8"},
        {R"({"name":"a","level":"1"})",
         "invalid type: string \"1\", expected u8 at line 1 column 23"},
        {R"({"name":"a","level":256})",
         "invalid value: integer `256`, expected u8 at line 1 column 23"},
        {R"({"name":"a","level":-1})",
         "invalid value: integer `-1`, expected u8 at line 1 column 22"},
        {R"({"name":"a","level":1.0})",
         "invalid type: floating point `1.0`, expected u8 at line 1 column 23"},
        {R"({"name":"a","level":1e2})",
         "invalid type: floating point `100.0`, expected u8 at line 1 column 23"},
        {R"({"name":"a","level":01})", "invalid number at line 1 column 22"},
        {R"({"name":"a","level":1.})", "invalid number at line 1 column 23"},
        {R"({"name":"a","level":-})", "invalid number at line 1 column 22"},
        {R"({"name":"a","level":1e})", "invalid number at line 1 column 23"},
        {R"({"name":"a","level":1e999})", "number out of range at line 1 column 25"},
        {"{\"name\":\"a\",\n  \"level\":x}", "expected value at line 2 column 11"},
        {"[\"a\",1,null,true,[\"t\"]]", "ok"},
        {R"(["a",1,null])", "ok"},
        {R"(["a",1])",
         "invalid length 2, expected struct Sample with 5 elements at line 1 column 7"},
        {R"(["a"])", "invalid length 1, expected struct Sample with 5 elements at line 1 column 5"},
        {R"([])", "invalid length 0, expected struct Sample with 5 elements at line 1 column 2"},
        {R"(["a",1,null,true,[],5])", "trailing characters at line 1 column 21"},
        {R"(["a",1,null,true,[],])", "trailing comma at line 1 column 21"},
        {R"("Sample")",
         "invalid type: string \"Sample\", expected struct Sample at line 1 column 8"},
        {R"(12)", "invalid type: integer `12`, expected struct Sample at line 1 column 2"},
        {R"({"name":"a","level":1,"size":null})", "ok"},
        {R"({"name":"a","level":1,"size":"big"})",
         "invalid type: string \"big\", expected u64 at line 1 column 34"},
        {R"({"name":"a","level":1,"tags":["x",]})", "trailing comma at line 1 column 35"},
        {R"({"name":"a","level":1,"tags":["x" "y"]})", "expected `,` or `]` at line 1 column 35"},
        {R"({"name":"a","level":1,"tags":["x")", "EOF while parsing a list at line 1 column 33"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

TEST(JsonRecord, ReadsValuesInAnyOrderAndPositionally) {
    Sample a;
    ASSERT_TRUE(json::read_document(
        R"({"tags":["x","y"],"size":7,"level":255,"flag":true,"name":"n\u00e9"})",
        json::Utf8::Trusted, [&](json::Reader& r) { return read_sample(r, a); }));
    EXPECT_EQ(a.name, "n\xC3\xA9");
    EXPECT_EQ(a.level, 255);
    EXPECT_EQ(a.size, 7u);
    EXPECT_TRUE(a.flag);
    EXPECT_EQ(a.tags, (std::vector<std::string>{"x", "y"}));

    Sample b;
    ASSERT_TRUE(json::read_document(R"(["n\u00e9",255,7,true,["x","y"]])", json::Utf8::Trusted,
                                    [&](json::Reader& r) { return read_sample(r, b); }));
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.size, a.size);
    EXPECT_EQ(b.tags, a.tags);
}

TEST(JsonRecord, UnknownKeysAreSkippedButMustBeWellFormed) {
    const Case cases[] = {
        {R"({"x":{"y":[1,2.5e-3,{"z":null}],"w":"\u0000\ud800"},"name":"a","level":1})", "ok"},
        {R"({"Name":"a","name":"a","level":1})", "ok"},
        {R"({"x":"unterminated,"name":"a","level":1})", "expected `,` or `}` at line 1 column 21"},
        {R"({"x":"abc)", "EOF while parsing a string at line 1 column 9"},
        {R"({"x":[1,],"name":"a","level":1})", "expected value at line 1 column 9"},
        {R"({"x":{"a":1,},"name":"a","level":1})", "key must be a string at line 1 column 13"},
        {R"({"x":{"a" 1}})", "expected `:` at line 1 column 11"},
        {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
        {R"({"x":{"a":1 "b":2}})", "expected `,` or `}` at line 1 column 13"},
        {R"({"x":[)", "EOF while parsing a list at line 1 column 6"},
        {R"({"x":[1)", "EOF while parsing a list at line 1 column 7"},
        {R"({"x":{"a":1)", "EOF while parsing an object at line 1 column 11"},
        {R"({"x":"\q"})", "invalid escape at line 1 column 8"},
        {R"({"x":01})", "invalid number at line 1 column 7"},
        {R"({"x":1e999,"name":"a","level":1})", "ok"},
        {R"({"x":tru})", "expected ident at line 1 column 9"},
        {"{\"x\":\"a\tb\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

TEST(JsonRecord, DeeplyNestedUnknownValueIsSkippedWithoutRecursion) {
    // A skip that called itself for each level would need 100000 nested calls here and could
    // exhaust the stack.
    constexpr std::size_t kDepth = 100000;
    std::string doc = R"({"deep":)";
    for (std::size_t i = 0; i < kDepth; ++i) doc += (i % 2 == 0) ? "[" : "{\"k\":";
    doc += "0";
    // Closers run from the innermost level outwards, so i counts down and the same parity test
    // picks the matching bracket. The condition tests i before lowering it, so the body still runs
    // for 0 although the counter is unsigned.
    for (std::size_t i = kDepth; i-- > 0;) doc += (i % 2 == 0) ? "]" : "}";
    doc += R"(,"name":"a","level":1})";
    EXPECT_EQ(outcome(doc), "ok");

    std::string unterminated = R"({"deep":)" + std::string(kDepth, '[');
    // The text {"deep": takes 8 bytes and each bracket adds one, so the input ends at column 8 +
    // kDepth.
    EXPECT_EQ(outcome(unterminated),
              fmt::format("EOF while parsing a list at line 1 column {}", 8 + kDepth));
}

TEST(JsonStrings, EscapesAndUnicode) {
    const Case cases[] = {
        {R"("\"\\\/\b\f\n\r\t")", "ok"},
        {R"("\ud83d\ude00")", "ok"},
        {R"("\ud83d")", "unexpected end of hex escape at line 1 column 8"},
        {R"("\ud83dx")", "unexpected end of hex escape at line 1 column 8"},
        {R"("\ud83d\n")", "unexpected end of hex escape at line 1 column 9"},
        {R"("\ud83d\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        {R"("\ude00")", "lone leading surrogate in hex escape at line 1 column 7"},
        {R"("\u12G4")", "invalid escape at line 1 column 7"},
        {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
        {R"("\x")", "invalid escape at line 1 column 3"},
        {"\"a\nb\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"\"a", "EOF while parsing a string at line 1 column 2"},
        {"\"a\\", "EOF while parsing a string at line 1 column 3"},
    };
    for (const Case& c : cases) {
        std::string value;
        EXPECT_EQ(outcome_of(c.text, [&](json::Reader& r) { return r.read_string(value); }),
                  c.expected)
            << c.text;
    }
    std::string value;
    ASSERT_TRUE(json::read_document(R"("\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")", json::Utf8::Trusted,
                                    [&](json::Reader& r) { return r.read_string(value); }));
    EXPECT_EQ(value, "\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

// Validation covers the strings that are read, keys included, even a key that matches no field. It
// reports at the closing quote: byte 12 for the value, byte 5 for the key. A skipped value is not
// validated, and Trusted accepts the same bytes without complaint.
TEST(JsonStrings, InvalidUtf8IsRefusedOnlyWhenValidatingReadStrings) {
    const std::string bad_value = "{\"name\":\"a\xFF\",\"level\":1}";
    const std::string bad_key = "{\"n\xC3\":\"a\",\"name\":\"a\",\"level\":1}";
    const std::string bad_skipped = "{\"x\":\"\xFF\",\"name\":\"a\",\"level\":1}";
    EXPECT_EQ(outcome(bad_value, json::Utf8::Validate),
              "invalid unicode code point at line 1 column 12");
    EXPECT_EQ(outcome(bad_key, json::Utf8::Validate),
              "invalid unicode code point at line 1 column 5");
    EXPECT_EQ(outcome(bad_skipped, json::Utf8::Validate), "ok");
    EXPECT_EQ(outcome(bad_value, json::Utf8::Trusted), "ok");
}

// Strings are scanned many bytes a step: a quotation mark, escape, control byte or non-ASCII
// byte must be found at every place within and across those steps, with the same value or the
// same error position as a byte-by-byte reading gives.
TEST(JsonStrings, SpecialBytesAtEveryPlace) {
    struct Special {
        std::string_view raw;      // as written inside the quotes
        std::string_view decoded;  // the value read when it reads
        std::string_view error;    // the error (without its position) when reading fails
        bool validate_only;        // the error holds only when validating UTF-8
    };
    // The decoded text also matters for the two invalid UTF-8 rows, because Trusted returns those
    // bytes unchanged. C3 announces a second byte, and the b that follows it cannot be one.
    const Special specials[] = {
        {"\\n", "\n", "", false},
        {"\\\"", "\"", "", false},
        {"\\u00e9", "\xC3\xA9", "", false},
        {"\xC3\xA9", "\xC3\xA9", "", false},
        {"\x7F", "\x7F", "", false},
        {"\x01", "", "control character (\\u0000-\\u001F) found while parsing a string", false},
        {"\x1F", "", "control character (\\u0000-\\u001F) found while parsing a string", false},
        {"\xFF", "\xFF", "invalid unicode code point", true},
        {"\xC3", "\xC3", "invalid unicode code point", true},
    };
    // The 35 lengths move the special byte past the 8, 16 and 32 byte marks; with nine specials
    // and two modes this makes 630 documents.
    for (std::size_t before = 0; before <= 34; ++before) {
        for (const Special& sp : specials) {
            const std::string head(before, 'a');
            const std::string tail(5, 'b');
            const std::string text =
                "[\"" + head + std::string(sp.raw) + tail + "\"]      " + std::string(17, ' ');
            for (const json::Utf8 utf8 : {json::Utf8::Trusted, json::Utf8::Validate}) {
                std::string value;
                vrn::Status st = json::read_document(text, utf8, [&](json::Reader& r) {
                    return r.read_seq([&](json::Reader& r) { return r.read_string(value); });
                });
                // A validate_only row fails in one mode alone: FF is an error under Validate and
                // an ordinary value under Trusted. Rows with an empty error text have to read in
                // both.
                const bool fails =
                    !sp.error.empty() && (!sp.validate_only || utf8 == json::Utf8::Validate);
                if (!fails) {
                    ASSERT_TRUE(st) << text << ": " << st.error().full_text();
                    EXPECT_EQ(value, head + std::string(sp.decoded) + tail) << text;
                    continue;
                }
                ASSERT_FALSE(st) << text;
                // A control byte is reported at itself, invalid UTF-8 after the closing quote.
                const std::size_t column =
                    sp.validate_only ? 2 + before + sp.raw.size() + 6 : 2 + before + 1;
                // The 2 in the column is the opening bracket and quote, and the 6 is the tail of
                // five bytes plus the closing quote. With before = 3, a raw FF gives 2 + 3 + 1 + 6
                // = 12, while a control byte in the same place gives 2 + 3 + 1 = 6.
                EXPECT_EQ(st.error().full_text(),
                          fmt::format("{} at line 1 column {}", sp.error, column))
                    << text;
            }
        }
    }
}

TEST(JsonNumbers, EdgesOf64Bits) {
    struct NumberCase {
        std::string_view text;
        std::string_view as_u64;
        std::string_view as_i64;
    };
    // Whole numbers from -9223372036854775808 to 18446744073709551615 stay integers, and one
    // outside the wanted type is an invalid value. One step beyond either end makes a floating
    // point number and so an invalid type; -0 is floating point as well. Overflow such as 1E400 is
    // an error, underflow such as 1e-400 gives 0.0, and zero stays zero under a huge exponent.
    const NumberCase cases[] = {
        {"0", "0", "0"},
        {"18446744073709551615", "18446744073709551615",
         "invalid value: integer `18446744073709551615`, expected i64 at line 1 column 20"},
        {"18446744073709551616",
         "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 20",
         "invalid type: floating point `18446744073709552000.0`, expected i64 at line 1 column 20"},
        {"9223372036854775807", "9223372036854775807", "9223372036854775807"},
        {"9223372036854775808", "9223372036854775808",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
        {"-9223372036854775808",
         "invalid value: integer `-9223372036854775808`, expected u64 at line 1 column 20",
         "-9223372036854775808"},
        {"-9223372036854775809",
         "invalid type: floating point `-9223372036854776000.0`, expected u64 at line 1 column 20",
         "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 20"},
        {"-0", "invalid type: floating point `-0.0`, expected u64 at line 1 column 2",
         "invalid type: floating point `-0.0`, expected i64 at line 1 column 2"},
        {"1.5", "invalid type: floating point `1.5`, expected u64 at line 1 column 3",
         "invalid type: floating point `1.5`, expected i64 at line 1 column 3"},
        {"1E400", "number out of range at line 1 column 5",
         "number out of range at line 1 column 5"},
        {"1e2147483647", "number out of range at line 1 column 12",
         "number out of range at line 1 column 12"},
        {"1.5e21474836480", "number out of range at line 1 column 14",
         "number out of range at line 1 column 14"},
        {"0.0e99999999999", "invalid type: floating point `0.0`, expected u64 at line 1 column 15",
         "invalid type: floating point `0.0`, expected i64 at line 1 column 15"},
        {"-1e-99999999999", "invalid type: floating point `-0.0`, expected u64 at line 1 column 15",
         "invalid type: floating point `-0.0`, expected i64 at line 1 column 15"},
        {"1e-400", "invalid type: floating point `0.0`, expected u64 at line 1 column 6",
         "invalid type: floating point `0.0`, expected i64 at line 1 column 6"},
        {"0.000001", "invalid type: floating point `0.000001`, expected u64 at line 1 column 8",
         "invalid type: floating point `0.000001`, expected i64 at line 1 column 8"},
        {"00", "invalid number at line 1 column 2", "invalid number at line 1 column 2"},
    };
    for (const NumberCase& c : cases) {
        std::uint64_t u = 0;
        std::string got_u = outcome_of(c.text, [&](json::Reader& r) { return r.read_u64(u); });
        if (got_u == "ok") got_u = std::to_string(u);
        EXPECT_EQ(got_u, c.as_u64) << c.text;
    }
    for (const NumberCase& c : cases) {
        std::string value;
        std::string got = outcome_of(c.text, [&](json::Reader& r) -> vrn::Status {
            // read_i64 returns its value instead of filling a parameter, so the callback has to
            // pass the error on and keep the number itself.
            auto v = r.read_i64();
            if (!v) return std::unexpected(v.error());
            value = std::to_string(*v);
            return vrn::ok();
        });
        EXPECT_EQ(got == "ok" ? value : got, c.as_i64) << c.text;
    }
    std::uint64_t u = 0;
    EXPECT_EQ(outcome_of("+1", [&](json::Reader& r) { return r.read_u64(u); }),
              "expected value at line 1 column 1");
}

// Integers are read eight digits a step where eight bytes remain: every length and every kind
// of byte after the digits must read as it does at the very end of the text.
TEST(JsonNumbers, EveryLengthInsideLongerText) {
    // 19 of these digits, 9876543210987654321, still fit in 64 bits; all 20 do not and must end in
    // the floating point error.
    const std::string digits = "98765432109876543210";
    for (std::size_t len = 1; len <= digits.size(); ++len) {
        const std::string number = digits.substr(0, len);
        for (const std::string_view after : {"]", " ]", ".5]", "e1]", "E1]"}) {
            const std::string text = "[" + number + std::string(after) + "           ";
            // The same number without the closing bracket and the padding. For " ]" a space is
            // left at the end, which a document may have.
            const std::string alone = number + std::string(after.substr(0, after.size() - 1));
            auto read = [](std::string_view t, bool in_list) {
                std::uint64_t v = 0;
                std::string got = outcome_of(t, [&](json::Reader& r) -> vrn::Status {
                    if (!in_list) return r.read_u64(v);
                    return r.read_seq([&](json::Reader& r) { return r.read_u64(v); });
                });
                // Drops the position, since the bracket in front shifts the columns of the list
                // form by one.
                return got == "ok" ? std::to_string(v) : got.substr(0, got.find(" at line"));
            };
            EXPECT_EQ(read(text, true), read(alone, false)) << text;
        }
    }
    std::uint64_t v = 0;
    // The 0 at column 20 may not be followed by a digit, so the error falls on the 1 at column 21.
    // The first number was stored before that and has to survive the failure.
    EXPECT_EQ(outcome_of("[12345678901234567,0123456789]",
                         [&](json::Reader& r) {
                             return r.read_seq([&](json::Reader& r) { return r.read_u64(v); });
                         }),
              "invalid number at line 1 column 21");
    EXPECT_EQ(v, 12345678901234567u);
    std::uint8_t small = 0;
    // 25600000000 is 256 * 100000000, so its low eight bits are 0 and a check made after narrowing
    // to u8 would let it through.
    EXPECT_EQ(outcome_of("[25600000000]",
                         [&](json::Reader& r) {
                             return r.read_seq([&](json::Reader& r) { return r.read_u8(small); });
                         }),
              "invalid value: integer `25600000000`, expected u8 at line 1 column 12");
}

// 65536 and 4294967296 would both become 0 if they were narrowed before the range check.
TEST(JsonNumbers, NarrowTypes) {
    std::uint16_t port = 0;
    EXPECT_EQ(outcome_of("65535", [&](json::Reader& r) { return r.read_u16(port); }), "ok");
    EXPECT_EQ(port, 65535);
    EXPECT_EQ(outcome_of("65536", [&](json::Reader& r) { return r.read_u16(port); }),
              "invalid value: integer `65536`, expected u16 at line 1 column 5");
    std::uint32_t v = 0;
    EXPECT_EQ(outcome_of("4294967296", [&](json::Reader& r) { return r.read_u32(v); }),
              "invalid value: integer `4294967296`, expected u32 at line 1 column 10");
}

// The result is the place of the name in the list. The object form takes one key with a null
// value, so a second key is refused at column 12, after the null and before the comma. An unknown
// name is reported once it has been read, in the object form before its value; a number, list or
// boolean is refused at its first byte.
TEST(JsonVariants, StringAndObjectForms) {
    const std::initializer_list<std::string_view> names = {"auto", "light", "dark"};
    const struct {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {R"("dark")", "2"},
        {R"({"dark":null})", "2"},
        {R"( { "light" : null } )", "1"},
        {R"("Dark")",
         "unknown variant `Dark`, expected one of `auto`, `light`, `dark` at line 1 column 6"},
        {R"({"Dark":null})",
         "unknown variant `Dark`, expected one of `auto`, `light`, `dark` at line 1 column 7"},
        {R"({"dark":1})", "invalid type: integer `1`, expected unit at line 1 column 9"},
        {R"({"dark":null,"auto":null})", "expected value at line 1 column 12"},
        {R"({"dark":null)", "EOF while parsing an object at line 1 column 12"},
        {R"(1)", "expected value at line 1 column 1"},
        {R"([])", "expected value at line 1 column 1"},
        {" \n  true", "expected value at line 2 column 3"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"({1:null})",
         "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
    };
    for (const auto& c : cases) {
        // 99 is no place in names, so a success that did not set index would show up in the
        // comparison.
        std::size_t index = 99;
        std::string got = outcome_of(c.text, [&](json::Reader& r) -> vrn::Status {
            auto v = r.read_variant(names);
            if (!v) return std::unexpected(v.error());
            index = *v;
            return vrn::ok();
        });
        EXPECT_EQ(got == "ok" ? std::to_string(index) : got, c.expected) << c.text;
    }
    std::string got = outcome_of(R"("x")", [&](json::Reader& r) -> vrn::Status {
        auto v = r.read_variant({"off", "on"});
        return v ? vrn::ok() : vrn::Status(std::unexpected(v.error()));
    });
    EXPECT_EQ(got, "unknown variant `x`, expected `off` or `on` at line 1 column 3");
}

TEST(JsonMap, LaterValueOfARepeatedKeyReplacesTheEarlier) {
    std::map<std::string, std::string> names;
    auto read = [&](json::Reader& r) {
        return r.read_map([&](std::string_view key, json::Reader& r) {
            return r.read_string(names[std::string(key)]);
        });
    };
    EXPECT_EQ(outcome_of(R"({"en":"A","d\u0065":"B","en":"C"})", read), "ok");
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"de", "B"}, {"en", "C"}}));
    // The bracket has not been taken when the kind is refused, hence column 0.
    EXPECT_EQ(outcome_of(R"(["en"])", read),
              "invalid type: sequence, expected a map at line 1 column 0");
    EXPECT_EQ(outcome_of(R"({"en":1})", read),
              "invalid type: integer `1`, expected a string at line 1 column 7");
}

// The error gets its place after the callback has returned, not where the null ends, which is byte
// 9 in the first text. By then the record reader has moved on: past the space before the comma at
// 10, over the closing brace at 11, and in the array form past the comma and space at 7.
TEST(JsonRecord, CustomErrorIsPlacedWhereTheRecordEnds) {
    static constexpr json::Field fields[] = {{"v"}, {"w", json::Presence::Optional}};
    static constexpr json::Record record{"R", fields};
    auto read = [&](json::Reader& r) {
        return r.read_record(record, [&](json::Reader& r, std::size_t field) -> vrn::Status {
            // take_null consumes the value only if it is null. Otherwise the value is still there
            // for skip_value, as the [1] case needs.
            if (field == 0 && *r.take_null())
                return std::unexpected(r.custom_error("null is not allowed for this field"));
            return r.skip_value();
        });
    };
    EXPECT_EQ(outcome_of(R"({"v":null , "w":1})", read),
              "null is not allowed for this field at line 1 column 10");
    EXPECT_EQ(outcome_of(R"({"v":null })", read),
              "null is not allowed for this field at line 1 column 11");
    EXPECT_EQ(outcome_of(R"([null, 1])", read),
              "null is not allowed for this field at line 1 column 7");
    EXPECT_EQ(outcome_of(R"([1])", read),
              "invalid length 1, expected struct R with 2 elements at line 1 column 3");
}

// Making a custom error must not leave a mark that later errors pick up. The type error keeps its
// own text and column 6, and when the callback succeeds, the duplicate check still reports its own
// error.
TEST(JsonRecord, DroppedCustomErrorDoesNotReplaceALaterError) {
    static constexpr json::Field fields[] = {{"v"}};
    static constexpr json::Record record{"R", fields};
    auto read = [&](json::Reader& r) {
        return r.read_record(record, [&](json::Reader& r, std::size_t) -> vrn::Status {
            (void)r.custom_error("dropped");
            std::string s;
            return r.read_string(s);
        });
    };
    EXPECT_EQ(outcome_of(R"({"v":1})", read),
              "invalid type: integer `1`, expected a string at line 1 column 6");
    EXPECT_EQ(outcome_of(R"({"v":"x","v":"y"})", read), "duplicate field `v` at line 1 column 12");
}

TEST(JsonSkip, AnyWellFormedValue) {
    const Case cases[] = {
        {"null", "ok"},
        {"true", "ok"},
        {"-1.5e+3", "ok"},
        {R"("\u0000")", "ok"},
        {"[]", "ok"},
        {"{}", "ok"},
        {R"([{"a":[{}]},[[]]])", "ok"},
        {"[1,]", "expected value at line 1 column 4"},
        {"-", "invalid number at line 1 column 1"},
        {"1.e1", "invalid number at line 1 column 3"},
        {"]", "expected value at line 1 column 1"},
        {"[1] 2", "trailing characters at line 1 column 5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome_of(c.text, [](json::Reader& r) { return r.skip_value(); }), c.expected)
            << c.text;
}

TEST(JsonWriter, StringEscaping) {
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\", R"("q\"b\\")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string_view("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"/ \xC3\xA9 \xF0\x9F\x98\x80", "\"/ \xC3\xA9 \xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) {
        std::string out;
        json::write_string(out, c.in);
        EXPECT_EQ(out, c.out);
    }
}

TEST(JsonWriter, CompactAndPretty) {
    // One sequence of calls feeds both styles, so the outputs may differ in white space alone. The
    // writer adds commas and colons itself; the caller gives a key before each value in an object
    // and closes what it opened.
    auto build = [](json::Writer& w) {
        w.begin_object();
        w.key("version").u64(1);
        w.key("list").begin_array().u64(1).i64(-2).end_array();
        w.key("empty_list").begin_array().end_array();
        w.key("empty_map").begin_object().end_object();
        w.key("nested").begin_object().key("ok").boolean(true).key("none").null().end_object();
        w.key("note").string("a\"b");
        w.end_object();
    };
    json::Writer compact;
    build(compact);
    EXPECT_EQ(
        compact.text(),
        R"({"version":1,"list":[1,-2],"empty_list":[],"empty_map":{},"nested":{"ok":true,"none":null},"note":"a\"b"})");
    json::Writer pretty(json::Writer::Style::Pretty);
    build(pretty);
    // Pretty indents by two spaces a level, keeps empty lists and maps on one line and ends
    // without a newline.
    EXPECT_EQ(pretty.text(),
              "{\n"
              "  \"version\": 1,\n"
              "  \"list\": [\n"
              "    1,\n"
              "    -2\n"
              "  ],\n"
              "  \"empty_list\": [],\n"
              "  \"empty_map\": {},\n"
              "  \"nested\": {\n"
              "    \"ok\": true,\n"
              "    \"none\": null\n"
              "  },\n"
              "  \"note\": \"a\\\"b\"\n"
              "}");
}

// Wrong calls throw vrn::Fault, whereas bad input to the reader comes back as an error value. The
// two cases are closing an object that was not opened and giving a value inside an object without
// a key.
TEST(JsonWriter, UnbalancedUseIsAFault) {
    json::Writer w;
    EXPECT_THROW(w.end_object(), vrn::Fault);
    json::Writer v;
    v.begin_object();
    EXPECT_THROW(v.u64(1), vrn::Fault);
}

TEST(JsonReader, PeekKindAndPosition) {
    json::Reader r(" \n  [1]");
    EXPECT_EQ(*r.peek_kind(), json::ValueKind::Array);
    EXPECT_EQ(r.position_of(r.offset()), (json::Position{2, 2}));
    json::Reader bad("  @");
    EXPECT_EQ(bad.peek_kind().error().full_text(), "expected value at line 1 column 3");
    EXPECT_EQ(bad.peek_kind().error().kind(), vrn::ErrorKind::InvalidData);
}

}  // namespace
