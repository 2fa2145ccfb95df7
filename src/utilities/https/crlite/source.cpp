// The choice of revocation source: Mozilla's settings service when the PC settings name the
// official domain, else the mirror under the official web address.
#include "utilities/branding/branding.h"
#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/pc_settings/pc_settings.h"

namespace vrn_utilities::https::crlite {

CRLiteSource resolve_crlite_source() {
    auto loaded = pc_settings::PcSettings::load();
    const pc_settings::PcSettings settings =
        loaded ? std::move(*loaded) : pc_settings::PcSettings::defaults();
    if (settings.is_official_vrn_domain()) return CRLiteSource::mozilla();
    return CRLiteSource::vrn_mirror(branding::official_url());
}

}  // namespace vrn_utilities::https::crlite
