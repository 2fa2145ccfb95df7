// The operating system's trusted root certificates, handed to an OpenSSL certificate store.
// On Windows they are the certificates of the ROOT system store (CertOpenSystemStoreW and
// CertEnumCertificatesInStore), each decoded and added, since OpenSSL 3.0 has no Windows
// store of its own; the roots a user added to the store count, as Windows counts them. On
// Linux they are OpenSSL's default verify paths, which honour SSL_CERT_FILE and SSL_CERT_DIR.
#pragma once

#include <openssl/x509_vfy.h>

#include "error/error.h"

namespace vrn::platform {

// Adds the system's roots to `store`. On Windows a certificate OpenSSL cannot read is
// skipped, and a store that yields none is an error.
vrn::Status add_system_roots(X509_STORE* store);

}  // namespace vrn::platform
