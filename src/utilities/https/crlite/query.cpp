// The revocation query over a loaded filter set: freshness, usable timestamps, coverage, and
// the answers of the full filter and its deltas combined.
#include <algorithm>
#include <limits>
#include <vector>

#include "utilities/digest/digest.h"
#include "utilities/https/crlite/crlite_internal.h"

namespace vrn_utilities::https::crlite {

// Decides revocation for one certificate from its issuer key, serial and timestamps. Staleness
// checks come first, then timestamps too recent for the filters are dropped, and the rest are put
// to each loaded filter in turn. A single Member answer ends the search as Revoked; otherwise Good
// outranks NoData, which outranks NotCovered.
CRLiteStatus CachedCRLiteState::revocation_status_with_coverage_requirement(
    std::span<const std::uint8_t> issuer_spki_der, std::span<const std::uint8_t> serial,
    std::span<const CRLiteTimestampEntry> timestamps, std::uint64_t coverage_requirement) const {
    if (!is_crlite_cache_fresh(manifest.last_updated_unix_seconds, crlite_system_now()))
        return CRLiteStatus::Stale;
    if (filters.empty()) return CRLiteStatus::Stale;

    const digest::Sha256Digest issuer_id = digest::sha256(std::string_view(
        reinterpret_cast<const char*>(issuer_spki_der.data()), issuer_spki_der.size()));

    std::uint64_t newest = 0;
    // A missing effective timestamp counts as 0, so if no artifact has one, no timestamp is usable
    // and the result is NotCovered.
    if (manifest.current_filter) newest = manifest.current_filter->effective_timestamp.value_or(0);
    for (const auto& d : manifest.deltas)
        newest = std::max(newest, d.effective_timestamp.value_or(0));

    // Timestamps younger than a day before the newest filter may not be in it yet.
    std::vector<CRLiteTimestampEntry> usable;
    for (const auto& t : timestamps) {
        // Near the top of the range the addition below would wrap to a small sum and pass as old
        // enough.
        if (t.timestamp > std::numeric_limits<std::uint64_t>::max() - kTimestampMarginMs) continue;
        if (t.timestamp + kTimestampMarginMs <= newest) usable.push_back(t);
    }

    bool any_good = false;
    bool any_no_data = false;
    for (const auto& loaded : filters) {
        const CRLiteFilter& f = loaded.filter;
        if (usable.empty()) continue;  // NotCovered
        std::uint64_t covered = 0;
        for (const auto& t : usable)
            if (f.covers(t.log_id, t.timestamp)) ++covered;
        // With a requirement of 2, one covered timestamp is not enough; with 0, even a filter
        // covering none is queried.
        if (covered < coverage_requirement) continue;  // NotCovered
        for (const auto& t : usable) {
            const auto answer =
                f.query(std::span<const std::uint8_t>(issuer_id), serial, t.log_id, t.timestamp);
            if (answer == CRLiteFilter::Answer::Member) return CRLiteStatus::Revoked;
            if (answer == CRLiteFilter::Answer::NonMember) {
                any_good = true;
                // Leaves only this filter, because a later one may still answer Member and
                // override the Good.
                break;
            }
            if (answer == CRLiteFilter::Answer::NoData) {
                any_no_data = true;
                break;
            }
        }
    }
    if (any_good) return CRLiteStatus::Good;
    if (any_no_data) return CRLiteStatus::NoData;
    return CRLiteStatus::NotCovered;
}

}  // namespace vrn_utilities::https::crlite
