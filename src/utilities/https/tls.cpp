// Root stores and the trust rule. The compiled-in roots are a PEM snapshot (resources/certs/)
// linked into the program; the system store is the platform's (the Windows ROOT store, or
// OpenSSL's default verify paths on Linux).
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <climits>

#include "platform/cert_store/cert_store.h"
#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/https/https_internal.h"
#include "utilities/https/tls_internal.h"
#include "utilities/invocation_settings/invocation_settings.h"
#include "utilities/logging/log.h"
#include "utilities/pc_settings/pc_settings.h"

// The PEM snapshot, placed in the read-only data by the assembler (see module.cmake).
extern "C" const char vrn_https_roots_pem_begin[];
extern "C" const char vrn_https_roots_pem_end[];

namespace vrn_utilities::https {

namespace {

namespace inv = vrn_utilities::invocation_settings;
namespace pcs = vrn_utilities::pc_settings;

constexpr std::string_view kTarget = "vrn_utilities::https";

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};

// Parses every certificate of the table; blocks that do not parse are skipped.
std::vector<std::unique_ptr<X509, X509Free>> parse_builtin_roots() {
    std::vector<std::unique_ptr<X509, X509Free>> out;
    const char* begin = vrn_https_roots_pem_begin;
    const std::size_t size = static_cast<std::size_t>(vrn_https_roots_pem_end - begin);
    std::string_view text(begin, size);
    constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
    constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
    std::size_t pos = 0;
    while ((pos = text.find(kBegin, pos)) != std::string_view::npos) {
        const std::size_t end = text.find(kEnd, pos);
        if (end == std::string_view::npos) break;
        const std::size_t block_end = end + kEnd.size();
        const std::string_view block = text.substr(pos, block_end - pos);
        pos = block_end;
        std::unique_ptr<BIO, BioFree> bio(
            BIO_new_mem_buf(block.data(), static_cast<int>(block.size())));
        if (!bio) continue;
        X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        if (cert == nullptr) {
            ERR_clear_error();
            continue;
        }
        out.emplace_back(cert);
    }
    return out;
}

vrn::Result<std::shared_ptr<TlsClientConfig::Store>> builtin_roots_store() {
    auto store = std::make_shared<TlsClientConfig::Store>();
    store->store = X509_STORE_new();
    if (store->store == nullptr) return vrn::fail("Failed to create a certificate store");
    std::size_t added = 0;
    for (auto& cert : parse_builtin_roots()) {
        if (X509_STORE_add_cert(store->store, cert.get()) == 1) ++added;
        ERR_clear_error();  // a duplicate is not an error for us
    }
    if (added == 0)
        return vrn::fail(
            "Failed to build the server certificate verifier: no usable root certificates");
    return store;
}

std::shared_ptr<TlsClientConfig::Store> system_store() {
    auto store = std::make_shared<TlsClientConfig::Store>();
    store->store = X509_STORE_new();
    // A store that cannot be read only leaves this one without roots; connections then fail
    // verification, as on a machine whose store is empty.
    if (store->store != nullptr) {
        if (auto added = vrn::platform::add_system_roots(store->store); !added)
            VRN_WARN(kTarget, "No system root certificates: {}", added.error().full_text());
    }
    ERR_clear_error();
    return store;
}

// The argument of the verification of connections that ask the revocation hook.
const char kChecksRevocation = 1;

// The host a handshake must prove: the server name libcurl sends for it. libcurl sends the
// name of the host it connects to, which is the proxy's on the handshake with an https://
// proxy and the URL's host (as an ASCII name) on the handshake with the server. Without one
// (an address literal), the host set on the connection's SSL_CTX stays: the URL's. False when
// the name cannot be set, which must fail the verification.
bool expect_sent_server_name(X509_STORE_CTX* store_ctx) {
    auto* ssl = static_cast<SSL*>(
        X509_STORE_CTX_get_ex_data(store_ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
    const char* name =
        ssl != nullptr ? SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name) : nullptr;
    if (name == nullptr || *name == '\0') return true;
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(store_ctx);
    return X509_VERIFY_PARAM_set1_ip(param, nullptr, 0) == 1 &&
           X509_VERIFY_PARAM_set1_host(param, name, 0) == 1;
}

// Stands in for OpenSSL's certificate verification of each handshake (every one is a full one):
// X509_verify_cert does every check of its own (chain, signatures, validity, host name, name
// constraints), and only a chain it accepted reaches the revocation check, which can refuse it
// but never accept what OpenSSL refused.
int verify_certificate_steps(X509_STORE_CTX* store_ctx, void* arg) {
    if (!expect_sent_server_name(store_ctx)) {
        X509_STORE_CTX_set_error(store_ctx, X509_V_ERR_UNSPECIFIED);
        return 0;
    }
    if (X509_verify_cert(store_ctx) != 1) {
        if (X509_STORE_CTX_get_error(store_ctx) == X509_V_OK)
            X509_STORE_CTX_set_error(store_ctx, X509_V_ERR_UNSPECIFIED);
        return 0;
    }
    if (arg != &kChecksRevocation) return 1;
    X509* leaf = X509_STORE_CTX_get0_cert(store_ctx);
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(store_ctx);
    using crlite::CertificateVerdict;
    switch (crlite::verify_server_certificate(leaf, chain)) {
        case CertificateVerdict::Accept:
            return 1;
        case CertificateVerdict::Revoked:
            X509_STORE_CTX_set_error(store_ctx, X509_V_ERR_CERT_REVOKED);
            return 0;
    }
    X509_STORE_CTX_set_error(store_ctx, X509_V_ERR_UNSPECIFIED);
    return 0;
}

// OpenSSL calls this from C: whatever is thrown stops here and refuses the certificate.
int verify_certificate(X509_STORE_CTX* store_ctx, void* arg) noexcept {
    try {
        return verify_certificate_steps(store_ctx, arg);
    } catch (...) {
        X509_STORE_CTX_set_error(store_ctx, X509_V_ERR_UNSPECIFIED);
        return 0;
    }
}

}  // namespace

namespace detail {

bool apply_tls_config(void* ssl_ctx_ptr, const TlsClientConfig& config, const std::string& host) {
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx_ptr);
    if (!config.store() || config.store()->store == nullptr) return false;
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1) return false;
    if (SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) != 1) return false;
    SSL_CTX_set1_cert_store(ctx, config.store()->store);
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address literal is matched against the certificate's IP entries, a name against its
    // DNS entries (and the common name only when there are none).
    std::string literal = host;
    if (literal.size() >= 2 && literal.front() == '[' && literal.back() == ']')
        literal = literal.substr(1, literal.size() - 2);
    if (X509_VERIFY_PARAM_set1_ip_asc(param, literal.c_str()) != 1) {
        ERR_clear_error();
        if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1) return false;
    }
    // No session is kept or offered: a resumed handshake would skip the verification below.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    const void* mark = config.checks_revocation() ? &kChecksRevocation : nullptr;
    SSL_CTX_set_cert_verify_callback(ctx, verify_certificate, const_cast<void*>(mark));
    return true;
}

}  // namespace detail

