// Revocation checks for the HTTPS client: bringing the local CRLite cache up to date before a
// GET, and judging a server certificate that OpenSSL has already accepted (chain and host name).
// This first version accepts everything; the CRLite module replaces it.
#pragma once

#include <openssl/x509.h>

#include <chrono>

#include "utilities/error/error.h"

namespace vrn_utilities::https::crlite {

// Brings the revocation cache up to date within the budget. An error fails the GET that asked.
vrn::Status ensure_crlite_cache_ready_for_get(std::chrono::nanoseconds budget);

enum class CertificateVerdict { Accept, Revoked };

// Called from the TLS verify callback only after OpenSSL accepted the chain and the host name,
// and only for clients whose configuration checks revocation.
CertificateVerdict verify_server_certificate(X509* end_entity, STACK_OF(X509) * verified_chain);

}  // namespace vrn_utilities::https::crlite
