// The hooks of the HTTPS client: the readiness step before a GET and the revocation check of a
// server certificate inside the TLS verify callback. The check refuses a certificate only when
// the filters list it as revoked; every failure of the check itself lets the connection go on.
#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/invocation_settings/invocation_settings.h"

namespace vrn_utilities::https::crlite {

namespace {

constexpr std::chrono::seconds kReadinessBudget{5};
constexpr std::uint64_t kCoverageRequirement = 1;

std::optional<std::vector<std::uint8_t>> der_of(X509* cert) {
    if (cert == nullptr) return std::nullopt;
    unsigned char* p = nullptr;
    const int n = i2d_X509(cert, &p);
    if (n <= 0 || p == nullptr) return std::nullopt;
    std::vector<std::uint8_t> out(p, p + n);
    OPENSSL_free(p);
    return out;
}

CertificateVerdict check_revocation(X509* end_entity, STACK_OF(X509) * verified_chain) {
    if (invocation_settings::get_settings().insecure_skip_crlite_check)
        return CertificateVerdict::Accept;
    if (!ensure_crlite_cache_ready_with_timeout(kReadinessBudget))
        return CertificateVerdict::Accept;

    const auto leaf = der_of(end_entity);
    if (!leaf) return CertificateVerdict::Accept;
    const auto timestamps = parse_crlite_timestamp_entries(*leaf);
    if (!timestamps) return CertificateVerdict::Accept;
    const auto serial = end_entity_serial_number(*leaf);
    if (!serial) return CertificateVerdict::Accept;

    // The issuer is the certificate after the end entity in the chain OpenSSL built and
    // accepted; without one there is nothing to ask the filters about.
    if (verified_chain == nullptr || sk_X509_num(verified_chain) < 2)
        return CertificateVerdict::Accept;
    const auto issuer = der_of(sk_X509_value(verified_chain, 1));
    if (!issuer) return CertificateVerdict::Accept;
    const auto spki = issuer_spki_bytes(*issuer);
    if (!spki) return CertificateVerdict::Accept;

    const auto state = get_or_load_crlite_state();
    if (!state) return CertificateVerdict::Accept;
    const CRLiteStatus status = (*state)->revocation_status_with_coverage_requirement(
        *spki, *serial, *timestamps, kCoverageRequirement);
    return status == CRLiteStatus::Revoked ? CertificateVerdict::Revoked
                                           : CertificateVerdict::Accept;
}

}  // namespace

vrn::Status ensure_crlite_cache_ready_for_get(const Deadline& deadline) {
    VRN_TRY(const CRLiteCacheManifest manifest, ensure_crlite_cache_ready_by(deadline));
    (void)manifest;
    return vrn::ok();
}

CertificateVerdict verify_server_certificate(X509* end_entity, STACK_OF(X509) * verified_chain) {
    // This runs inside OpenSSL's verify callback: nothing may propagate through its C frames.
    try {
        return check_revocation(end_entity, verified_chain);
    } catch (...) {
        return CertificateVerdict::Accept;
    }
}

}  // namespace vrn_utilities::https::crlite
