// Private to the HTTPS module: the root store behind a TLS configuration, and the libcurl hook
// that applies a configuration to each new connection.
#pragma once

#include <openssl/x509_vfy.h>

#include "utilities/https/https_internal.h"

namespace vrn_utilities::https {

struct TlsClientConfig::Store {
    X509_STORE* store = nullptr;
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store();
};

namespace detail {

// Fits a new connection's SSL_CTX to the configuration: our root store, TLS 1.2 minimum, the
// host name check inside OpenSSL's verification (of the server name the handshake sends, else
// of `host`, the URL's host: a name or an address literal), and our verification step, which
// calls the revocation hook on the end-entity certificate once OpenSSL's whole verification
// accepted it, when the configuration checks revocation. Sessions are neither kept nor offered,
// so every handshake is a full one. False when OpenSSL refuses a step.
bool apply_tls_config(void* ssl_ctx, const TlsClientConfig& config, const std::string& host);

}  // namespace detail
}  // namespace vrn_utilities::https
