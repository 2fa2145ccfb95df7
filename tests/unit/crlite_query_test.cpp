/*
 * Tests how a cached CRLite state turns a certificate's issuer key, serial and SCT timestamps into
 * a status. Filters are encoded and loaded from memory, then placed in a state next to a manifest
 * that carries their times. The fixture fixes the clock, since the status depends on the age of
 * the manifest. The cases then vary one input at a time: manifest age, SCT times and logs, the
 * required coverage count, and the mix of filters.
 */
#include <gtest/gtest.h>

#include <limits>

#include "crlite/crlite_test_support.h"
#include "utilities/https/crlite/crlite_internal.h"

namespace {

namespace c = vrn_utilities::https::crlite;
namespace t = vrn_test::crlite;
using c::CRLiteStatus;

// Current time in the tests, in seconds, while filter and SCT times are in milliseconds. The
// filter time below lies 100,000,000 seconds before it and the states still count as fresh,
// because freshness looks at the manifest's update stamp alone.
constexpr std::uint64_t kNowSeconds = 1'800'000'000;
constexpr std::uint64_t kDayMs = 86'400'000;
// The newest filter's effective time, and SCT times relative to it.
constexpr std::uint64_t kFilterTimeMs = 1'700'000'000'000;
// Two days before the filter time, which clears the one-day margin by a full day.
constexpr std::uint64_t kOldSct = kFilterTimeMs - 2 * kDayMs;

const std::vector<std::uint8_t> kSpki = {0x30, 0x03, 0x01, 0x02, 0x03};
const std::vector<std::uint8_t> kRevoked = {0x00, 0x90, 0x01};
const std::vector<std::uint8_t> kGood = {0x11};
const t::LogId kLog = t::log_id_from_byte(0xa1);
const t::LogId kOtherLog = t::log_id_from_byte(0xb2);

class CRLiteQuery : public ::testing::Test {
  protected:
    // Must run before the query, which compares the manifest stamp with this clock.
    void SetUp() override {
        c::set_crlite_clock_for_testing({[] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(kNowSeconds));
        }});
    }
    // Hands over an empty clock so that the fixed time does not carry over into other tests.
    void TearDown() override { c::set_crlite_clock_for_testing({}); }
};

c::LoadedCRLiteFilter load(const t::FilterContents& contents) {
    auto f = c::load_crlite_filter_from_bytes(contents.encode());
    EXPECT_TRUE(f) << f.error().full_text();
    return std::move(*f);
}

// A filter for the issuer of kSpki that covers kLog from 0 up to the filter time. Entries are
// keyed by the SHA-256 of the key, whereas query passes kSpki itself. With no serials, the filter
// answers Good for this issuer.
t::FilterContents listing(std::vector<std::vector<std::uint8_t>> serials) {
    return t::filter_for_log(kLog, 0, kFilterTimeMs,
                             {t::revoked_only(t::sha256(kSpki), std::move(serials))});
}

// Builds a fresh state by default. The first filter becomes the current one and the rest become
// deltas, all with the same effective time. An empty list leaves the state without a current
// filter.
c::CachedCRLiteState state_of(std::vector<t::FilterContents> contents_list,
                              std::uint64_t updated = kNowSeconds,
                              std::uint64_t filter_time = kFilterTimeMs) {
    c::CachedCRLiteState s;
    s.manifest.channel = "default";
    s.manifest.last_updated_unix_seconds = updated;
    for (size_t i = 0; i < contents_list.size(); ++i) {
        c::CRLiteArtifact a{"default/f" + std::to_string(i), "", 0, filter_time, i > 0};
        if (i == 0)
            s.manifest.current_filter = a;
        else
            s.manifest.deltas.push_back(a);
        // Appended in the same order as the artifacts, so filters[0] belongs to current_filter and
        // filters[i] to deltas[i - 1].
        s.filters.push_back(load(contents_list[i]));
    }
    return s;
}

CRLiteStatus query(const c::CachedCRLiteState& s, const std::vector<std::uint8_t>& serial,
                   std::vector<c::CRLiteTimestampEntry> scts, std::uint64_t coverage = 1) {
    return s.revocation_status_with_coverage_requirement(kSpki, serial, scts, coverage);
}

