// Test helper of the Windows end-to-end tests: seeds a fresh CRLite cache whose filter lists
// one certificate as revoked, covering one log up to a time.
//   seed_revoking_filter <crlite folder> <issuer.pem> <leaf.pem> <log id byte> <time in ms>
// The leaf's SCTs must come from that log (32 bytes of the log id byte) before that time.
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "crlite/crlite_test_support.h"

namespace {

namespace c = vrn_utilities::https::crlite;
namespace t = vrn_test::crlite;

// The DER of the first certificate of a PEM file; empty when there is none.
std::vector<std::uint8_t> read_der(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* cert = bio != nullptr ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (cert == nullptr) return {};
    std::vector<std::uint8_t> der = t::der_of(cert);
    X509_free(cert);
    return der;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs(
            "usage: seed_revoking_filter <crlite folder> <issuer.pem> <leaf.pem> "
            "<log id byte> <time in ms>\n",
            stderr);
        return 2;
    }
    const auto issuer_spki = c::issuer_spki_bytes(read_der(argv[2]));
    const auto serial = c::end_entity_serial_number(read_der(argv[3]));
    if (!issuer_spki || !serial) {
        std::fputs("seed_revoking_filter: cannot read the certificates\n", stderr);
        return 1;
    }
    const t::LogId log = t::log_id_from_byte(static_cast<std::uint8_t>(std::stoi(argv[4])));
    const std::uint64_t time_ms = std::stoull(argv[5]);
    const auto filter =
        t::filter_for_log(log, 0, time_ms, {t::revoked_only(t::sha256(*issuer_spki), {*serial})})
            .encode();
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    t::seed_cache(argv[1], {{"full.filter", filter, time_ms, false}},
                  static_cast<std::uint64_t>(now));
    return 0;
}
