/*
 * Keeps the full name in thread-local storage beside the cut one handed to the kernel.
 * current_thread_name prefers the full name and asks the kernel on threads that were not named
 * here.
 */
#include <pthread.h>

#include <optional>

#include "platform/thread_name.h"

namespace vrn::platform {

namespace {
thread_local std::optional<std::string> t_full_name;
}

std::string kernel_thread_name_for(std::string_view name) {
    if (name.size() <= kMaxKernelThreadNameBytes) return std::string(name);
    // name[end] is the first byte to be dropped, and it exists because the name is longer than 15
    // bytes. If a two-byte character takes bytes 14 and 15, end steps back to 14.
    std::size_t end = kMaxKernelThreadNameBytes;
    // Step back over continuation bytes so the cut falls before a whole character.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return std::string(name.substr(0, end));
}

vrn::Status set_current_thread_name(std::string_view name) {
    t_full_name = std::string(name);
    const std::string cut = kernel_thread_name_for(name);
    const int rc = pthread_setname_np(pthread_self(), cut.c_str());
    if (rc != 0) return vrn::fail(vrn::os_error(rc));
    return vrn::ok();
}

std::string current_thread_name() {
    if (t_full_name) return *t_full_name;
    return kernel_thread_name();
}

std::string kernel_thread_name() {
    char buf[64] = {};
    if (pthread_getname_np(pthread_self(), buf, sizeof buf) != 0) return {};
    return std::string(buf);
}

}  // namespace vrn::platform
