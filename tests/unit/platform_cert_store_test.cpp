#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/cert_store/cert_store.h"

namespace {

struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
struct CtxFree {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

// One root of the program's own snapshot, by its label there.
std::unique_ptr<X509, CertFree> snapshot_root(const std::string& label) {
    std::ifstream in(std::string(VRN_SOURCE_DIR) + "/resources/certs/roots.pem");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::size_t at = all.find("# " + label + "\n");
    if (at == std::string::npos) return nullptr;
    const std::string block = all.substr(at);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(block.data(), static_cast<int>(block.size())), &BIO_free);
    return std::unique_ptr<X509, CertFree>(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// A widely trusted root, which every system store of the test machines holds, verifies as
// trusted through the store filled from the system; without the system roots it does not.
TEST(SystemRoots, AWidelyTrustedRootVerifiesThroughTheSystemStore) {
    const auto root = snapshot_root("ISRG_Root_X1");
    ASSERT_NE(root, nullptr);
    for (const bool with_system_roots : {true, false}) {
        std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
        if (with_system_roots) {
            const vrn::Status added = vrn::platform::add_system_roots(store.get());
            ASSERT_TRUE(added) << added.error().full_text();
        }
        std::unique_ptr<X509_STORE_CTX, CtxFree> ctx(X509_STORE_CTX_new());
        ASSERT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), root.get(), nullptr), 1);
        EXPECT_EQ(X509_verify_cert(ctx.get()) == 1, with_system_roots)
            << X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));
    }
}

}  // namespace
