/*
 * Turns the bytes of one filter file into a searchable form and answers whether a certificate's
 * serial is in it. Decoding checks the version, walks the body once with Reader and records
 * offsets instead of copying keys, exceptions and filter words; then the file's bytes move into
 * the object and the index is sorted through them. A query narrows step by step: log and
 * timestamp, issuer, hash equations over the filter columns, the exception list, and last the
 * entry's inversion flag. Its binary searches and unchecked accesses rely on the order and bounds
 * that decoding has set up.
 */
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "utilities/digest/digest.h"
#include "utilities/https/crlite/crlite_internal.h"

namespace vrn_utilities::https::crlite {

namespace {

// Goes from the highest byte down, so the result depends neither on the host's byte order nor on
// alignment. The bytes 01 02 followed by six zeros give 0x0201, which is 513. The caller
// guarantees eight readable bytes.
std::uint64_t load_le64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Reads the bincode layout of a filter file. Every length is checked against the bytes that
// remain before anything is reserved or referenced, so a damaged file fails here and never
// leads to an over-read later.
class Reader {
  public:
    // The span is not a copy, so the caller's bytes have to outlive the reader.
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    size_t remaining() const { return bytes_.size() - pos_; }

    // The position moves only on success, so an error names the offset where the field begins.
    vrn::Result<std::uint64_t> u64(std::string_view what) {
        if (remaining() < 8) return truncated(what);
        const std::uint64_t v = load_le64(bytes_.data() + pos_);
        pos_ += 8;
        return v;
    }

    vrn::Result<std::uint8_t> u8(std::string_view what) {
        if (remaining() < 1) return truncated(what);
        return bytes_[pos_++];
    }

    vrn::Result<bool> boolean(std::string_view what) {
        VRN_TRY(const std::uint8_t b, u8(what));
        // u8 has already stepped past the byte, hence pos_ - 1 to name the byte itself.
        if (b > 1) return vrn::failf("invalid bool byte {} for {} at offset {}", b, what, pos_ - 1);
        return b == 1;
    }

    // Skips `n` bytes and returns the offset where they start.
    vrn::Result<size_t> take(std::uint64_t n, std::string_view what) {
        // Comparing with the remaining bytes, rather than adding n to pos_, keeps a huge n from
        // wrapping around; it also proves that n fits a size_t.
        if (n > remaining()) return truncated(what);
        const size_t at = pos_;
        pos_ += static_cast<size_t>(n);
        return at;
    }

    // A count of items that each take at least `min_item_bytes` bytes: larger counts than the
    // remaining bytes can hold are refused before anything is allocated for them.
    vrn::Result<std::uint64_t> count(std::string_view what, size_t min_item_bytes) {
        VRN_TRY(const std::uint64_t n, u64(what));
        // Division avoids the overflow a product could have. With 100 bytes left and items of at
        // least 48 bytes, a count of 2 passes and 3 is refused.
        if (n > remaining() / min_item_bytes)
            return vrn::failf("{} count {} exceeds the {} remaining bytes", what, n, remaining());
        return n;
    }

    // A u64 word count followed by that many words; returns the words' location.
    vrn::Result<CRLiteFilter::Range> words(std::string_view what) {
        VRN_TRY(const std::uint64_t n, count(what, 8));
        // count has limited n to remaining() / 8, so n * 8 cannot overflow.
        VRN_TRY(const size_t at, take(n * 8, what));
        return CRLiteFilter::Range{at, static_cast<size_t>(n)};
    }

  private:
    // Returned as unexpected rather than as a Result, so one helper serves readers of different
    // value types.
    std::unexpected<vrn::Error> truncated(std::string_view what) const {
        return vrn::failf("unexpected end of data reading {} at offset {}", what, pos_);
    }

