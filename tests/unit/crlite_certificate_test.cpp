/*
 * Checks what the CRLite code reads out of DER certificates: serial number, issuer public key and
 * SCT timestamps. The tests build a leaf and an issuer from a chosen serial and lists of SCT
 * entries, hand the DER to a parser and compare the result with what went in. Two tests feed a
 * patched leaf or malformed bytes instead and check how the error message begins.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "crlite/crlite_test_support.h"
#include "utilities/https/crlite/crlite_internal.h"

namespace {

namespace c = vrn_utilities::https::crlite;
namespace t = vrn_test::crlite;

// A DER INTEGER is signed, so a magnitude whose top bit is set, such as 0x81, is encoded with a
// 0x00 in front. The parser must keep that byte, because filter lookups compare serials byte for
// byte.
TEST(CRLiteCertificate, SerialKeepsItsLeadingZero) {
    const std::vector<std::uint8_t> magnitude = {0x81, 0x02, 0x03};
    const auto certs = t::make_test_certificates(magnitude, {});
    auto serial = c::end_entity_serial_number(certs.leaf_der);
    ASSERT_TRUE(serial) << serial.error().full_text();
    EXPECT_EQ(*serial, (std::vector<std::uint8_t>{0x00, 0x81, 0x02, 0x03}));

    // 0x7f has a clear top bit, so no padding byte is expected here.
    const auto small = t::make_test_certificates(std::vector<std::uint8_t>{0x7f}, {});
    EXPECT_EQ(*c::end_entity_serial_number(small.leaf_der), (std::vector<std::uint8_t>{0x7f}));
}

TEST(CRLiteCertificate, IssuerSpkiIsTheCompleteDer) {
    const auto certs = t::make_test_certificates(std::vector<std::uint8_t>{1}, {});
    auto spki = c::issuer_spki_bytes(certs.issuer_der);
    ASSERT_TRUE(spki) << spki.error().full_text();
    EXPECT_EQ(*spki, certs.issuer_spki_der);
}

TEST(CRLiteCertificate, TimestampsOfEveryListInOrder) {
    const c::CRLiteTimestampEntry a{t::log_id_from_byte(1), 1000};
    // Eight different bytes make a wrong byte order in the timestamp visible.
    const c::CRLiteTimestampEntry b{t::log_id_from_byte(2), 0x0102030405060708};
    const c::CRLiteTimestampEntry d{t::log_id_from_byte(3), 5};
    const auto certs = t::make_test_certificates(std::vector<std::uint8_t>{1}, {{a, b}, {d}});
    auto entries = c::parse_crlite_timestamp_entries(certs.leaf_der);
    ASSERT_TRUE(entries) << entries.error().full_text();
    EXPECT_EQ(*entries, (std::vector<c::CRLiteTimestampEntry>{a, b, d}));

    // A leaf without SCTs is a success with no entries, not an error.
    const auto none = t::make_test_certificates(std::vector<std::uint8_t>{1}, {});
    EXPECT_EQ(c::parse_crlite_timestamp_entries(none.leaf_der)->size(), 0u);
}

TEST(CRLiteCertificate, AnSctOfAnotherVersionIsAParseFailure) {
    const c::CRLiteTimestampEntry e{t::log_id_from_byte(0x5a), 0x1122334455667788};
    auto certs = t::make_test_certificates(std::vector<std::uint8_t>{1}, {{e}});
    // The SCT inside the extension: version byte, log id, timestamp (big-endian).
    std::vector<std::uint8_t> sct = {0};
    sct.insert(sct.end(), e.log_id.begin(), e.log_id.end());
    // Shifts run from 56 down to 0, so 0x1122334455667788 is appended as 0x11 first and 0x88 last.
    for (int k = 7; k >= 0; --k) sct.push_back(static_cast<std::uint8_t>(e.timestamp >> (8 * k)));
    auto at = std::search(certs.leaf_der.begin(), certs.leaf_der.end(), sct.begin(), sct.end());
    ASSERT_NE(at, certs.leaf_der.end());
    *at = 1;  // version 2 of the SCT format
    auto entries = c::parse_crlite_timestamp_entries(certs.leaf_der);
    ASSERT_FALSE(entries);
    EXPECT_EQ(entries.error().own_message().rfind("Failed to parse X.509 certificate: ", 0), 0u)
        << entries.error().own_message();
}

TEST(CRLiteCertificate, ParseFailuresNameTheCertificate) {
    // The outer SEQUENCE announces three content bytes but only two follow.
    const std::vector<std::uint8_t> junk = {0x30, 0x03, 0x02, 0x01};
    struct Case {
        vrn::Error error;
        const char* prefix;
    };
    const Case cases[] = {
        {c::issuer_spki_bytes(junk).error(), "Failed to parse issuer certificate: "},
        {c::end_entity_serial_number(junk).error(), "Failed to parse end-entity certificate: "},
        {c::parse_crlite_timestamp_entries(junk).error(), "Failed to parse X.509 certificate: "},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.error.own_message().rfind(k.prefix, 0), 0u) << k.error.own_message();
    }
}

}  // namespace
