#include <windows.h>
// After windows.h: CryptoAPI.
#include <openssl/x509.h>
#include <wincrypt.h>

#include "platform/cert_store/cert_store.h"
#include "platform/win32/win32.h"

namespace vrn::platform {

vrn::Status add_system_roots(X509_STORE* store) {
    const HCERTSTORE system = CertOpenSystemStoreW(0, L"ROOT");
    if (system == nullptr) {
        return vrn::fail(win32::last_error().context("Failed to open the system's root store"));
    }
    std::size_t added = 0;
    PCCERT_CONTEXT cert = nullptr;
    // The enumeration frees the previous context on each step and the last one itself.
    while ((cert = CertEnumCertificatesInStore(system, cert)) != nullptr) {
        const unsigned char* der = cert->pbCertEncoded;
        X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded));
        if (x509 == nullptr) continue;
        // A certificate already in the store is no failure.
        if (X509_STORE_add_cert(store, x509) == 1) ++added;
        X509_free(x509);
    }
    CertCloseStore(system, 0);
    if (added == 0) return vrn::fail("The system's root store holds no usable certificate");
    return vrn::ok();
}

}  // namespace vrn::platform
