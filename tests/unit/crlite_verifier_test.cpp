/*
 * Runs the CRLite check of a server certificate against a cache that the tests fill themselves,
 * with no network. SetUp builds a private storage folder and three sets of certificates,
 * seed_fresh writes one filter into the cache, and verify turns a set into an OpenSSL chain and
 * asks for a verdict. The storage and test name guards must be in place before seeding or
 * overriding downloads, since the cache folder and the override depend on them. The cases show
 * that a listed serial is refused, while missing data, a failed refresh or the skip setting end in
 * acceptance.
 */
#include <gtest/gtest.h>
#include <openssl/x509.h>

#include "crlite/crlite_test_support.h"
#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/invocation_settings/invocation_settings.h"
#include "utilities/testing/testing.h"

namespace {

namespace c = vrn_utilities::https::crlite;
namespace t = vrn_test::crlite;
namespace fs = std::filesystem;
using c::CertificateVerdict;

const t::LogId kLog = t::log_id_from_byte(0x77);
constexpr std::uint64_t kDayMs = 86'400'000;

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Gives an empty pointer when the DER does not parse. d2i_X509 moves the pointer it is handed past
// the bytes it read, hence the local p.
X509Ptr parse(const std::vector<std::uint8_t>& der) {
    const unsigned char* p = der.data();
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

CertificateVerdict verify(const t::TestCertificates& certs, bool with_issuer = true) {
    X509Ptr leaf = parse(certs.leaf_der);
    X509Ptr issuer = parse(certs.issuer_der);
    // The stack borrows both certificates, which stay owned by the X509Ptr objects. That is why
    // sk_X509_free is used below: it frees the stack alone, while sk_X509_pop_free would free the
    // certificates a second time.
    STACK_OF(X509)* chain = sk_X509_new_null();
    sk_X509_push(chain, leaf.get());
    if (with_issuer) sk_X509_push(chain, issuer.get());
    const auto verdict = c::verify_server_certificate(leaf.get(), chain);
    sk_X509_free(chain);
    return verdict;
}

class CRLiteVerifier : public ::testing::Test {
  protected:
    // name_ serves as folder name, current test name and key of the download override, so the
    // three must stay equal. Settings and refresh records are reset here because they live outside
    // the fixture and would carry over from an earlier test.
    void SetUp() override {
        name_ = std::string("crlite_verifier_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base ? base : fs::temp_directory_path().string()) / name_;
        fs::remove_all(dir_);
        storage_.emplace(vrn_utilities::testing::set_test_storage_dir_sync(dir_));
        test_name_.emplace(vrn_utilities::testing::push_current_test_name(name_));
        vrn_utilities::invocation_settings::set_settings({});
        c::reset_refresh_records_for_testing();

        now_ms_ =
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
        const std::vector<std::uint8_t> revoked_serial = {0x80, 0x01};
        // The SCT is three days old, which puts it inside the range from 0 to now_ms_ that
        // seed_fresh gives the filter for kLog.
        revoked_ = t::make_test_certificates(revoked_serial, {{{kLog, now_ms_ - 3 * kDayMs}}});
        // Another end entity of a different issuer key, and one of the same without SCTs.
        good_ = t::make_test_certificates(std::vector<std::uint8_t>{0x02},
                                          {{{kLog, now_ms_ - 3 * kDayMs}}});
        no_scts_ = t::make_test_certificates(revoked_serial, {});
    }
    // The guards are released before the folder is removed, in the reverse of the order in which
    // SetUp took them.
    void TearDown() override {
        vrn_utilities::invocation_settings::set_settings({});
        c::clear_test_download_override(name_);
        test_name_.reset();
        storage_.reset();
        fs::remove_all(dir_);
    }

    // A fresh cache whose full filter lists the serial of `listed` under its issuer and
    // reports every other serial of `others`' issuer as not revoked.
    void seed_fresh(const t::TestCertificates& listed,
                    const std::vector<const t::TestCertificates*>& others,
                    std::uint64_t stamp_seconds) {
        // The serial is read back from the leaf's DER instead of reusing the bytes from SetUp, so
        // the filter holds it in the form the certificate carries.
        std::vector<t::FilterEntry> entries = {t::revoked_only(
            t::sha256(listed.issuer_spki_der), {*c::end_entity_serial_number(listed.leaf_der)})};
        for (const auto* o : others)
            entries.push_back(t::nothing_revoked(t::sha256(o->issuer_spki_der)));
        const auto filter = t::filter_for_log(kLog, 0, now_ms_, entries);
        // The stamp is in seconds while the filter time is in milliseconds. A caller makes the
        // cache stale by passing an older stamp; the filter's content stays the same.
        t::seed_cache(*c::get_crlite_cache_dir(),
                      {{"full.filter", filter.encode(), now_ms_, false}}, stamp_seconds);
    }
    std::uint64_t now_seconds() const { return now_ms_ / 1000; }

    std::string name_;
    fs::path dir_;
    std::optional<vrn_utilities::testing::BlockingGuard> storage_;
    std::optional<vrn_utilities::testing::TestNameGuard> test_name_;
    // Read once per test, so SCT times, filter coverage and cache stamps are measured from the
    // same moment.
    std::uint64_t now_ms_ = 0;
    t::TestCertificates revoked_, good_, no_scts_;
};

TEST_F(CRLiteVerifier, RejectsOnlyWhatTheFiltersListAsRevoked) {
    seed_fresh(revoked_, {&good_}, now_seconds());
    EXPECT_EQ(verify(revoked_), CertificateVerdict::Revoked);
    EXPECT_EQ(verify(good_), CertificateVerdict::Accept);
    // Without SCTs the certificate is not covered.
    EXPECT_EQ(verify(no_scts_), CertificateVerdict::Accept);
    // Without an issuer in the chain there is nothing to ask.
    EXPECT_EQ(verify(revoked_, false), CertificateVerdict::Accept);
}

TEST_F(CRLiteVerifier, SkipSettingAcceptsARevokedCertificate) {
    seed_fresh(revoked_, {}, now_seconds());
    // The arguments start with the program name, as in argv. The same seeding gives Revoked in the
    // test above, so acceptance here comes from the setting.
    auto s = vrn_utilities::invocation_settings::InvocationSettings::from_command_line_args(
        {"varnel-installer", "--insecure-skip-crlite-check"});
    ASSERT_TRUE(s);
    vrn_utilities::invocation_settings::set_settings(*s);
    EXPECT_EQ(verify(revoked_), CertificateVerdict::Accept);
}

TEST_F(CRLiteVerifier, FailedRefreshLetsTheCertificateThrough) {
    // Stale, and the source cannot be reached: the readiness step fails, the check gives way.
    seed_fresh(revoked_, {}, now_seconds() - 7 * 3600);
    c::set_test_download_override(
        name_, [](std::string_view url) -> vrn::Result<std::vector<std::uint8_t>> {
            return vrn::failf("GET {}: connection refused", url);
        });
    EXPECT_EQ(verify(revoked_), CertificateVerdict::Accept);
}

TEST_F(CRLiteVerifier, UnparsableInputsLetTheCertificateThrough) {
    seed_fresh(revoked_, {}, now_seconds());
    // The cache is fresh, so this acceptance comes from the null inputs and not from a failed
    // refresh.
    EXPECT_EQ(c::verify_server_certificate(nullptr, nullptr), CertificateVerdict::Accept);
}

TEST_F(CRLiteVerifier, ReadinessStepReportsTheRefreshError) {
    c::set_test_download_override(name_,
                                  [](std::string_view) -> vrn::Result<std::vector<std::uint8_t>> {
                                      return vrn::fail("unreachable");
                                  });
    auto r = c::ensure_crlite_cache_ready_for_get(
        vrn_utilities::https::Deadline::in(std::chrono::seconds(5)));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "unreachable");
    // The failing override is still set, so success after seeding shows that a fresh cache is
    // enough without a download.
    seed_fresh(revoked_, {}, now_seconds());
    EXPECT_TRUE(c::ensure_crlite_cache_ready_for_get(
        vrn_utilities::https::Deadline::in(std::chrono::seconds(5))));
}

}  // namespace