TlsClientConfig::Store::~Store() {
    if (store != nullptr) X509_STORE_free(store);
}

bool trust_rule_uses_bundled_roots() {
    if (auto choice = inv::get_settings().tls_validator) {
        switch (*choice) {
            case inv::TlsValidator::Bundled:
                return true;
            case inv::TlsValidator::System:
                return false;
        }
    }
    return !pcs::get_bool_setting(pcs::BoolSetting::UseOsCaCertificates);
}

std::size_t builtin_root_certificate_count() { return parse_builtin_roots().size(); }

vrn::Result<TlsClientConfig> build_builtin_roots_tls_client_config() {
    VRN_TRY(auto store, builtin_roots_store());
    return TlsClientConfig(std::move(store), /*checks_revocation=*/true, /*bundled_roots=*/true);
}

vrn::Result<TlsClientConfig> build_platform_tls_client_config() {
    return TlsClientConfig(system_store(), /*checks_revocation=*/true, /*bundled_roots=*/false);
}

vrn::Result<TlsClientConfig> build_tls_client_config_no_crlite() {
    if (trust_rule_uses_bundled_roots()) {
        VRN_TRY(auto store, builtin_roots_store());
        return TlsClientConfig(std::move(store), false, true);
    }
    return TlsClientConfig(system_store(), false, false);
}

}  // namespace vrn_utilities::https
