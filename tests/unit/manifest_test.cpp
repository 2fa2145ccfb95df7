/*
 * Checks how release manifests and public key responses are read, refused and written, mostly by
 * making one textual change to a valid document. The constants build that document from the inside
 * out, chunk into file entry into manifest, and `replaced` derives a variant that `read` passes to
 * the byte reader. Accepted variants are judged by the resulting fields, refused ones by the exact
 * error text, with or without its position. The document has no whitespace, so a search text must
 * match its spelling to the letter. The later tests call path checks, feature name lookup, length
 * totals and JSON writers directly.
 */
#include "installer/manifest/manifest.h"
#include "utilities/json/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace {

namespace manifest = vrn_installer::manifest;
using manifest::Platform;

// Parentheses matter here: they select the constructor that repeats a character 64 times, while
// braces would build a two-character string from the values 64 and 'a'. The two hashes differ so
// that replacing one cannot hit the other.
const std::string kHashA(64, 'a');
const std::string kHashB(64, 'b');

// These strings are built at start-up in the order they are declared, so each piece has to stand
// above the one that embeds it: kHashB, kChunk, kFile, then kDoc.
const std::string kChunk = R"({"hash":")" + kHashB + R"(","offset":0,"length":3})";
// The entry leaves out `required` and `unavailable`, so the plain document also shows what a file
// entry gets when those keys are absent.
const std::string kFile = R"({"path":"bin/a.exe","checksum":")" + kHashA +
                          R"(","file_size":3,"gzip_after_install":false,"feature_id":"core",)"
                          R"("feature_name":{"en":"Core"},"requires":[],"chunks":[)" + kChunk + "]}";
const std::string kDoc = R"({"format_version":1,"varnel_version":"0.1.56","platform":"windows-x64",)"
                         R"("date":"2025-01-01T00:00:00Z","signature":"c2ln","revoked_key_ids":[],"files":[)" +
                         kFile + "]}";

// Changes the first match only; an empty `to` deletes it. A search text that is not found is
// recorded as a failure and the text comes back unchanged, because otherwise an "accepted" case
// could pass on the unmodified document. EXPECT is used since ASSERT cannot return from a function
// that has a result.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The span borrows the caller's characters. A temporary such as the result of `replaced` lives
// until the end of the full expression, so its bytes outlast the call.
vrn::Result<manifest::ReleaseManifest> read(std::string_view text) {
    return manifest::read_manifest_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The reader's message without its " at line L column C".
std::string description(const vrn::Error& e) {
    // Anchored at the end, so text inside the message that resembles a position stays in place.
    // Being static, the pattern is compiled on the first call and reused.
    static const std::regex kPosition(" at line [0-9]+ column [0-9]+$");
    return std::regex_replace(e.full_text(), kPosition, "");
}

TEST(ManifestReader, ReadsTheDocument) {
    auto m = read(kDoc);
    ASSERT_TRUE(m) << m.error().full_text();
    EXPECT_EQ(m->format_version, 1);
    EXPECT_EQ(m->varnel_version.to_string(), "0.1.56");
    EXPECT_EQ(m->platform, Platform::WindowsX64);
    EXPECT_EQ(vrn_utilities::time::format_rfc3339(m->date), "2025-01-01T00:00:00Z");
    EXPECT_EQ(m->signature, "c2ln");
    ASSERT_EQ(m->files.size(), 1u);
    const auto& f = m->files[0];
    EXPECT_EQ(f.path, "bin/a.exe");
    EXPECT_EQ(f.checksum, kHashA);
    EXPECT_FALSE(f.required);
    EXPECT_FALSE(f.unavailable);
    // The extra parentheses keep the commas inside the braces from being taken as macro argument
    // separators. With no `compressed_size` key in the chunk, the last member is nullopt.
    EXPECT_EQ(f.chunks, (std::vector<manifest::ChunkInfo>{{kHashB, 0, 3, std::nullopt}}));
    // The text reader must agree with the byte reader on the same document, compared as whole
    // records.
    auto text = manifest::read_manifest_text(kDoc);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, *m);
}

// One replacement to make in kDoc. `what` is a plain label in some tables, but in RefusedVariants
// it is the expected error description itself, so rewording it there changes the test.
struct Variant {
    std::string_view what;
    std::string from, to;
};

