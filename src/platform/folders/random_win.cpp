#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>
#include <fmt/format.h>

#include <algorithm>

#include "platform/folders/random.h"

namespace vrn::platform {

vrn::Status fill_random(std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ULONG n = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 1u << 30));
        const NTSTATUS status =
            BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data() + done), n,
                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) {
            return vrn::failf("BCryptGenRandom failed with status 0x{:08x}",
                              static_cast<std::uint32_t>(status));
        }
        done += n;
    }
    return ok();
}

}  // namespace vrn::platform
