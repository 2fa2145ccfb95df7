#include "utilities/branding/branding.h"

#include <algorithm>
#include <atomic>

#include "build_info/build_info.h"
#include "utilities/testing/testing.h"

namespace vrn_utilities::branding {
namespace {

// Whether this build carries the official signature: unset (0) until something records it,
// which nothing in this program does; 1 false, 2 true.
std::atomic<int> g_official_signature{0};

}  // namespace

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

bool is_official_signed_build() {
    if (testing::is_in_test()) return false;
    return g_official_signature.load(std::memory_order_acquire) == 2;
}

}  // namespace vrn_utilities::branding