// Documents that read, with a check of what they read as.
TEST(ManifestReader, AcceptedVariants) {
    struct Case {
        Variant v;
        // The checks are captureless lambdas taking `auto&`; called through this signature they
        // deduce a const manifest, so a check cannot alter what it inspects.
        std::function<void(const manifest::ReleaseManifest&)> check;
    };
    // Many cases search for `"length":3}` with its closing brace, which lets them append members
    // at the end of the chunk object. Where null and an absent key must mean the same, as for
    // `signature`, both spellings have a case.
    const Case cases[] = {
        {{"no signature", R"("signature":"c2ln",)", ""},
         [](auto& m) { EXPECT_EQ(m.signature, std::nullopt); }},
        {{"null signature", R"("c2ln")", "null"},
         [](auto& m) { EXPECT_EQ(m.signature, std::nullopt); }},
        {{"revoked ids", R"("revoked_key_ids":[])",
          R"("revoked_key_ids":["0011223344556677","0011223344556677"])"},
         [](auto& m) { EXPECT_EQ(m.revoked_key_ids.size(), 2u); }},
        {{"flags given", R"("requires":[])",
          R"("requires":["a","a"],"required":true,"unavailable":true)"},
         [](auto& m) {
             EXPECT_TRUE(m.files[0].required);
             EXPECT_TRUE(m.files[0].unavailable);
             // Repeated entries are kept in order: the reader neither sorts the list nor removes
             // duplicates.
             EXPECT_EQ(m.files[0].requires_, (std::vector<std::string>{"a", "a"}));
         }},
        {{"compressed size", R"("length":3})", R"("length":3,"compressed_size":2})"},
         [](auto& m) { EXPECT_EQ(m.files[0].chunks[0].compressed_size, 2u); }},
        {{"null compressed size", R"("length":3})", R"("length":3,"compressed_size":null})"},
         [](auto& m) { EXPECT_EQ(m.files[0].chunks[0].compressed_size, std::nullopt); }},
        {{"unknown keys at every level", R"("length":3})",
          R"("length":3,"x":{"a":[1,2.5,{"b":[[[null]]]}],"s":"\u00e9"}})"},
         [](auto& m) { EXPECT_EQ(m.files[0].chunks[0].length, 3u); }},
        {{"unknown top-level key", R"({"format_version")",
          R"({"extra":[{"deep":{"deeper":true}}],"format_version")"},
         [](auto&) {}},
        {{"repeated language keeps the later name", R"({"en":"Core"})",
          R"({"en":"First","en":"Second","de":"Kern"})"},
         [](auto& m) {
             // Three pairs are given but "en" comes twice, so two names remain and the later "en"
             // wins. This differs from a repeated struct field, which is refused as a duplicate.
             EXPECT_EQ(m.files[0].feature_name.at("en"), "Second");
             EXPECT_EQ(m.files[0].feature_name.size(), 2u);
         }},
        {{"numeric offset", "2025-01-01T00:00:00Z", "2025-01-01T00:00:00+02:00"},
         [](auto& m) {
             // The offset is subtracted to get UTC: midnight at +02:00 is 22:00 on the previous
             // day, which here also crosses into the previous year.
             EXPECT_EQ(vrn_utilities::time::format_rfc3339(m.date), "2024-12-31T22:00:00Z");
         }},
        {{"nanoseconds", "2025-01-01T00:00:00Z", "2025-01-01T00:00:00.123456789-00:30"},
         [](auto& m) {
             // A negative offset moves the time forward, 00:00 at -00:30 becoming 00:30 UTC, and
             // all nine fractional digits survive.
             EXPECT_EQ(vrn_utilities::time::format_rfc3339(m.date),
                       "2025-01-01T00:30:00.123456789Z");
         }},
        {{"mac-arm64", "windows-x64", "mac-arm64"},
         [](auto& m) { EXPECT_EQ(m.platform, Platform::MacArm64); }},
        {{"platform object form", R"("windows-x64")", R"({"linux-x86":null})"},
         [](auto& m) { EXPECT_EQ(m.platform, Platform::LinuxX86); }},
        {{"pre-release and build", "0.1.56", "1.0.0-rc.1+build.7"},
         [](auto& m) { EXPECT_EQ(m.varnel_version.to_string(), "1.0.0-rc.1+build.7"); }},
        {{"format version 0", R"("format_version":1)", R"("format_version":0)"},
         [](auto& m) { EXPECT_EQ(m.format_version, 0); }},
        {{"upper-case checksum reads", kHashA, std::string(64, 'A')},
         [](auto& m) { EXPECT_EQ(m.files[0].checksum, std::string(64, 'A')); }},
        {{"blank lines after", "]}]}", "]}]}\n\n \r\n\t"}, [](auto&) {}},
        {{"escapes in strings", R"("core")", R"("c\/\u0061\tre")"},
         [](auto& m) { EXPECT_EQ(m.files[0].feature_id, "c/a\tre"); }},
        {{"chunk in array form", kChunk, R"([")" + kHashB + R"(",5,3,null])"},
         [](auto& m) {
             // In array form the places are hash, offset, length and compressed size, so 5 is the
             // offset and 3 the length. Different numbers are used so that a swap would show.
             EXPECT_EQ(m.files[0].chunks[0], (manifest::ChunkInfo{kHashB, 5, 3, std::nullopt}));
         }},
        {{"max u64", R"("file_size":3)", R"("file_size":18446744073709551615)"},
         [](auto& m) { EXPECT_EQ(m.files[0].file_size, UINT64_MAX); }},
    };
    for (const auto& c : cases) {
        auto m = read(replaced(kDoc, c.v.from, c.v.to));
        // Stops at the first refused variant, since the check below dereferences the result.
        ASSERT_TRUE(m) << c.v.what << ": " << m.error().full_text();
        c.check(*m);
    }
}

