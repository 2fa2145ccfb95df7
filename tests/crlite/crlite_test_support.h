// Test helpers for the CRLite module: a writer of version 3 filter files (without solving
// equations, using the empty-block and exception constructions) and a way to seed a fresh cache.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "utilities/https/crlite/crlite_internal.h"

namespace vrn_test::crlite {

using vrn_utilities::https::crlite::LogId;

struct FilterEntry {
    std::vector<std::uint8_t> key;  // issuer id
    std::uint64_t approx_m = 0;
    std::uint64_t exact_m = 0;
    std::uint64_t approx_rank = 0;
    std::uint64_t approx_offset = 0;
    std::uint64_t exact_offset = 0;
    std::uint8_t inverted = 0;  // written as is, so tests can write invalid bytes
    std::vector<std::vector<std::uint8_t>> exceptions;
};

struct LogRange {
    LogId log_id{};
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

struct FilterContents {
    std::uint16_t version = 3;
    std::vector<LogRange> coverage;
    std::vector<FilterEntry> entries;
    std::vector<std::vector<std::uint64_t>> columns;
    std::vector<std::uint64_t> exact;

    std::vector<std::uint8_t> encode() const;
};

// The SHA-256 of some bytes, as the 32-byte issuer id of a SubjectPublicKeyInfo.
std::vector<std::uint8_t> sha256(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// An entry that answers member exactly for `serials` (inverted exception block).
FilterEntry revoked_only(std::vector<std::uint8_t> issuer_id,
                         std::vector<std::vector<std::uint8_t>> serials);
// An entry that answers non-member for every serial (empty block).
FilterEntry nothing_revoked(std::vector<std::uint8_t> issuer_id);

// A filter covering one log over [low, high] with the given entries.
FilterContents filter_for_log(const LogId& log_id, std::uint64_t low, std::uint64_t high,
                              std::vector<FilterEntry> entries);

LogId log_id_from_byte(std::uint8_t b);

// One filter file to seed: its name under default/, bytes, timestamp and kind.
struct SeedFile {
    std::string filename;
    std::vector<std::uint8_t> bytes;
    std::optional<std::uint64_t> effective_timestamp;
    bool incremental = false;
};

// Writes the filter files and a manifest stamped `last_updated_unix_seconds` into `cache_dir`
// (the crlite folder, or its per-test folder). Returns the manifest written.
vrn_utilities::https::crlite::CRLiteCacheManifest seed_cache(
    const std::filesystem::path& cache_dir, const std::vector<SeedFile>& files,
    std::uint64_t last_updated_unix_seconds);

// The record-list JSON a source would serve for these files.
std::string collection_json_for(const std::vector<SeedFile>& files,
                                const std::string& location_prefix = "");

}  // namespace vrn_test::crlite

namespace vrn_test::crlite {

// A self-contained certificate pair built with OpenSSL for tests: an issuer and an end entity
// signed by it, the end entity carrying one SCT list extension per entry of `sct_lists`.
struct TestCertificates {
    std::vector<std::uint8_t> issuer_der;
    std::vector<std::uint8_t> issuer_spki_der;  // computed independently with i2d_PUBKEY
    std::vector<std::uint8_t> leaf_der;
};

using SctList = std::vector<vrn_utilities::https::crlite::CRLiteTimestampEntry>;

TestCertificates make_test_certificates(std::span<const std::uint8_t> leaf_serial_magnitude,
                                        const std::vector<SctList>& sct_lists);

// The DER encoding of a certificate.
std::vector<std::uint8_t> der_of(X509* x);

// The DER of the SCT list extension's value for these timestamps (an OCTET STRING around the
// TLS-encoded list), as an openssl config would write it after "DER:".
std::vector<std::uint8_t> sct_list_extension_value(const SctList& scts);

}  // namespace vrn_test::crlite
