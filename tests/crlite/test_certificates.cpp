/*
 * Builds a throwaway certificate chain in memory: a self-signed CA and a leaf it signs, both on
 * fresh P-256 keys, so the DER differs from run to run. make_test_certificates drives the rest: it
 * fills in both certificates, attaches one SCT list extension to the leaf per given list, signs,
 * and only then encodes. The OpenSSL objects live only inside that call; the caller gets plain
 * byte vectors.
 */
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "crlite/crlite_test_support.h"

namespace vrn_test::crlite {

namespace {

void put16(std::vector<std::uint8_t>& out, size_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Lengths below 128 take one byte, those below 256 the prefix 0x81 and one byte, larger ones 0x82
// and two: 55 gives 37, 200 gives 81 C8, 300 gives 82 01 2C. n must fit in 16 bits, since put16
// drops higher bits.
void der_length(std::vector<std::uint8_t>& out, size_t n) {
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 0x100) {
        out.push_back(0x81);
        out.push_back(static_cast<std::uint8_t>(n));
    } else {
        out.push_back(0x82);
        put16(out, n);
    }
}

EVP_PKEY* new_key() { return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"); }

X509* new_cert(EVP_PKEY* subject_key, EVP_PKEY* signer, const char* subject, const char* issuer,
               BIGNUM* serial) {
    X509* x = X509_new();
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(x, 2);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(x));
    X509_NAME* sn = X509_NAME_new();
    X509_NAME_add_entry_by_txt(sn, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(subject), -1, -1, 0);
    X509_set_subject_name(x, sn);
    X509_NAME_free(sn);
    X509_NAME* in = X509_NAME_new();
    X509_NAME_add_entry_by_txt(in, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(issuer), -1, -1, 0);
    X509_set_issuer_name(x, in);
    X509_NAME_free(in);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, subject_key);
    (void)signer;
    return x;
}

}  // namespace

// With a 32-byte log_id each SCT is 51 bytes, so a single one gives a 53-byte list, 55 bytes with
// the list length and 57 with the OCTET STRING header: 04 37 00 35 00 33, then the SCT. The four
// signature bytes are filler, not a real signature.
std::vector<std::uint8_t> sct_list_extension_value(const SctList& scts) {
    std::vector<std::uint8_t> list;
    for (const auto& e : scts) {
        std::vector<std::uint8_t> sct;
        sct.push_back(0);
        sct.insert(sct.end(), e.log_id.begin(), e.log_id.end());
        for (int i = 7; i >= 0; --i)
            sct.push_back(static_cast<std::uint8_t>(e.timestamp >> (8 * i)));
        put16(sct, 0);     // no extensions
        sct.push_back(4);  // sha256
        sct.push_back(3);  // ecdsa
        put16(sct, 4);
        sct.insert(sct.end(), {1, 2, 3, 4});
        put16(list, sct.size());
        list.insert(list.end(), sct.begin(), sct.end());
    }
    std::vector<std::uint8_t> tls;
    put16(tls, list.size());
    tls.insert(tls.end(), list.begin(), list.end());
    std::vector<std::uint8_t> der = {0x04};
    der_length(der, tls.size());
    der.insert(der.end(), tls.begin(), tls.end());
    return der;
}

TestCertificates make_test_certificates(std::span<const std::uint8_t> leaf_serial_magnitude,
                                        const std::vector<SctList>& sct_lists) {
    TestCertificates out;
    EVP_PKEY* ca_key = new_key();
    EVP_PKEY* leaf_key = new_key();
    BIGNUM* one = BN_new();
    BN_set_word(one, 1);
    X509* ca = new_cert(ca_key, ca_key, "CRLite Test CA", "CRLite Test CA", one);
    X509_sign(ca, ca_key, EVP_sha256());
    // Read as an unsigned big-endian number, so a first byte of 0x80 or more still gives a
    // positive serial.
    BIGNUM* serial = BN_bin2bn(leaf_serial_magnitude.data(),
                               static_cast<int>(leaf_serial_magnitude.size()), nullptr);
    X509* leaf = new_cert(leaf_key, ca_key, "leaf.test", "CRLite Test CA", serial);
    for (const auto& scts : sct_lists) {
        const auto value = sct_list_extension_value(scts);
        ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
        ASN1_OCTET_STRING_set(os, value.data(), static_cast<int>(value.size()));
        X509_EXTENSION* ext = X509_EXTENSION_create_by_NID(nullptr, NID_ct_precert_scts, 0, os);
        X509_add_ext(leaf, ext, -1);
        X509_EXTENSION_free(ext);
        ASN1_OCTET_STRING_free(os);
    }
    // The signature covers the extensions, so signing has to come after the loop.
    X509_sign(leaf, ca_key, EVP_sha256());
    out.issuer_der = der_of(ca);
    out.leaf_der = der_of(leaf);
    unsigned char* p = nullptr;
    const int n = i2d_PUBKEY(ca_key, &p);
    out.issuer_spki_der.assign(p, p + n);
    OPENSSL_free(p);
    X509_free(ca);
    X509_free(leaf);
    BN_free(one);
    BN_free(serial);
    EVP_PKEY_free(ca_key);
    EVP_PKEY_free(leaf_key);
    return out;
}

std::vector<std::uint8_t> der_of(X509* x) {
    unsigned char* p = nullptr;
    const int n = i2d_X509(x, &p);
    std::vector<std::uint8_t> out(p, p + n);
    OPENSSL_free(p);
    return out;
}

}  // namespace vrn_test::crlite
