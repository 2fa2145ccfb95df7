#include <sys/random.h>

#include <cerrno>

#include "platform/folders/random.h"

namespace vrn::platform {

vrn::Status fill_random(std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return ok();
}

}  // namespace vrn::platform