TEST(ManifestReader, MembersInAnotherOrderReadTheSame) {
    // The top-level members are in exactly the reverse order, so nothing may depend on
    // `format_version` being seen before the rest.
    const std::string reordered =
        R"({"files":[)" + kFile + R"(],"revoked_key_ids":[],"signature":"c2ln","date":"2025-01-01T00:00:00Z",)"
        R"("platform":"windows-x64","varnel_version":"0.1.56","format_version":1})";
    EXPECT_EQ(*read(reordered), *read(kDoc));
}

TEST(ManifestReader, ArrayFormReadsLikeTheObjectForm) {
    // Here the position of a value decides which field it fills. The file entry stays in object
    // form, which shows that the two forms can be mixed between levels.
    const std::string array =
        R"([1,"0.1.56","windows-x64","2025-01-01T00:00:00Z","c2ln",[],[)" + kFile + "]]";
    auto m = read(array);
    ASSERT_TRUE(m) << m.error().full_text();
    EXPECT_EQ(*m, *read(kDoc));
    // Six of the seven places are filled. The error is reported once the closing bracket, the 59th
    // character, has been reached.
    auto short_array = read(R"([1,"0.1.56","windows-x64","2025-01-01T00:00:00Z","c2ln",[]])");
    ASSERT_FALSE(short_array);
    EXPECT_EQ(short_array.error().full_text(),
              "invalid length 6, expected struct ReleaseManifest with 7 elements at line 1 column 59");
}

