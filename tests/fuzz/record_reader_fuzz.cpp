// Arbitrary text through the installation record reader; whatever reads must write and read
// back to an equal record.
#include "installer/record/record.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace record = vrn_installer::record;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto r = record::read_installation_record(text);
    (void)record::read_install_config(text);
    if (!r) return 0;
    auto written = record::to_pretty_json(*r);
    if (!written) return 0;  // a path that is not UTF-8 cannot be written
    auto again = record::read_installation_record(*written);
    if (!again || !(*again == *r)) __builtin_trap();
    return 0;
}