    std::span<const std::uint8_t> bytes_;
    size_t pos_ = 0;
};

// Word accessor over little-endian words inside the filter bytes.
struct WordView {
    // The words follow keys of arbitrary length and may lie unaligned, so they are read bytewise
    // instead of through a u64 pointer.
    const std::uint8_t* base;
    // Counted in words, not bytes.
    size_t len;
    size_t size() const { return len; }
    std::uint64_t operator[](size_t i) const { return load_le64(base + i * 8); }
};

// Offers the same two operations as WordView over words already in host order, so both kinds of
// input go through the one parity_at.
struct SpanView {
    std::span<const std::uint64_t> words;
    size_t size() const { return words.size(); }
    std::uint64_t operator[](size_t i) const { return words[i]; }
};

// Takes the 256 bits of z from start_bit on, masks them with the 256 coefficient bits and tells
// whether an odd number remains. XOR keeps the parity of the total bit count, so a single popcount
// at the end is enough. Start bit 70 gives limb 1 and shift 6: the first window word is the upper
// 58 bits of z[1] with the lowest 6 bits of z[2] above them.
template <typename Words>
bool parity_at(const Words& z, const std::array<std::uint64_t, 4>& a, std::uint64_t start_bit) {
    const std::uint64_t limb = start_bit / 64;
    const unsigned shift = static_cast<unsigned>(start_bit % 64);
    std::uint64_t r = 0;
    // The window may reach past the vector; stopping early is the same as reading zeros there.
    for (std::uint64_t i = limb; i < z.size() && i < limb + 4; ++i) {
        std::uint64_t w = z[static_cast<size_t>(i)] >> shift;
        // With shift 0 the word is already whole, and shifting by 64 would be undefined behaviour.
        if (shift != 0 && i + 1 < z.size()) w |= z[static_cast<size_t>(i + 1)] << (64 - shift);
        r ^= w & a[static_cast<size_t>(i - limb)];
    }
    return (std::popcount(r) & 1) != 0;
}

// The start bit of an equation of width m and offset t; decoding refused every entry for
// which this could overflow.
std::uint64_t equation_start(const std::array<std::uint64_t, 4>& a, std::uint64_t m,
                             std::uint64_t t) {
    // The maximum only avoids a division by zero; width 0 then starts at t, like width 1. With
    // a[3] = 250, m = 100 and t = 1000 the equation starts at bit 1050.
    return a[3] % std::max<std::uint64_t>(1, m) + t;
}

// The remainder in equation_start is at most m - 1, so t must leave that much room below the
// largest u64. Widths 0 and 1 add nothing and accept any offset.
bool offset_fits(std::uint64_t m, std::uint64_t t) {
    const std::uint64_t max_start = m == 0 ? 0 : m - 1;
    return t <= std::numeric_limits<std::uint64_t>::max() - max_start;
}

// Unsigned byte order, with a prefix before the longer key. finish_index sorts with it and query
// searches with it, so the two have to keep using the same order.
bool less_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

using vrn_utilities::digest::Sha256Digest;

// Hashes a followed directly by b, with no separator or length between them. Up to 256 bytes are
// joined on the stack, longer input in a vector.
Sha256Digest sha256_of_two(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    std::uint8_t buf[256];
    std::vector<std::uint8_t> big;
    std::uint8_t* joined = buf;
    const size_t n = a.size() + b.size();
    if (n > sizeof buf) {
        big.resize(n);
        joined = big.data();
    }
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!a.empty()) std::memcpy(joined, a.data(), a.size());
    if (!b.empty()) std::memcpy(joined + a.size(), b.data(), b.size());
    return vrn_utilities::digest::sha256(
        std::string_view(reinterpret_cast<const char*>(joined), n));
}

// The detail becomes the cause and the named step the outer message.
vrn::Error parse_error(std::string_view name, vrn::Error detail) {
    return std::move(detail).context(fmt::format("Failed to parse CRLite filter: {}", name));
}

}  // namespace

bool crlite_equation_parity(std::span<const std::uint64_t> words,
                            const std::array<std::uint64_t, 4>& coefficients,
                            std::uint64_t start_bit) {
    return parity_at(SpanView{words}, coefficients, start_bit);
}