TEST(ManifestReader, RefusedVariants) {
    // A number outside the field's range is an "invalid value", while another JSON kind is an
    // "invalid type"; 1.0 counts as the latter for an integer field although it is whole. Arrays
    // have their own rule: too few elements is an "invalid length", even when the missing last
    // place is optional in object form, and too many is "trailing characters". The unterminated
    // string swallows the rest of the document, so even a skipped value has to end properly.
    const Variant cases[] = {
        {"missing field `revoked_key_ids`", R"("revoked_key_ids":[],)", ""},
        {"missing field `requires`", R"("requires":[],)", ""},
        {"missing field `feature_name`", R"("feature_name":{"en":"Core"},)", ""},
        {"missing field `length`", R"(,"length":3)", ""},
        {"duplicate field `offset`", R"("offset":0,)", R"("offset":0,"offset":0,)"},
        {"duplicate field `format_version`", R"({"format_version":1,)", R"({"format_version":1,"format_version":1,)"},
        {"invalid type: null, expected a boolean", R"("requires":[])", R"("requires":[],"required":null)"},
        {"invalid value: integer `256`, expected u8", R"("format_version":1)", R"("format_version":256)"},
        {"invalid value: integer `-1`, expected u8", R"("format_version":1)", R"("format_version":-1)"},
        {"invalid type: string \"1\", expected u8", R"("format_version":1)", R"("format_version":"1")"},
        {"invalid type: floating point `1.0`, expected u64", R"("file_size":3)", R"("file_size":1.0)"},
        {"invalid value: integer `-1`, expected u64", R"("offset":0)", R"("offset":-1)"},
        {"unknown variant `Windows-x64`, expected one of `linux-x64`, `linux-x86`, `windows-x64`, `freebsd-x64`, "
          "`mac-x64`, `mac-arm64`",
          "windows-x64", "Windows-x64"},
        {"invalid type: string \"x\", expected struct FileEntry", kFile, "\"x\""},
        {"invalid type: boolean `true`, expected struct ChunkInfo", kChunk, "true"},
        {"invalid length 3, expected struct ChunkInfo with 4 elements", kChunk, R"([")" + kHashB + R"(",0,3])"},
        {"trailing characters", kChunk, R"([")" + kHashB + R"(",0,3,null,1])"},
        {"invalid length 1, expected struct FileEntry with 10 elements", kFile, R"(["bin/a.exe"])"},
        {"trailing characters", "]}]}", "]}]} {}"},
        {"EOF while parsing a string", R"("length":3})", R"("length":3,"x":"unterminated)"},
    };
    for (const auto& c : cases) {
        auto m = read(replaced(kDoc, c.from, c.to));
        ASSERT_FALSE(m) << c.what;
        EXPECT_EQ(description(m.error()), c.what);
    }
}

TEST(ManifestReader, IntegerTooLargeIsFloatingPoint) {
    // The number is 2^64, one more than the u64 maximum accepted in AcceptedVariants. It no longer
    // fits an integer and is reported as a floating point number.
    auto m = read(replaced(kDoc, R"("file_size":3)", R"("file_size":18446744073709551616)"));
    ASSERT_FALSE(m);
    // Only the start and the end of the message are compared, which leaves the printed form of the
    // floating point number open.
    EXPECT_TRUE(m.error().full_text().starts_with("invalid type: floating point `")) << m.error().full_text();
    EXPECT_NE(m.error().full_text().find("`, expected u64 at line 1 column "), std::string::npos);
}

TEST(ManifestReader, RefusedWithParserDescriptions) {
    // The wording of these comes from the version and timestamp parsers; only that they fail
    // at the value is fixed.
    const Variant cases[] = {
        {"leading v", "\"0.1.56\"", "\"v0.1.56\""},
        {"two numbers", "\"0.1.56\"", "\"0.1\""},
        {"date without offset", "2025-01-01T00:00:00Z", "2025-01-01T00:00:00"},
    };
    for (const auto& c : cases) {
        auto m = read(replaced(kDoc, c.from, c.to));
        ASSERT_FALSE(m) << c.what;
        // Finding a position shows that the parser's failure was tied to a place in the JSON text
        // and not passed on bare.
        EXPECT_NE(m.error().full_text().find(" at line 1 column "), std::string::npos) << c.what;
    }
}

TEST(ManifestReader, PositionsAndByteOrderMark) {
    // Columns count from 1 and name the last character consumed: in `{"format_version":256` the
    // number ends at column 21. The duplicate key is reported at column 36, its closing quote,
    // before a colon or value is seen, which is why that text can stop there. A byte order mark is
    // not skipped.
    const std::pair<std::string, std::string> cases[] = {
        {"\xef\xbb\xbf" + kDoc, "expected value at line 1 column 1"},
        {R"({"format_version":256)", "invalid value: integer `256`, expected u8 at line 1 column 21"},
        {"{\n\"format_version\": 1\n}", "missing field `varnel_version` at line 3 column 1"},
        {"{\"format_version\":1,\"format_version\"", "duplicate field `format_version` at line 1 column 36"},
        {"\"x\"", "invalid type: string \"x\", expected struct ReleaseManifest at line 1 column 3"},
    };
    for (const auto& [text, message] : cases) {
        auto m = read(text);
        ASSERT_FALSE(m) << text;
        EXPECT_EQ(m.error().full_text(), message) << text;
    }
}