// A manifest may be up to 21,600 seconds old, limit included. A stamp 1000 seconds ahead of the
// clock still counts as fresh, but one too large for a time point is treated as stale. The filter
// lists the serial, so Revoked shows that the freshness check was passed.
TEST_F(CRLiteQuery, Freshness) {
    struct Case {
        const char* name;
        std::uint64_t updated;
        CRLiteStatus status;
    };
    const Case cases[] = {
        {"exactly 21,600 s old", kNowSeconds - 21'600, CRLiteStatus::Revoked},
        {"21,601 s old", kNowSeconds - 21'601, CRLiteStatus::Stale},
        {"stamped in the future", kNowSeconds + 1000, CRLiteStatus::Revoked},
        {"stamp beyond any time point", std::numeric_limits<std::uint64_t>::max(),
         CRLiteStatus::Stale},
    };
    for (const auto& k : cases) {
        const auto s = state_of({listing({kRevoked})}, k.updated);
        EXPECT_EQ(query(s, kRevoked, {{kLog, kOldSct}}), k.status) << k.name;
    }
}

// Fixes the precedence of answers across filters: Revoked, then Good, then NoData, then
// NotCovered. A Good from the full filter therefore does not end the search, because a later delta
// may still revoke.
TEST_F(CRLiteQuery, Outcomes) {
    const auto full_good = listing({});
    const auto full_revoked = listing({kRevoked});
    const auto other_issuer = t::filter_for_log(
        kLog, 0, kFilterTimeMs, {t::revoked_only(std::vector<std::uint8_t>(32, 7), {kRevoked})});
    // Knows the issuer and lists the serial but covers no log, so its revocation can never take
    // effect.
    const auto no_coverage =
        t::FilterContents{3, {}, {t::revoked_only(t::sha256(kSpki), {kRevoked})}, {}, {}};
    struct Case {
        const char* name;
        std::vector<t::FilterContents> filters;
        std::vector<std::uint8_t> serial;
        std::vector<c::CRLiteTimestampEntry> scts;
        std::uint64_t coverage;
        CRLiteStatus status;
    };
    // A timestamp counts once timestamp plus one day is no later than the filter time: at exactly
    // one day the sum equals it, one millisecond later it exceeds it. For the maximum minus 5 the
    // sum would wrap to 86,399,994 and look old, yet the result must be NotCovered. The coverage
    // count is per timestamp, not per log, so two from kLog satisfy a requirement of 2, while one
    // from kOtherLog adds nothing.
    const Case cases[] = {
        {"no filter loaded", {}, kRevoked, {{kLog, kOldSct}}, 1, CRLiteStatus::Stale},
        {"listed", {full_revoked}, kRevoked, {{kLog, kOldSct}}, 1, CRLiteStatus::Revoked},
        {"not listed", {full_revoked}, kGood, {{kLog, kOldSct}}, 1, CRLiteStatus::Good},
        {"no timestamps", {full_revoked}, kRevoked, {}, 1, CRLiteStatus::NotCovered},
        {"timestamp less than a day before the newest filter",
         {full_revoked},
         kRevoked,
         {{kLog, kFilterTimeMs - kDayMs + 1}},
         1,
         CRLiteStatus::NotCovered},
        {"timestamp exactly a day before the newest filter",
         {full_revoked},
         kRevoked,
         {{kLog, kFilterTimeMs - kDayMs}},
         1,
         CRLiteStatus::Revoked},
        {"timestamp that overflows with the margin",
         {full_revoked},
         kRevoked,
         {{kLog, std::numeric_limits<std::uint64_t>::max() - 5}},
         1,
         CRLiteStatus::NotCovered},
        {"log that no filter covers",
         {full_revoked},
         kRevoked,
         {{kOtherLog, kOldSct}},
         1,
         CRLiteStatus::NotCovered},
        {"empty coverage map",
         {no_coverage},
         kRevoked,
         {{kLog, kOldSct}},
         1,
         CRLiteStatus::NotCovered},
        {"coverage count below the requirement",
         {full_revoked},
         kRevoked,
         {{kLog, kOldSct}, {kOtherLog, kOldSct}},
         2,
         CRLiteStatus::NotCovered},
        {"coverage requirement met by two timestamps",
         {full_revoked},
         kRevoked,
         {{kLog, kOldSct}, {kLog, kOldSct - 1}},
         2,
         CRLiteStatus::Revoked},
        {"one covered timestamp is enough",
         {full_revoked},
         kRevoked,
         {{kOtherLog, kOldSct}, {kLog, kOldSct}},
         1,
         CRLiteStatus::Revoked},
        {"no data for the issuer",
         {other_issuer},
         kRevoked,
         {{kLog, kOldSct}},
         1,
         CRLiteStatus::NoData},
        {"delta revocation beats the full filter's Good",
         {full_good, full_revoked},
         kRevoked,
         {{kLog, kOldSct}},
         1,
         CRLiteStatus::Revoked},
        {"Good beats NoData",
         {other_issuer, full_good},
         kRevoked,
         {{kLog, kOldSct}},
         1,
         CRLiteStatus::Good},
        {"NoData beats NotCovered",
         {no_coverage, other_issuer},
         kRevoked,
         {{kLog, kOldSct}},
         1,
         CRLiteStatus::NoData},
    };
    for (const auto& k : cases) {
        const auto s = state_of(k.filters);
        EXPECT_EQ(query(s, k.serial, k.scts, k.coverage), k.status) << k.name;
    }
}

TEST_F(CRLiteQuery, TimestampsOutsideTheUniverseTryTheNext) {
    // The first timestamp's log is covered only up to an earlier time.
    auto contents = listing({kRevoked});
    // kOldSct lies far beyond 10, so the log is known to the filter but this timestamp is outside
    // its range.
    contents.coverage.push_back({kOtherLog, 0, 10});
    const auto s = state_of({contents});
    // The uncovered timestamp comes first, so Revoked proves that the search went on to the second
    // one.
    EXPECT_EQ(query(s, kRevoked, {{kOtherLog, kOldSct}, {kLog, kOldSct}}), CRLiteStatus::Revoked);
    EXPECT_EQ(query(s, kRevoked, {{kOtherLog, kOldSct}}), CRLiteStatus::NotCovered);
}

// With no effective time on the only filter, the newest time is 0. No timestamp can be a day older
// than that, so even a listed serial ends as NotCovered.
TEST_F(CRLiteQuery, NewestFilterTimeCountsAbsentTimestampsAsZero) {
    auto s = state_of({listing({kRevoked})});
    s.manifest.current_filter->effective_timestamp.reset();
    EXPECT_EQ(query(s, kRevoked, {{kLog, kOldSct}}), CRLiteStatus::NotCovered);
}

}  // namespace
