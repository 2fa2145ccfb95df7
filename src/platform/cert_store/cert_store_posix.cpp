#include "platform/cert_store/cert_store.h"

namespace vrn::platform {

vrn::Status add_system_roots(X509_STORE* store) {
    if (X509_STORE_set_default_paths(store) != 1) {
        return vrn::fail("Failed to load the system's root certificates");
    }
    return vrn::ok();
}

}  // namespace vrn::platform