TEST(ManifestReader, InvalidUtf8IsRefusedOnlyByTheByteReader) {
    const std::string doc = replaced(kDoc, R"("feature_id":"core")", "\"feature_id\":\"co\xff\"");
    auto m = read(doc);
    ASSERT_FALSE(m);
    EXPECT_EQ(description(m.error()), "invalid unicode code point");
    // A skipped value is not looked into.
    EXPECT_TRUE(read(replaced(kDoc, R"("length":3})", "\"length\":3,\"x\":\"\xff\"}")));
}

TEST(ManifestReader, RefusesUnsafeHashesAndPaths) {
    struct Case {
        std::string from, to, message;
    };
    // "../../" has 6 characters and is followed by 58 more, so that hash has the right length and
    // only the digit check can refuse it. Upper-case digits are refused for `hash`, although
    // `checksum` accepts them. Backslashes are doubled for JSON, and once more in the message,
    // which quotes the value in escaped form. Drive letters, leading separators and ".." count
    // with either kind of slash.
    const Case cases[] = {
        {kHashB, std::string(63, 'b'),
         "invalid value for `hash`: \"" + std::string(63, 'b') + "\" is not 64 lower-case hexadecimal digits"},
        {kHashB, std::string(64, 'B'),
         "invalid value for `hash`: \"" + std::string(64, 'B') + "\" is not 64 lower-case hexadecimal digits"},
        {kHashB, "../../" + std::string(58, 'b'),
         "invalid value for `hash`: \"../../" + std::string(58, 'b') + "\" is not 64 lower-case hexadecimal digits"},
        {"bin/a.exe", "../a.exe", "invalid value for `path`: \"../a.exe\" is not a relative path inside the installation folder"},
        {"bin/a.exe", "bin/../../a.exe",
         "invalid value for `path`: \"bin/../../a.exe\" is not a relative path inside the installation folder"},
        {"bin/a.exe", "/etc/a.exe",
         "invalid value for `path`: \"/etc/a.exe\" is not a relative path inside the installation folder"},
        {"bin/a.exe", R"(C:\\a.exe)",
         "invalid value for `path`: \"C:\\\\a.exe\" is not a relative path inside the installation folder"},
        {"bin/a.exe", R"(\\\\server\\share\\a.exe)",
         "invalid value for `path`: \"\\\\\\\\server\\\\share\\\\a.exe\" is not a relative path inside the installation folder"},
        {"bin/a.exe", R"(bin\\..\\..\\a.exe)",
         "invalid value for `path`: \"bin\\\\..\\\\..\\\\a.exe\" is not a relative path inside the installation folder"},
    };
    for (const auto& c : cases) {
        auto m = read(replaced(kDoc, c.from, c.to));
        ASSERT_FALSE(m) << c.to;
        // The full text is compared: these messages name the field and its value and carry no line
        // or column.
        EXPECT_EQ(m.error().full_text(), c.message);
        EXPECT_EQ(m.error().kind(), vrn::ErrorKind::InvalidData);
    }
    // Dots are refused as whole components "." and "..", not as characters: "a..b", "..." and ".a"
    // are ordinary names, and so are names with spaces or non-ASCII letters.
    for (std::string_view ok : {"a..b/c", "dir/.../x", ".a/b.", "a/b/c.txt", "caf\xc3\xa9/x y"}) {
        EXPECT_TRUE(manifest::is_plain_relative_path(ok)) << ok;
    }
}

