/*
 * Tests the CRLite filter from its arithmetic up to its byte format. The equation tests call the
 * parity function directly with hand-computed vectors. The query tests describe a filter as
 * FilterContents, encode it, decode it again and ask about an issuer, serial, log and timestamp,
 * so they depend on encoder and decoder agreeing. The decode tests change fields or raw bytes and
 * check which inputs are accepted and which exact message a refusal carries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "crlite/crlite_test_support.h"
#include "utilities/https/crlite/crlite_internal.h"

namespace {

using vrn_utilities::https::crlite::crlite_equation_parity;
using vrn_utilities::https::crlite::CRLiteFilter;
using Answer = CRLiteFilter::Answer;
namespace t = vrn_test::crlite;

// An all-ones coefficient word lets each bit of the matching window word count towards the parity.
constexpr std::uint64_t kAll = ~std::uint64_t{0};

// One equation: the bits of words from position start onwards are ANDed with the four words of a,
// and parity is true when the number of bits left is odd.
struct EquationCase {
    const char* name;
    std::vector<std::uint64_t> words;
    std::array<std::uint64_t, 4> a;
    std::uint64_t start;
    bool parity;
};

// Hand-computed: z = {0b1011, 0x8000000000000001}.
const std::vector<std::uint64_t> kZ = {0b1011, 0x8000000000000001};

// For "shift1 both words", w0 keeps three bits and w1 one, four in total, so the parity is false.
// In "window of four" four ones give false as well; counting the fifth word would make five and
// turn the answer true.
TEST(CRLiteEquation, AgreesWithHandComputedValues) {
    const EquationCase cases[] = {
        // shift 0: r = 0b1011, three bits.
        {"shift0", kZ, {0xf, 0, 0, 0}, 0, true},
        {"shift0 two words", kZ, {kAll, kAll, 0, 0}, 0, true},  // 3 + 2 bits
        // shift 1: w0 = 0b101 | 1<<63, w1 = 1<<62.
        {"shift1 first word", kZ, {kAll, 0, 0, 0}, 1, true},
        {"shift1 both words", kZ, {kAll, kAll, 0, 0}, 1, false},
        // shift 63: w0 = z0>>63 | z1<<1 = 0b10, w1 = z1>>63 = 1.
        {"shift63 both", kZ, {kAll, kAll, 0, 0}, 63, false},
        {"shift63 first", kZ, {kAll, 0, 0, 0}, 63, true},
        {"shift63 second", kZ, {0, 1, 0, 0}, 63, true},
        // limb 1, shift 0: w = z1 (two bits).
        {"second limb", kZ, {kAll, 0, 0, 0}, 64, false},
        {"second limb low bit", kZ, {1, 0, 0, 0}, 64, true},
        // Starting past the end: every word counts as zero.
        {"past end", kZ, {kAll, kAll, kAll, kAll}, 128, false},
        {"far past end",
         kZ,
         {kAll, kAll, kAll, kAll},
         std::numeric_limits<std::uint64_t>::max(),
         false},
        {"empty vector", {}, {kAll, kAll, kAll, kAll}, 0, false},
        // At most four words take part: the fifth is outside the window.
        {"window of four", {1, 1, 1, 1, 1}, {kAll, kAll, kAll, kAll}, 0, false},
        {"window of three", {1, 1, 1, 1, 1}, {1, 1, 1, 0}, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crlite_equation_parity(c.words, c.a, c.start), c.parity) << c.name;
    }
}

const std::vector<std::uint8_t> kIssuer(32, 0x11);
const std::vector<std::uint8_t> kOtherIssuer(32, 0x22);
const t::LogId kLog = t::log_id_from_byte(0xaa);
const std::vector<std::uint8_t> kRevoked = {0x00, 0x81, 0x02};
const std::vector<std::uint8_t> kGood = {0x00, 0x81, 0x03};

// Sends the contents through the byte format, so queries run on what the decoder produced rather
// than on the test's own description. It uses EXPECT because the ASSERT macros work only in
// functions that return void.
CRLiteFilter decode_ok(const t::FilterContents& contents) {
    auto f = CRLiteFilter::decode(contents.encode());
    EXPECT_TRUE(f) << f.error().full_text();
    return std::move(*f);
}

// Pins down the answers the other tests build on. Member and NonMember need both an entry for the
// issuer and a timestamp inside the log's range; without the first the answer is NoData, without
// the second NotInUniverse. Both ends of the range belong to it: 1000 and 2000 are covered, 999
// and 2001 are not.
TEST(CRLiteFilterQuery, TestConstructionsAnswerAsDesigned) {
    // Two issuers share one coverage range, so the same serial can be Member under one and
    // NonMember under the other.
    t::FilterContents contents = t::filter_for_log(
        kLog, 1000, 2000, {t::revoked_only(kIssuer, {kRevoked}), t::nothing_revoked(kOtherIssuer)});
    const CRLiteFilter f = decode_ok(contents);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> issuer;
        std::vector<std::uint8_t> serial;
        t::LogId log;
        std::uint64_t ts;
        Answer answer;
    };
    const Case cases[] = {
        {"listed serial", kIssuer, kRevoked, kLog, 1500, Answer::Member},
        {"serial without the leading zero differs",
         kIssuer,
         {0x81, 0x02},
         kLog,
         1500,
         Answer::NonMember},
        {"other serial", kIssuer, kGood, kLog, 1500, Answer::NonMember},
        {"empty block", kOtherIssuer, kRevoked, kLog, 1500, Answer::NonMember},
        {"unknown issuer", std::vector<std::uint8_t>(32, 0x33), kRevoked, kLog, 1500,
         Answer::NoData},
        {"low end included", kIssuer, kRevoked, kLog, 1000, Answer::Member},
        {"high end included", kIssuer, kRevoked, kLog, 2000, Answer::Member},
        {"before range", kIssuer, kRevoked, kLog, 999, Answer::NotInUniverse},
        {"after range", kIssuer, kRevoked, kLog, 2001, Answer::NotInUniverse},
        {"other log", kIssuer, kRevoked, t::log_id_from_byte(0xbb), 1500, Answer::NotInUniverse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.query(c.issuer, c.serial, c.log, c.ts), c.answer) << c.name;
    }
    EXPECT_TRUE(f.covers(kLog, 1000));
    EXPECT_FALSE(f.covers(kLog, 2001));
}

// The inverted flag flips the answer of a block. nothing_revoked answers NonMember in the table
// above; with the flag set, the same empty block answers Member even for a serial that was never
// listed.
TEST(CRLiteFilterQuery, EmptyInvertedBlockListsEverySerial) {
    auto e = t::nothing_revoked(kIssuer);
    e.inverted = 1;
    const CRLiteFilter f = decode_ok(t::filter_for_log(kLog, 0, 10, {e}));
    EXPECT_EQ(f.query(kIssuer, kGood, kLog, 5), Answer::Member);
}

TEST(CRLiteFilterQuery, NonInvertedBlockListsAllButItsExceptions) {
    auto e = t::revoked_only(kIssuer, {kGood});
    // Clearing the flag swaps the two answers of revoked_only: the listed serial becomes the
    // exception and is NonMember, while an unlisted one is Member.
    e.inverted = 0;
    const CRLiteFilter f = decode_ok(t::filter_for_log(kLog, 0, 10, {e}));
    EXPECT_EQ(f.query(kIssuer, kRevoked, kLog, 5), Answer::Member);
    EXPECT_EQ(f.query(kIssuer, kGood, kLog, 5), Answer::NonMember);
}

TEST(CRLiteFilterQuery, ZeroColumnsAndExactFilterMakeEveryEquationHold) {
    // With rank 2 over all-zero columns every equation evaluates to 0, so the raw answer is
    // member; columns of all ones make the answer depend on the key's parity instead.
    auto e = t::revoked_only(kIssuer, {});
    // The raw answer has to come through unflipped, so that Member here means the equations held.
    e.inverted = 0;
    e.approx_m = 128;
    e.approx_rank = 2;
    e.exact_m = 64;
    auto contents = t::filter_for_log(kLog, 0, 10, {e});
    // There is one column for each unit of approx_rank; a rank above the column count is refused
    // when decoding.
    contents.columns = {std::vector<std::uint64_t>(6, 0), std::vector<std::uint64_t>(6, 0)};
    contents.exact = std::vector<std::uint64_t>(4, 0);
    EXPECT_EQ(decode_ok(contents).query(kIssuer, kGood, kLog, 5), Answer::Member);
}

// Repeated keys are legal in a file, and the last one wins for issuer entries and coverage ranges
// alike.
TEST(CRLiteFilterQuery, LaterDuplicateEntriesReplaceEarlierOnes) {
    auto contents = t::filter_for_log(
        kLog, 0, 10, {t::revoked_only(kIssuer, {kRevoked}), t::nothing_revoked(kIssuer)});
    // The new range replaces 0 to 10 instead of being merged with it. Timestamp 25 is therefore
    // covered and reaches the second issuer entry, which lists nothing, while timestamp 5 has
    // dropped out of the universe.
    contents.coverage.push_back({kLog, 20, 30});
    const CRLiteFilter f = decode_ok(contents);
    EXPECT_EQ(f.query(kIssuer, kRevoked, kLog, 25), Answer::NonMember);
    EXPECT_EQ(f.query(kIssuer, kRevoked, kLog, 5), Answer::NotInUniverse);
}

// Issuer keys that share their first eight bytes, differ only in length or end in zero bytes
// each find their own entry, in any file order.
TEST(CRLiteFilterQuery, EveryIssuerKeyFindsItsOwnEntry) {
    using Key = std::vector<std::uint8_t>;
    // Neighbours such as {1, 2, 3} and {1, 2, 3, 0} look the same once padded with zeros to eight
    // bytes, so a lookup has to take the length into account too. The empty key is a valid key of
    // its own.
    const std::vector<Key> keys = {
        {1, 2, 3},
        {1, 2, 3, 0},
        {1, 2, 3, 4, 5, 6, 7, 8},
        {1, 2, 3, 4, 5, 6, 7, 8, 0},
        {1, 2, 3, 4, 5, 6, 7, 8, 9},
        {1, 2, 3, 4, 5, 6, 7, 9},
        {},
        {0},
    };
    for (int reversed = 0; reversed < 2; ++reversed) {
        std::vector<t::FilterEntry> entries;
        // Odd positions list kRevoked and even ones list nothing. A key and its zero-extended twin
        // sit side by side, so mixing them up changes the answer.
        for (size_t i = 0; i < keys.size(); ++i) {
            entries.push_back(i % 2 ? t::revoked_only(keys[i], {kRevoked})
                                    : t::nothing_revoked(keys[i]));
        }
        // Only the file order changes. The expected answer still follows the position in keys, so
        // the checks below hold for both passes.
        if (reversed) std::reverse(entries.begin(), entries.end());
        const CRLiteFilter f = decode_ok(t::filter_for_log(kLog, 0, 10, entries));
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(f.query(keys[i], kRevoked, kLog, 5),
                      i % 2 ? Answer::Member : Answer::NonMember)
                << "key " << i << (reversed ? " reversed" : "");
        }
        // A mere prefix of stored keys must not match any of them.
        EXPECT_EQ(f.query(Key{1, 2}, kRevoked, kLog, 5), Answer::NoData);
    }
}

// Decoding stops after the last field it needs and ignores what follows, in contrast to input that
// ends early.
TEST(CRLiteFilterDecode, TrailingBytesAreTolerated) {
    auto bytes = t::filter_for_log(kLog, 0, 10, {t::revoked_only(kIssuer, {kRevoked})}).encode();
    bytes.push_back(0xff);
    EXPECT_TRUE(CRLiteFilter::decode(bytes));
}

TEST(CRLiteFilterDecode, EveryTruncationIsADecodingError) {
    auto contents = t::filter_for_log(kLog, 0, 10, {t::revoked_only(kIssuer, {kRevoked, kGood})});
    // Filling the columns and the exact filter gives those sections content, so that some of the
    // cuts fall inside them.
    contents.columns = {{1, 2}};
    contents.exact = {3};
    const auto bytes = contents.encode();
    // Starts at the empty input and stops one byte short of the full encoding, which is the only
    // length that should decode.
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto r = CRLiteFilter::decode(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n));
        ASSERT_FALSE(r) << "prefix of " << n << " bytes decoded";
        EXPECT_EQ(r.error().own_message(), "Failed to parse CRLite filter: Deserialize");
    }
}

// Each case changes one thing in an otherwise valid file or supplies short raw bytes. The whole
// message is compared, which keeps an unsupported version distinct from a malformed body.
TEST(CRLiteFilterDecode, RefusesBadFiles) {
    // A lambda, so that each variant starts from its own fresh copy.
    const auto valid = [] {
        return t::filter_for_log(kLog, 0, 10, {t::revoked_only(kIssuer, {kRevoked})});
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    auto v2 = valid();
    v2.version = 2;
    auto v4 = valid();
    v4.version = 4;
    auto bad_bool = valid();
    // The field is wide enough to hold 2, but only 0 and 1 are valid encodings of a bool.
    bad_bool.entries[0].inverted = 2;
    auto rank = valid();
    rank.entries[0].approx_rank = 1;  // no columns
    auto overflow = valid();
    overflow.entries[0].approx_m = 16;
    // The offset is 2^64 - 4, so adding approx_m = 16 in 64 bits wraps round to 12. A range check
    // on the wrapped sum would see a small, harmless-looking end position.
    overflow.entries[0].approx_offset = std::numeric_limits<std::uint64_t>::max() - 3;
    // Version 3 in two bytes, low byte first, followed by a log count of 2^64 - 1 with no data
    // behind it. The count has to end in a decoding error and not in an attempt to make room for
    // that many entries.
    std::vector<std::uint8_t> huge_count = {3, 0};
    for (int i = 0; i < 8; ++i) huge_count.push_back(0xff);
    const Case cases[] = {
        {"empty", {}, "Failed to parse CRLite filter: Deserialize"},
        {"one byte", {3}, "Failed to parse CRLite filter: Deserialize"},
        {"version 2", v2.encode(), "Failed to parse CRLite filter: UnsupportedVersion"},
        {"version 4", v4.encode(), "Failed to parse CRLite filter: UnsupportedVersion"},
        {"bool byte 2", bad_bool.encode(), "Failed to parse CRLite filter: Deserialize"},
        {"rank above column count", rank.encode(), "Failed to parse CRLite filter: Deserialize"},
        {"offset overflows", overflow.encode(), "Failed to parse CRLite filter: Deserialize"},
        {"huge log count", huge_count, "Failed to parse CRLite filter: Deserialize"},
    };
    for (const auto& c : cases) {
        auto r = CRLiteFilter::decode(c.bytes);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().own_message(), c.message) << c.name;
    }
}

}  // namespace