vrn::Result<CRLiteFilter> CRLiteFilter::decode(std::vector<std::uint8_t> bytes) {
    if (bytes.size() < 2)
        return vrn::fail(parse_error(
            "Deserialize",
            vrn::Error(fmt::format("a filter of {} bytes has no version", bytes.size()))));
    // Little-endian: the bytes 03 00 are version 3.
    const unsigned version = bytes[0] | (unsigned{bytes[1]} << 8);
    if (version != 3)
        return vrn::fail(parse_error("UnsupportedVersion",
                                     vrn::Error(fmt::format("filter format version {}", version))));

    CRLiteFilter f;
    // The body is a view into bytes, so the vector can be moved only after this call.
    auto decoded = f.decode_body(std::span<const std::uint8_t>(bytes).subspan(2));
    if (!decoded) return vrn::fail(parse_error("Deserialize", std::move(decoded).error()));
    // Offsets were recorded relative to the body; the body starts after the version.
    f.bytes_ = std::move(bytes);
    // Compares keys through bytes_, so it has to follow the move. The recorded ranges already
    // count from the start of the file and need no shift here.
    f.finish_index();
    return f;
}

// The layout carries no field names or tags, so the order of the reads is the format: log
// coverage, index, approximate columns, exact filter. Reordering two reads would misread
// everything after them.
vrn::Status CRLiteFilter::decode_body(std::span<const std::uint8_t> body) {
    Reader r(body);
    // A field offset within the whole file is the body offset plus the 2 version bytes.
    constexpr size_t base = 2;

    VRN_TRY(const std::uint64_t n_logs, r.count("log coverage", 32 + 16));
    coverage_.reserve(static_cast<size_t>(n_logs));
    for (std::uint64_t i = 0; i < n_logs; ++i) {
        VRN_TRY(const size_t at, r.take(32, "log id"));
        LogCoverage c;
        // Uses the plain body offset, without base, because the id is copied out now and not
        // looked up in bytes_ later.
        std::memcpy(c.log_id.data(), body.data() + at, 32);
        VRN_TRY(c.low, r.u64("coverage low"));
        VRN_TRY(c.high, r.u64("coverage high"));
        coverage_.push_back(c);
    }
    // A later entry for the same log replaces an earlier one, as a map would.
    std::stable_sort(
        coverage_.begin(), coverage_.end(),
        [](const LogCoverage& a, const LogCoverage& b) { return a.log_id < b.log_id; });
    {
        std::vector<LogCoverage> unique;
        unique.reserve(coverage_.size());
        // The stable sort left equal ids in file order, so overwriting the last kept entry lets
        // the latest win: A1, B, A2 sort to A1, A2, B and end as A2, B. find_log needs the ids
        // sorted.
        for (const auto& c : coverage_) {
            if (!unique.empty() && unique.back().log_id == c.log_id)
                unique.back() = c;
            else
                unique.push_back(c);
        }
        coverage_ = std::move(unique);
    }

    // The smallest index entry: key length, five u64 fields, the bool and the exception count.
    constexpr size_t min_entry = 8 + 5 * 8 + 1 + 8;
    // The minimum is 57 bytes, so 1000 remaining bytes admit at most 17 entries and the reserve
    // below stays in proportion to the file.
    VRN_TRY(const std::uint64_t n_entries, r.count("index", min_entry));
    index_.reserve(static_cast<size_t>(n_entries));
    for (std::uint64_t i = 0; i < n_entries; ++i) {
        IndexEntry e;
        VRN_TRY(const std::uint64_t key_len, r.u64("issuer key length"));
        VRN_TRY(const size_t key_at, r.take(key_len, "issuer key"));
        e.key = {base + key_at, static_cast<size_t>(key_len)};
        VRN_TRY(e.approx_m, r.u64("approx_filter_m"));
        VRN_TRY(e.exact_m, r.u64("exact_filter_m"));
        VRN_TRY(e.approx_rank, r.u64("approx_filter_rank"));
        VRN_TRY(e.approx_offset, r.u64("approx_filter_offset"));
        VRN_TRY(e.exact_offset, r.u64("exact_filter_offset"));
        VRN_TRY(e.inverted, r.boolean("inverted"));
        VRN_TRY(const std::uint64_t n_exceptions, r.count("exceptions", 8));
        // Exceptions of different entries share one vector. An entry keeps a start index and a
        // count, not a pointer, so its slice stays valid while the vector grows and after the
        // index is sorted.
        e.first_exception = exceptions_.size();
        for (std::uint64_t k = 0; k < n_exceptions; ++k) {
            VRN_TRY(const std::uint64_t len, r.u64("exception length"));
            VRN_TRY(const size_t at, r.take(len, "exception"));
            exceptions_.push_back({base + at, static_cast<size_t>(len)});
        }
        e.exception_count = static_cast<size_t>(n_exceptions);
        // Checked once here, so that equation_start can add without a check in each query.
        if (!offset_fits(e.approx_m, e.approx_offset) || !offset_fits(e.exact_m, e.exact_offset))
            return vrn::failf("index entry {} has an equation offset that overflows", i);
        index_.push_back(e);
    }

    VRN_TRY(const std::uint64_t n_columns, r.count("approximate filter", 8));
    columns_.reserve(static_cast<size_t>(n_columns));
    for (std::uint64_t c = 0; c < n_columns; ++c) {
        VRN_TRY(Range w, r.words("approximate filter column"));
        w.offset += base;
        columns_.push_back(w);
    }
    VRN_TRY(exact_, r.words("exact filter"));
    exact_.offset += base;

    // The columns come after the index in the file, so ranks can be compared with their number
    // only now. query then indexes columns_ by rank without a further check.
    for (size_t i = 0; i < index_.size(); ++i) {
        if (index_[i].approx_rank > columns_.size())
            return vrn::failf("index entry {} has rank {} but the filter has {} columns", i,
                              index_[i].approx_rank, columns_.size());
    }
    return vrn::ok();
}

