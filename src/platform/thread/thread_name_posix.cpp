#include <pthread.h>

#include "platform/thread/thread_name.h"
#include "platform/thread/thread_name_internal.h"

namespace vrn::platform {

vrn::Status set_current_thread_name(std::string_view name) {
    thread_name_internal::keep_full_name(name);
    const std::string cut = kernel_thread_name_for(name);
    const int rc = pthread_setname_np(pthread_self(), cut.c_str());
    if (rc != 0) return vrn::fail(vrn::os_error(rc));
    return vrn::ok();
}

std::string current_thread_name() {
    if (auto full = thread_name_internal::kept_full_name()) return *full;
    return kernel_thread_name();
}

std::string kernel_thread_name() {
    char buf[64] = {};
    if (pthread_getname_np(pthread_self(), buf, sizeof buf) != 0) return {};
    return std::string(buf);
}

}  // namespace vrn::platform
