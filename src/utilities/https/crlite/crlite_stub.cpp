/*
 * Both entry points without a cache or filters: the refresh succeeds at once and every certificate
 * is accepted.
 */
#include "utilities/https/crlite/crlite.h"

namespace vrn_utilities::https::crlite {

vrn::Status ensure_crlite_cache_ready_for_get(std::chrono::nanoseconds) { return vrn::ok(); }

CertificateVerdict verify_server_certificate(X509*, STACK_OF(X509) *) {
    return CertificateVerdict::Accept;
}

}  // namespace vrn_utilities::https::crlite
