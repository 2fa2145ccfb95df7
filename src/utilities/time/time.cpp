/*
 * Converts between nanosecond UTC instants and RFC 3339 text. The printers differ only in how they
 * choose the digit count and share format_with. Parsing goes through the text once with Reader,
 * checks date and clock ranges only after the whole shape has matched, then subtracts the offset
 * and joins seconds and nanoseconds. Failures are InvalidData errors that quote the input, and the
 * premature flag separates text that stopped early from text with a wrong character.
 */
#include "utilities/time/time.h"

#include <date/date.h>
#include <fmt/format.h>

#include <cstdint>
#include <limits>

namespace vrn_utilities::time {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

std::string format_with(Instant t, int digits) {
    // Flooring goes towards the past, so t - day is never negative: one nanosecond before the
    // epoch gives 1969-12-31 and 23:59:59.999999999.
    const auto day = date::floor<date::days>(t);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<nanoseconds> hms{t - day};
    std::string out =
        fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                    static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                    hms.hours().count(), hms.minutes().count(), hms.seconds().count());
    if (digits > 0) {
        // Padding to nine digits first makes every prefix right: 5,000,000 ns becomes 005000000,
        // and three digits give .005. The rest is cut, not rounded.
        const std::string nine = fmt::format("{:09}", hms.subseconds().count());
        out += '.';
        out.append(nine, 0, static_cast<std::size_t>(digits));
    }
    out += 'Z';
    return out;
}

vrn::Error parse_error(std::string_view text, std::string_view reason) {
    return vrn::Error(fmt::format("Invalid RFC 3339 timestamp \"{}\": {}", text, reason),
                      vrn::ErrorKind::InvalidData);
}

// A cursor over borrowed text, which must outlive it. peek() does no bounds check, so callers ask
// at_end() first.
class Reader {
  public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool at_end() const { return pos_ >= s_.size(); }
    char peek() const { return s_[pos_]; }
    void skip() { ++pos_; }
    // Reads exactly n digits; false when the input ends or holds another character.
    bool digits(int n, int* value, bool* premature) {
        // The caller's value is written only when all n digits matched. On failure the cursor may
        // have passed some of them, so a false result must end the parse.
        int v = 0;
        for (int i = 0; i < n; ++i) {
            if (at_end()) {
                *premature = true;
                return false;
            }
            const char c = s_[pos_];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
            ++pos_;
        }
        *value = v;
        return true;
    }
    bool expect(char c, bool* premature) {
        if (at_end()) {
            *premature = true;
            return false;
        }
        if (s_[pos_] != c) return false;
        ++pos_;
        return true;
    }

  private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string format_rfc3339(Instant t) {
    const auto day = date::floor<seconds>(t);
    // 250,000,000 ns is a multiple of 1,000,000 and prints .250, while 1,500 ns fits neither test
    // and needs all nine digits, .000001500.
    const auto n = (t - day).count();
    int digits = 9;
    if (n == 0) {
        digits = 0;
    } else if (n % 1'000'000 == 0) {
        digits = 3;
    } else if (n % 1'000 == 0) {
        digits = 6;
    }
    return format_with(t, digits);
}

std::string format_rfc3339_fixed(Instant t, int digits) {
    if (digits < 0) digits = 0;
    if (digits > 9) digits = 9;
    return format_with(t, digits);
}

std::string format_rfc3339_micros(Instant t) { return format_with(t, 6); }

vrn::Result<Instant> parse_rfc3339(std::string_view text) {
    Reader r(text);
    bool premature = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const auto bad = [&]() {
        return vrn::fail(parse_error(
            text, premature ? "premature end of input" : "input contains invalid characters"));
    };
    // The chain stops at the first step that fails, so premature describes that step when bad()
    // reads it.
    if (!r.digits(4, &year, &premature) || !r.expect('-', &premature) ||
        !r.digits(2, &month, &premature) || !r.expect('-', &premature) ||
        !r.digits(2, &day, &premature)) {
        return bad();
    }
    if (r.at_end()) {
        premature = true;
        return bad();
    }
    if (r.peek() != 'T' && r.peek() != 't' && r.peek() != ' ') return bad();
    r.skip();
    if (!r.digits(2, &hour, &premature) || !r.expect(':', &premature) ||
        !r.digits(2, &minute, &premature) || !r.expect(':', &premature) ||
        !r.digits(2, &second, &premature)) {
        return bad();
    }
    std::int64_t nanos = 0;
    if (!r.at_end() && r.peek() == '.') {
        r.skip();
        int count = 0;
        while (!r.at_end() && r.peek() >= '0' && r.peek() <= '9') {
            // Later digits are still counted and skipped, but leaving them out keeps nanos below
            // 1,000,000,000.
            if (count < 9) {
                nanos = nanos * 10 + (r.peek() - '0');
            }
            ++count;
            r.skip();
        }
        if (count == 0) {
            premature = r.at_end();
            return bad();
        }
        // Scales a short fraction to nanoseconds: .25 leaves 25 with a count of 2, and seven
        // multiplications make 250,000,000.
        for (int i = count; i < 9; ++i) nanos *= 10;
    }
    if (r.at_end()) {
        premature = true;
        return bad();
    }
    int offset_minutes = 0;
    const char z = r.peek();
    if (z == 'Z' || z == 'z') {
        r.skip();
    } else if (z == '+' || z == '-') {
        r.skip();
        int oh = 0, om = 0;
        if (!r.digits(2, &oh, &premature) || !r.expect(':', &premature) ||
            !r.digits(2, &om, &premature)) {
            return bad();
        }
        if (oh > 23 || om > 59) return vrn::fail(parse_error(text, "input is out of range"));
        // The sign covers hours and minutes together: -05:30 gives -330.
        offset_minutes = (oh * 60 + om) * (z == '-' ? -1 : 1);
    } else {
        return bad();
    }
    if (!r.at_end()) return vrn::fail(parse_error(text, "trailing input"));

    const date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                                   date::day{static_cast<unsigned>(day)}};
    // ok() also refuses days that the month lacks, such as 2023-02-29. A second of 60 is refused,
    // so leap seconds do not parse.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) {
        return vrn::fail(parse_error(text, "input is out of range"));
    }
    // Local time minus offset is UTC: 1970-01-01T01:00:00+02:00 gives 3600 - 7200 = -3600, which
    // is 23:00 on the day before.
    const std::int64_t secs = date::sys_days{ymd}.time_since_epoch() / seconds(1) + hour * 3600 +
                              minute * 60 + second - static_cast<std::int64_t>(offset_minutes) * 60;
    // Whole seconds whose nanoseconds fit in 64 bits, less one to leave room for the fraction, so
    // the final multiplication and addition cannot overflow. Valid dates outside roughly 1677 to
    // 2262 are therefore out of range.
    constexpr std::int64_t kMaxSecs = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
    if (secs > kMaxSecs || secs < -kMaxSecs) {
        return vrn::fail(parse_error(text, "input is out of range"));
    }
    return Instant(nanoseconds(secs * 1'000'000'000 + nanos));
}

Instant now() {
    return std::chrono::time_point_cast<nanoseconds>(std::chrono::system_clock::now());
}

}  // namespace vrn_utilities::time
