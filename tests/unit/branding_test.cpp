/*
 * Ties the default addresses to one configured domain, and pins the user agent and flags of a
 * build that is branded but not officially signed.
 */
#include "utilities/branding/branding.h"

#include <gtest/gtest.h>

#include "build_info/build_info.h"

namespace b = vrn_utilities::branding;

namespace {

TEST(Branding, AddressesDeriveFromTheOfficialDomain) {
    EXPECT_EQ(b::official_domain(), VRN_EXPECTED_DOMAIN);  // the build's VRN_OFFICIAL_DOMAIN
    EXPECT_EQ(b::official_domain(), b::OFFICIAL_DOMAIN);
    EXPECT_EQ(b::official_url(), "https://" + b::official_domain());
    EXPECT_EQ(b::default_url(), b::official_url());
    EXPECT_EQ(b::DEFAULT_SERVER_URL, b::official_url());
}

// The agent string is the fixed name, a slash and the build version, so a version change needs no
// edit here.
TEST(Branding, UserAgentIsUnofficial) {
    EXPECT_EQ(b::user_agent_name(), "Selvane-UnofficialBuild");
    EXPECT_EQ(b::user_agent(), "Selvane-UnofficialBuild/" + std::string(vrn::build_version()));
    EXPECT_FALSE(b::is_official_signed_build());
    EXPECT_TRUE(b::is_branded_build());
}

}  // namespace
