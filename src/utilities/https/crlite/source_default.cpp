// The choice of revocation source in a build without the PC settings module: the settings'
// defaults, which always give the mirror under the official web address.
#include "utilities/branding/branding.h"
#include "utilities/https/crlite/crlite.h"

namespace vrn_utilities::https::crlite {

CRLiteSource resolve_crlite_source() { return CRLiteSource::vrn_mirror(branding::official_url()); }

}  // namespace vrn_utilities::https::crlite
