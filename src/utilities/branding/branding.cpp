#include "utilities/branding/branding.h"

#include <algorithm>

#include "build_info/build_info.h"

namespace vrn_utilities::branding {

std::string official_domain() { return std::string(OFFICIAL_DOMAIN); }
std::string official_url() { return "https://" + official_domain(); }
std::string default_url() { return official_url(); }

std::string user_agent_name() {
    std::string name(PRODUCT_DISPLAY_NAME);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    if (!is_official_signed_build()) name += "-UnofficialBuild";
    return name;
}

std::string user_agent() { return user_agent_name() + "/" + std::string(vrn::build_version()); }

bool is_branded_build() { return true; }

// This program has no check of its own signature, so nothing could ever record one: the
// answer is false, in test runs and outside them.
bool is_official_signed_build() { return false; }

}  // namespace vrn_utilities::branding