void CRLiteFilter::finish_index() {
    const auto key_of = [this](const IndexEntry& e) {
        return std::span<const std::uint8_t>(bytes_.data() + e.key.offset, e.key.length);
    };
    // Sorted through small (prefix, position) pairs: the first eight key bytes, big-endian and
    // padded with zeros, order two keys unless they are equal (a zero byte and the end of a
    // shorter key then tie, and the whole keys decide); equal keys stay in file order, so the
    // later entry for a key is the one kept, as a map would keep it.
    struct Order {
        std::uint64_t prefix;
        size_t position;
    };
    std::vector<Order> order(index_.size());
    for (size_t i = 0; i < index_.size(); ++i) {
        const auto key = key_of(index_[i]);
        std::uint64_t prefix = 0;
        // The keys 01 02 and 01 02 00 both give 0x0102000000000000; such a tie is settled by the
        // whole keys in the comparison below.
        for (size_t k = 0; k < 8; ++k) prefix = (prefix << 8) | (k < key.size() ? key[k] : 0);
        order[i] = {prefix, i};
    }
    std::sort(order.begin(), order.end(), [&](const Order& a, const Order& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const auto ka = key_of(index_[a.position]);
        const auto kb = key_of(index_[b.position]);
        if (less_bytes(ka, kb)) return true;
        if (less_bytes(kb, ka)) return false;
        // std::sort is not stable, so the file position has to decide between equal keys.
        return a.position < b.position;
    });
    std::vector<IndexEntry> unique;
    unique.reserve(index_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // An entry is kept only when the next one has another key, that is, when it is the last of
        // its run. Equal keys at positions 0, 4 and 9 leave the one from 9. The prefixes are
        // compared first to spare most byte comparisons.
        const bool same_as_next = i + 1 < order.size() && order[i].prefix == order[i + 1].prefix &&
                                  std::ranges::equal(key_of(index_[order[i].position]),
                                                     key_of(index_[order[i + 1].position]));
        if (!same_as_next) unique.push_back(index_[order[i].position]);
    }
    index_ = std::move(unique);
}

