// Arbitrary text through the PC settings reader; whatever reads must write and read back to an
// equal record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utilities/pc_settings/pc_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ps = vrn_utilities::pc_settings;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto s = ps::PcSettings::from_json(text);
    if (!s) return 0;
    (void)s->get_str(ps::StrSetting::DomainName);
    (void)s->is_official_vrn_domain();
    auto written = s->to_json();
    if (!written) __builtin_trap();
    auto again = ps::PcSettings::from_json(*written);
    if (!again || !(*again == *s)) __builtin_trap();
    return 0;
}
