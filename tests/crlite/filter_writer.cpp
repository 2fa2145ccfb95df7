/*
 * Serializes CRLite filter files from plain structs, so a test can state exactly what a filter
 * covers and lists. The entry builders describe one issuer each, filter_for_log joins such entries
 * to a single covered log, and FilterContents::encode writes the result. Contents are not checked
 * for consistency on the way, so a test can also produce malformed files.
 */
#include <openssl/evp.h>

#include <fstream>

#include "crlite/crlite_test_support.h"
#include "error/error.h"

namespace vrn_test::crlite {

namespace {

// Low byte first whatever the host's order: 0x0102 becomes 02 01 and six zero bytes.
void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> b) {
    put_u64(out, b.size());
    out.insert(out.end(), b.begin(), b.end());
}

// The prefix counts words, not bytes: two words take 8 + 16 = 24 bytes.
void put_words(std::vector<std::uint8_t>& out, const std::vector<std::uint64_t>& words) {
    put_u64(out, words.size());
    for (std::uint64_t w : words) put_u64(out, w);
}

}  // namespace

std::vector<std::uint8_t> FilterContents::encode() const {
    std::vector<std::uint8_t> out;
    out.push_back(static_cast<std::uint8_t>(version & 0xff));
    out.push_back(static_cast<std::uint8_t>(version >> 8));
    put_u64(out, coverage.size());
    for (const auto& c : coverage) {
        out.insert(out.end(), c.log_id.begin(), c.log_id.end());
        put_u64(out, c.low);
        put_u64(out, c.high);
    }
    put_u64(out, entries.size());
    for (const auto& e : entries) {
        put_bytes(out, e.key);
        put_u64(out, e.approx_m);
        put_u64(out, e.exact_m);
        put_u64(out, e.approx_rank);
        put_u64(out, e.approx_offset);
        put_u64(out, e.exact_offset);
        out.push_back(e.inverted);
        put_u64(out, e.exceptions.size());
        for (const auto& x : e.exceptions) put_bytes(out, x);
    }
    put_u64(out, columns.size());
    for (const auto& c : columns) put_words(out, c);
    put_words(out, exact);
    return out;
}

std::vector<std::uint8_t> sha256(std::span<const std::uint8_t> bytes) {
    // EVP_Digest writes through a raw pointer, so the vector needs its 32 bytes beforehand.
    std::vector<std::uint8_t> out(32);
    unsigned len = 0;
    EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_sha256(), nullptr);
    return out;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : sha256(bytes)) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

FilterEntry revoked_only(std::vector<std::uint8_t> issuer_id,
                         std::vector<std::vector<std::uint8_t>> serials) {
    FilterEntry e;
    e.key = std::move(issuer_id);
    // Sizes of 1 set this apart from the empty block of nothing_revoked, whose sizes stay 0; the
    // inverted flag then makes the exceptions the members.
    e.approx_m = 1;
    e.exact_m = 1;
    e.inverted = 1;
    e.exceptions = std::move(serials);
    return e;
}

FilterEntry nothing_revoked(std::vector<std::uint8_t> issuer_id) {
    FilterEntry e;
    e.key = std::move(issuer_id);
    return e;
}

FilterContents filter_for_log(const LogId& log_id, std::uint64_t low, std::uint64_t high,
                              std::vector<FilterEntry> entries) {
    FilterContents f;
    // Columns and exact words stay empty, so the entries must carry their answers in sizes, flag
    // and exceptions.
    f.coverage.push_back({log_id, low, high});
    f.entries = std::move(entries);
    return f;
}

LogId log_id_from_byte(std::uint8_t b) {
    LogId id{};
    id.fill(b);
    return id;
}

}  // namespace vrn_test::crlite