// The pointer refers into coverage_; null means the log is not covered.
const CRLiteFilter::LogCoverage* CRLiteFilter::find_log(const LogId& log_id) const {
    const auto it =
        std::lower_bound(coverage_.begin(), coverage_.end(), log_id,
                         [](const LogCoverage& c, const LogId& id) { return c.log_id < id; });
    // lower_bound gives the first id that is not smaller, which may belong to another log.
    if (it == coverage_.end() || it->log_id != log_id) return nullptr;
    return &*it;
}

bool CRLiteFilter::covers(const LogId& log_id, std::uint64_t timestamp) const {
    const LogCoverage* c = find_log(log_id);
    return c != nullptr && c->low <= timestamp && timestamp <= c->high;
}

CRLiteFilter::Answer CRLiteFilter::query(std::span<const std::uint8_t> issuer_id,
                                         std::span<const std::uint8_t> serial, const LogId& log_id,
                                         std::uint64_t timestamp) const {
    // Comes before the issuer lookup, so an uncovered timestamp gives NotInUniverse even when the
    // issuer is unknown too.
    if (!covers(log_id, timestamp)) return Answer::NotInUniverse;

    const auto key_of = [this](const IndexEntry& e) {
        return std::span<const std::uint8_t>(bytes_.data() + e.key.offset, e.key.length);
    };
    const auto it = std::lower_bound(index_.begin(), index_.end(), issuer_id,
                                     [&](const IndexEntry& e, std::span<const std::uint8_t> k) {
                                         return less_bytes(key_of(e), k);
                                     });
    if (it == index_.end() || !std::ranges::equal(key_of(*it), issuer_id)) return Answer::NoData;
    const IndexEntry& e = *it;

    const Sha256Digest digest = sha256_of_two(issuer_id, serial);
    std::array<std::uint64_t, 4> a{};
    // The 32 digest bytes become four little-endian words. They serve as the coefficients, and
    // a[3] also picks the start bit.
    for (size_t k = 0; k < 4; ++k) a[k] = load_le64(digest.data() + 8 * k);
    // An odd first word makes the bit at the start position part of every equation, so no equation
    // is empty.
    a[0] |= 1;

    const auto view = [this](const Range& w) {
        return WordView{bytes_.data() + w.offset, w.length};
    };
    // With approx_m 0 no filter is consulted: raw stays false and the answer rests on the inverted
    // flag alone, Member if it is set.
    bool raw = e.approx_m != 0;
    if (raw) {
        const std::uint64_t s = equation_start(a, e.approx_m, e.approx_offset);
        // Each column must give even parity, and the first odd one ends the search. Rank 0 passes
        // without a test.
        for (std::uint64_t c = 0; raw && c < e.approx_rank; ++c)
            raw = !parity_at(view(columns_[static_cast<size_t>(c)]), a, s);
    }
    // The same coefficients are used again, but the exact filter has its own width and offset and
    // so another start bit.
    if (raw) raw = !parity_at(view(exact_), a, equation_start(a, e.exact_m, e.exact_offset));
    if (raw) {
        // Serials are compared alone, since the entry already belongs to the issuer. The list is
        // consulted only when both filters said yes, because an exception can only turn that yes
        // into a no.
        for (size_t k = 0; k < e.exception_count; ++k) {
            const Range& x = exceptions_[e.first_exception + k];
            if (std::ranges::equal(
                    std::span<const std::uint8_t>(bytes_.data() + x.offset, x.length), serial)) {
                raw = false;
                break;
            }
        }
    }
    // An inverted entry stores the opposite set, so the result flips: raw true gives Member
    // normally and NonMember when inverted.
    return (raw != e.inverted) ? Answer::Member : Answer::NonMember;
}

}  // namespace vrn_utilities::https::crlite
