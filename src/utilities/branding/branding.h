// The product's identity as seen from outside: the official domain (a build setting), the
// built-in release server and web address derived from it, and the HTTP product token.
#pragma once

#include <string>
#include <string_view>

#include "vrn_branding_config.h"  // generated: VRN_BRANDING_OFFICIAL_DOMAIN

namespace vrn_utilities::branding {

inline constexpr std::string_view PRODUCT_DISPLAY_NAME = "Selvane";
inline constexpr std::string_view OFFICIAL_DOMAIN = VRN_BRANDING_OFFICIAL_DOMAIN;
// The release server's built-in base URL, used when the settings give none.
inline constexpr std::string_view DEFAULT_SERVER_URL = "https://" VRN_BRANDING_OFFICIAL_DOMAIN;

// The official domain name.
std::string official_domain();
// The official web address: "https://" + the official domain.
std::string official_url();
// The same text as official_url().
std::string default_url();

// The HTTP product token: the display name without spaces, "-UnofficialBuild" appended
// unless this is an official signed build (never, in this program).
std::string user_agent_name();
// user_agent_name() + "/" + the program's version: the default User-Agent of our clients.
std::string user_agent();
bool is_branded_build();

// Whether this build carries the official signature; nothing in this program records one,
// so always false.
bool is_official_signed_build();

}  // namespace vrn_utilities::branding