// A system call cuts a path at a NUL ("..\0x" becomes ".."), control characters make names
// the shell and the file system treat apart, and empty or "." components name the folder
// itself: none of them is a plain name.
TEST(ManifestReader, RefusesPathsThatAreNotPlainNames) {
    // The first part is JSON text, the second the path as the message quotes it. Controls below
    // U+0020 appear escaped, whereas U+0085 appears as its two raw UTF-8 bytes. A trailing
    // separator is refused because it leaves an empty last component.
    const std::pair<std::string, std::string> cases[] = {
        {R"(..\u0000x)", R"("..\u0000x")"},
        {R"(bin/a\u0000.exe)", R"("bin/a\u0000.exe")"},
        {R"(bin/a\t.exe)", R"("bin/a\t.exe")"},
        {R"(bin/a\u001f.exe)", R"("bin/a\u001f.exe")"},
        {R"(bin/a\u0085.exe)", "\"bin/a\xc2\x85.exe\""},
        {"", R"("")"},
        {".", R"(".")"},
        {"./a.exe", R"("./a.exe")"},
        {"bin/./a.exe", R"("bin/./a.exe")"},
        {R"(bin\\.\\a.exe)", R"("bin\\.\\a.exe")"},
        {"bin//a.exe", R"("bin//a.exe")"},
        {"bin/", R"("bin/")"},
        {R"(bin\\)", R"("bin\\")"},
    };
    for (const auto& [path, quoted] : cases) {
        auto m = read(replaced(kDoc, "bin/a.exe", path));
        ASSERT_FALSE(m) << path;
        EXPECT_EQ(m.error().full_text(),
                  "invalid value for `path`: " + quoted +
                      " is not a relative path inside the installation folder");
        EXPECT_EQ(m.error().kind(), vrn::ErrorKind::InvalidData);
    }
    // The lengths are given explicitly because a view made from a bare literal would end at the
    // NUL and leave just ".." or "a" to be tested.
    for (std::string_view bad : {std::string_view("..\0x", 4), std::string_view("a\0", 2)}) {
        EXPECT_FALSE(manifest::is_plain_relative_path(bad));
    }
}

TEST(PublicKeyResponse, ReadsAndRefuses) {
    // The keys come in another order than the struct's members and with an unknown one between
    // them, so they must be matched by name.
    auto p = manifest::read_public_key_response(R"({"key_id":"0011223344556677","x":[1],"public_key":"AAAA"})");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (manifest::PublicKeyResponse{"AAAA", "0011223344556677"}));
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"("AAAA")", "invalid type: string \"AAAA\", expected struct PublicKeyResponse at line 1 column 6"},
        {"5", "invalid type: integer `5`, expected struct PublicKeyResponse at line 1 column 1"},
        {R"({"public_key":"AAAA"})", "missing field `key_id` at line 1 column 21"},
        {R"(["AAAA"])", "invalid length 1, expected struct PublicKeyResponse with 2 elements at line 1 column 8"},
    };
    for (const auto& [text, message] : cases) {
        auto r = manifest::read_public_key_response(text);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().full_text(), message);
    }
}

TEST(FileEntry, FeatureNameLookupAndTotalLength) {
    manifest::FileEntry f;
    f.feature_name = {{"en", "Core"}, {"en-US", "Core US"}, {"de", "Kern"}};
    EXPECT_EQ(f.get_feature_name("de"), "Kern");
    EXPECT_EQ(f.get_feature_name("fr"), "Core");
    // The lookup is exact, so "en-us" does not find "en-US" and falls back to "en". Once "en" is
    // erased there is nothing to fall back to, and the near match is still not used.
    EXPECT_EQ(f.get_feature_name("en-us"), "Core");
    f.feature_name.erase("en");
    EXPECT_EQ(f.get_feature_name("en-us"), std::nullopt);

    f.path = "big.bin";
    // 2^63 + 2^63 is 2^64, one more than 64 bits can hold, so the sum must come back as an error
    // and not wrap to 0.
    f.chunks = {{kHashB, 0, std::uint64_t{1} << 63, {}}, {kHashB, 0, std::uint64_t{1} << 63, {}}};
    auto overflow = f.total_chunk_length();
    ASSERT_FALSE(overflow);
    EXPECT_EQ(overflow.error().full_text(), "Total chunk length of big.bin does not fit in 64 bits");
    // One less gives (2^63 - 1) + 2^63 = 2^64 - 1, the largest total that is still accepted.
    f.chunks[0].length = (std::uint64_t{1} << 63) - 1;
    EXPECT_EQ(*f.total_chunk_length(), UINT64_MAX);
}

TEST(Writers, ChunkAndEntryCompactForms) {
    vrn_utilities::json::Writer without;
    manifest::write_chunk_info(without, {kHashB, 1, 2, std::nullopt});
    EXPECT_EQ(without.text(), R"({"hash":")" + kHashB + R"(","offset":1,"length":2})");
    vrn_utilities::json::Writer with;
    // A compressed size of 0 is a value and gets written; nullopt, as in the first writer, drops
    // the key altogether.
    manifest::write_chunk_info(with, {kHashB, 1, 2, 0});
    EXPECT_EQ(with.text(), R"({"hash":")" + kHashB + R"(","offset":1,"length":2,"compressed_size":0})");
    EXPECT_EQ(manifest::platform_name(Platform::FreebsdX64), "freebsd-x64");
}

}  // namespace
