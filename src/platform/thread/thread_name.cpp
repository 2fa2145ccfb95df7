#include "platform/thread/thread_name.h"

#include <cstring>

#include "platform/thread/thread_name_internal.h"

namespace vrn::platform {

namespace {

// Plain bytes, so that no destructor runs when the thread ends: under MinGW-w64 a thread-local
// object with a destructor crashes or hangs its thread at exit.
thread_local char t_full_name[kMaxFullThreadNameBytes];
thread_local std::size_t t_full_name_size = 0;
thread_local bool t_has_full_name = false;

// The longest prefix of `name` of at most `limit` bytes that does not split a UTF-8 sequence.
std::string_view cut_at_character(std::string_view name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::size_t end = limit;
    // Step back over continuation bytes so the cut falls before a whole character.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

}  // namespace

std::string kernel_thread_name_for(std::string_view name) {
    return std::string(cut_at_character(name, kMaxKernelThreadNameBytes));
}

namespace thread_name_internal {

void keep_full_name(std::string_view name) {
    const std::string_view kept = cut_at_character(name, kMaxFullThreadNameBytes);
    std::memcpy(t_full_name, kept.data(), kept.size());
    t_full_name_size = kept.size();
    t_has_full_name = true;
}

std::optional<std::string> kept_full_name() {
    if (!t_has_full_name) return std::nullopt;
    return std::string(t_full_name, t_full_name_size);
}

}  // namespace thread_name_internal

}  // namespace vrn::platform
