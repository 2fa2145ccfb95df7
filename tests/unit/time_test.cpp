/*
 * Checks the way from instants to RFC 3339 text and back, down to single nanoseconds. Most cases
 * vary one leap-day moment, so a row shows just the fraction, offset or spelling that matters.
 * Printing either finds the number of digits itself or is told it; parsing gives an instant or an
 * error whose full text is compared. The round trip ties both directions together.
 */
#include "utilities/time/time.h"

#include <gtest/gtest.h>

namespace t = vrn_utilities::time;
using std::chrono::nanoseconds;
using std::chrono::seconds;

namespace {

// 2024-02-29T12:34:56Z
constexpr std::int64_t kBase = 1709210096;

// The nanoseconds count forward from secs even before 1970: at(-1, 500'000'000) is half a second
// before the epoch.
t::Instant at(std::int64_t secs, std::int64_t nanos) {
    return t::Instant(seconds(secs) + nanoseconds(nanos));
}

TEST(FormatRfc3339, FewestExactDigits) {
    // The fraction has 0, 3, 6 or 9 digits, the fewest that lose nothing. 2'000 ns is 2
    // microseconds and fits in six, while 1'500 ns needs nine because six would drop the last 500.
    const struct {
        std::int64_t nanos;
        const char* text;
    } cases[] = {
        {0, "2024-02-29T12:34:56Z"},
        {120'000'000, "2024-02-29T12:34:56.120Z"},
        {2'000, "2024-02-29T12:34:56.000002Z"},
        {1'500, "2024-02-29T12:34:56.000001500Z"},
        {999'999'999, "2024-02-29T12:34:56.999999999Z"},
        {100, "2024-02-29T12:34:56.000000100Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(t::format_rfc3339(at(kBase, c.nanos)), c.text);
}

TEST(FormatRfc3339, FixedDigits) {
    EXPECT_EQ(t::format_rfc3339_micros(at(kBase, 0)), "2024-02-29T12:34:56.000000Z");
    // Surplus digits are cut, not rounded: 1'999 ns gives 000001 and not 000002.
    EXPECT_EQ(t::format_rfc3339_micros(at(kBase, 1'999)), "2024-02-29T12:34:56.000001Z");
    EXPECT_EQ(t::format_rfc3339_fixed(at(kBase, 5), 9), "2024-02-29T12:34:56.000000005Z");
    // With no digits the decimal point is left out too.
    EXPECT_EQ(t::format_rfc3339_fixed(at(kBase, 5), 0), "2024-02-29T12:34:56Z");
    EXPECT_EQ(t::format_rfc3339(at(0, 0)), "1970-01-01T00:00:00Z");
    EXPECT_EQ(t::format_rfc3339(at(-1, 500'000'000)), "1969-12-31T23:59:59.500Z");
}

TEST(ParseRfc3339, AcceptedForms) {
    // The offset is subtracted to get UTC: 14:34:56+02:00 is 12:34:56Z, and 07:04:56.5-05:30 is
    // 12:34:56.5Z. A tenth fraction digit is accepted but dropped, since an instant holds whole
    // nanoseconds.
    const struct {
        const char* text;
        t::Instant expected;
    } cases[] = {
        {"2024-02-29T12:34:56Z", at(kBase, 0)},
        {"2024-02-29t12:34:56z", at(kBase, 0)},
        {"2024-02-29 12:34:56Z", at(kBase, 0)},
        {"2024-02-29T12:34:56.120Z", at(kBase, 120'000'000)},
        {"2024-02-29T12:34:56.000000001Z", at(kBase, 1)},
        {"2024-02-29T12:34:56.1234567891Z", at(kBase, 123'456'789)},
        {"2024-02-29T14:34:56+02:00", at(kBase, 0)},
        {"2024-02-29T07:04:56.5-05:30", at(kBase, 500'000'000)},
        {"2024-02-29T12:34:56-00:00", at(kBase, 0)},
    };
    for (const auto& c : cases) {
        auto r = t::parse_rfc3339(c.text);
        ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error().full_text();
        EXPECT_EQ(*r, c.expected) << c.text;
    }
}

TEST(ParseRfc3339, RoundTripsWhatItPrints) {
    // One value for each printed width: 0, 3, 6 and 9 digits.
    for (std::int64_t n : {0, 120'000'000, 2'000, 1'500}) {
        const t::Instant i = at(kBase, n);
        EXPECT_EQ(*t::parse_rfc3339(t::format_rfc3339(i)), i);
    }
}

TEST(ParseRfc3339, Refusals) {
    // Text that stops too early is told apart from a wrong character, so +02 is premature but
    // +0200 is invalid, as a colon must follow the hours. A leap second is refused as out of
    // range. So is the well-formed year 9999, because 64 bits of nanoseconds since 1970 end in
    // 2262.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "premature end of input"},
        {"2024-02-29", "premature end of input"},
        {"2024-02-29T12:34:56", "premature end of input"},
        {"2024-02-29T12:34:56.", "premature end of input"},
        {"2024-02-29T12:34:56+02", "premature end of input"},
        {"2024-02-29T12:34:56.Z", "input contains invalid characters"},
        {"2024-02-29X12:34:56Z", "input contains invalid characters"},
        {"24-02-29T12:34:56Z", "input contains invalid characters"},
        {"2024-02-29T12:34:56+0200", "input contains invalid characters"},
        {"2023-02-29T12:34:56Z", "input is out of range"},
        {"2024-13-01T12:34:56Z", "input is out of range"},
        {"2024-02-29T24:00:00Z", "input is out of range"},
        {"2024-02-29T12:60:00Z", "input is out of range"},
        {"2024-02-29T12:34:60Z", "input is out of range"},
        {"2024-02-29T12:34:56+24:00", "input is out of range"},
        {"9999-12-31T23:59:59Z", "input is out of range"},
        {"2024-02-29T12:34:56Zx", "trailing input"},
    };
    for (const auto& c : cases) {
        auto r = t::parse_rfc3339(c.text);
        ASSERT_FALSE(r.has_value()) << c.text;
        EXPECT_EQ(r.error().full_text(),
                  std::string("Invalid RFC 3339 timestamp \"") + c.text + "\": " + c.reason);
    }
}

TEST(Now, IsNearTheSystemClock) {
    // The two readings enclose the call, so no tolerance is needed, provided the system clock is
    // not set back in between.
    const auto a = std::chrono::system_clock::now();
    const t::Instant n = t::now();
    const auto b = std::chrono::system_clock::now();
    EXPECT_LE(a, n);
    EXPECT_LE(n, b);
}

}  // namespace
