// The query's inputs taken from certificates: the issuer's SubjectPublicKeyInfo, the end
// entity's serial number as encoded, and its signed certificate timestamps.
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include "utilities/https/crlite/crlite_internal.h"

namespace vrn_utilities::https::crlite {

namespace {

// Lets the smart pointer release the certificate through OpenSSL on every return path, early
// errors included.
struct X509Deleter {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

// Reports the oldest queued error and empties the rest of the queue, so nothing is left over for a
// later call.
std::string openssl_error_text() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown X.509 parse error";
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return buf;
}

// Parses the whole DER as one certificate; trailing bytes are refused.
vrn::Result<X509Ptr> parse_certificate(std::span<const std::uint8_t> der) {
    // OpenSSL queues errors per thread. Without this, a leftover from an earlier call would be the
    // oldest entry and be reported in place of this parse's error.
    ERR_clear_error();
    // d2i_X509 advances the pointer it is given, hence the separate variable. Its final position
    // shows how much input was consumed.
    const unsigned char* p = der.data();
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert) return vrn::fail(openssl_error_text());
    // If 1003 bytes hold a 1000-byte certificate, `p` stops 3 bytes before the end and the input
    // is refused.
    if (p != der.data() + der.size()) return vrn::fail("trailing bytes after the certificate");
    return cert;
}

// Holds offsets into the buffer given to read_tlv, not bytes, so it has meaning only together with
// that same buffer.
struct Tlv {
    std::uint8_t tag = 0;
    size_t start = 0;    // offset of the tag
    size_t content = 0;  // offset of the content
    size_t length = 0;   // content length
    size_t end() const { return content + length; }
};

// One DER element at `pos` within `limit`, with definite lengths only.
vrn::Result<Tlv> read_tlv(std::span<const std::uint8_t> der, size_t pos, size_t limit) {
    // An element needs at least a tag and one length byte. `limit` must not exceed the size of
    // `der`, since reads are checked against it alone.
    if (pos + 2 > limit) return vrn::fail("truncated DER element");
    Tlv t;
    t.tag = der[pos];
    t.start = pos;
    // Five set low bits announce a tag number that continues in further bytes, which a one-byte
    // `tag` cannot hold.
    if ((t.tag & 0x1f) == 0x1f) return vrn::fail("unsupported DER tag");
    size_t i = pos + 1;
    const std::uint8_t first = der[i++];
    size_t len = 0;
    if (first < 0x80) {
        len = first;
    } else {
        // Long form: the low seven bits count the length bytes that follow. For 82 01 2c, `n` is 2
        // and `len` becomes 0x012c, or 300. Zero would mean an indefinite length, and more than
        // eight bytes would overflow a 64-bit size.
        const size_t n = first & 0x7f;
        if (n == 0 || n > 8 || i + n > limit) return vrn::fail("invalid DER length");
        for (size_t k = 0; k < n; ++k) len = (len << 8) | der[i++];
    }
    // `i` is at most `limit` here, so the subtraction cannot wrap, whereas adding a huge `len` to
    // `i` could. Passing this check also keeps `end()` within `limit`.
    if (len > limit - i) return vrn::fail("DER element longer than its container");
    t.content = i;
    t.length = len;
    return t;
}

struct TbsFields {
    Tlv serial;
    Tlv spki;
};

// Walks the encoding by hand to find where the two fields lie, so callers can copy the
// certificate's original bytes, not a re-encoded form.
vrn::Result<TbsFields> locate_tbs_fields(std::span<const std::uint8_t> der) {
    VRN_TRY(const Tlv cert, read_tlv(der, 0, der.size()));
    if (cert.tag != 0x30) return vrn::fail("certificate is not a SEQUENCE");
    VRN_TRY(const Tlv tbs, read_tlv(der, cert.content, cert.end()));
    if (tbs.tag != 0x30) return vrn::fail("TBSCertificate is not a SEQUENCE");
    VRN_TRY(Tlv field, read_tlv(der, tbs.content, tbs.end()));
    // The explicit version field is optional and absent from version 1 certificates; when present,
    // it is stepped over to reach the serial number.
    if (field.tag == 0xa0) {
        VRN_TRY(field, read_tlv(der, field.end(), tbs.end()));
    }
    if (field.tag != 0x02) return vrn::fail("serial number is not an INTEGER");
    TbsFields out;
    out.serial = field;
    // signature algorithm, issuer, validity, subject, then the SubjectPublicKeyInfo.
    size_t pos = field.end();
    for (int k = 0; k < 5; ++k) {
        VRN_TRY(field, read_tlv(der, pos, tbs.end()));
        if (field.tag != 0x30) return vrn::fail("unexpected element in TBSCertificate");
        pos = field.end();
    }
    // The fifth pass has left `field` on the key information.
    out.spki = field;
    return out;
}

// The serial and key fields of a DER that OpenSSL accepts as one certificate.
vrn::Result<TbsFields> checked_tbs_fields(std::span<const std::uint8_t> der) {
    // The parsed certificate is dropped unused. Parsing serves as a gate, so the walk below sees
    // only input OpenSSL has accepted in full.
    VRN_TRY(const X509Ptr cert, parse_certificate(der));
    return locate_tbs_fields(der);
}

// Copies the half-open range from `begin` to `end`, so the result does not depend on the caller's
// buffer.
std::vector<std::uint8_t> slice(std::span<const std::uint8_t> der, size_t begin, size_t end) {
    return std::vector<std::uint8_t>(der.begin() + static_cast<std::ptrdiff_t>(begin),
                                     der.begin() + static_cast<std::ptrdiff_t>(end));
}

// Big-endian: 01 2c gives 300. The caller must make sure that two bytes are available at `at`.
std::uint16_t be16(std::span<const std::uint8_t> b, size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// A SignedCertificateTimestampList (RFC 6962, 3.3) inside the extension's OCTET STRING.
vrn::Status append_sct_list(std::span<const std::uint8_t> ext_value,
                            std::vector<CRLiteTimestampEntry>& out) {
    VRN_TRY(const Tlv octets, read_tlv(ext_value, 0, ext_value.size()));
    // The end check also refuses extra bytes after the string.
    if (octets.tag != 0x04 || octets.end() != ext_value.size())
        return vrn::fail("SCT list extension is not an OCTET STRING");
    const auto list = ext_value.subspan(octets.content, octets.length);
    if (list.size() < 2) return vrn::fail("truncated SCT list");
    // The prefix counts the bytes after itself: 00 79 announces 121, so the list must be 123 bytes
    // long.
    const size_t total = be16(list, 0);
    if (total != list.size() - 2) return vrn::fail("SCT list length does not match");
    size_t pos = 2;
    while (pos < list.size()) {
        if (list.size() - pos < 2) return vrn::fail("truncated SCT");
        const size_t len = be16(list, pos);
        pos += 2;
        // `pos` was just advanced over two bytes known to exist, so the subtraction cannot wrap.
        if (len > list.size() - pos) return vrn::fail("truncated SCT");
        const auto sct = list.subspan(pos, len);
        pos += len;
        // One version byte, a 32-byte log id and an 8-byte timestamp make 41. The extensions and
        // signature that follow are neither read nor checked.
        if (sct.size() < 1 + 32 + 8) return vrn::fail("truncated SCT");
        // Version 1 is encoded as 0. A single entry with another version fails the whole list, not
        // just that entry.
        if (sct[0] != 0) return vrn::failf("unsupported SCT version {}", sct[0]);
        CRLiteTimestampEntry e;
        std::copy(sct.begin() + 1, sct.begin() + 33, e.log_id.begin());
        // Bytes 33 to 40 hold the time, most significant byte first, in milliseconds since the
        // Unix epoch.
        for (size_t k = 0; k < 8; ++k) e.timestamp = (e.timestamp << 8) | sct[33 + k];
        out.push_back(e);
    }
    return vrn::ok();
}

// A certificate without the extension gives an empty vector, not an error. If an entry is
// malformed, those collected before it are discarded with the failure.
vrn::Result<std::vector<CRLiteTimestampEntry>> timestamps_of(std::span<const std::uint8_t> der) {
    VRN_TRY(auto cert, parse_certificate(der));
    std::vector<CRLiteTimestampEntry> out;
    const int count = X509_get_ext_count(cert.get());
    for (int i = 0; i < count; ++i) {
        X509_EXTENSION* ext = X509_get_ext(cert.get(), i);
        if (OBJ_obj2nid(X509_EXTENSION_get_object(ext)) != NID_ct_precert_scts) continue;
        // The data still belongs to `cert`, which stays alive until the return; append_sct_list
        // copies what it keeps.
        const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(ext);
        VRN_TRY_VOID(append_sct_list(
            std::span<const std::uint8_t>(ASN1_STRING_get0_data(data),
                                          static_cast<size_t>(ASN1_STRING_length(data))),
            out));
    }
    return out;
}

}  // namespace

vrn::Result<std::vector<std::uint8_t>> issuer_spki_bytes(std::span<const std::uint8_t> issuer_der) {
    auto f = checked_tbs_fields(issuer_der);
    if (!f) return vrn::failf("Failed to parse issuer certificate: {}", f.error().full_text());
    // Starts at the tag, so the key information includes its own DER header, unlike the serial
    // number below.
    return slice(issuer_der, f->spki.start, f->spki.end());
}

vrn::Result<std::vector<std::uint8_t>> end_entity_serial_number(
    std::span<const std::uint8_t> end_entity_der) {
    auto f = checked_tbs_fields(end_entity_der);
    if (!f) return vrn::failf("Failed to parse end-entity certificate: {}", f.error().full_text());
    // Content bytes only, without tag and length: 02 02 00 80 yields 00 80. The leading zero
    // stays, so the result must be compared as bytes and not as a trimmed number.
    return slice(end_entity_der, f->serial.content, f->serial.end());
}

vrn::Result<std::vector<CRLiteTimestampEntry>> parse_crlite_timestamp_entries(
    std::span<const std::uint8_t> end_entity_der) {
    auto r = timestamps_of(end_entity_der);
    if (!r) return vrn::failf("Failed to parse X.509 certificate: {}", r.error().full_text());
    return r;
}

}  // namespace vrn_utilities::https::crlite
