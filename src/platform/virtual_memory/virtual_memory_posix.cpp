#include <unistd.h>

#include <charconv>
#include <string>
#include <string_view>

#include "platform/file/file.h"
#include "platform/last_error/last_error.h"
#include "platform/virtual_memory/virtual_memory.h"

namespace vrn::platform {
namespace {

bool parse_hex(std::string_view text, std::uintptr_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

std::uint32_t protection(std::string_view perms) {
    const bool r = perms.size() > 0 && perms[0] == 'r';
    const bool w = perms.size() > 1 && perms[1] == 'w';
    const bool x = perms.size() > 2 && perms[2] == 'x';
    if (x) return w ? kPageExecuteReadWrite : (r ? kPageExecuteRead : kPageExecute);
    if (w) return kPageReadWrite;
    return r ? kPageReadOnly : kPageNoAccess;
}

}  // namespace

std::size_t virtual_query(const void* address, MemoryBasicInformation* info, std::size_t length) {
    if (info == nullptr || length < sizeof(MemoryBasicInformation)) {
        set_last_error(kErrorBadLength);
        return 0;
    }
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    const auto maps = read_whole_file("/proc/self/maps");
    if (!maps) {
        set_last_error(kErrorInvalidParameter);
        return 0;
    }
    std::string_view rest = *maps;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        const std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        // "start-end perms offset dev inode [path]"
        const std::size_t dash = line.find('-');
        const std::size_t space = line.find(' ');
        if (dash == std::string_view::npos || space == std::string_view::npos || dash > space)
            continue;
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        if (!parse_hex(line.substr(0, dash), start) ||
            !parse_hex(line.substr(dash + 1, space - dash - 1), end))
            continue;
        if (target < start || target >= end) continue;

        const std::string_view perms = line.substr(space + 1, 4);
        // The inode field: 0 for anonymous memory (the stacks, the heap).
        std::string_view fields = line.substr(space + 1);
        for (int i = 0; i < 3 && !fields.empty(); ++i) {
            const std::size_t sp = fields.find(' ');
            fields = sp == std::string_view::npos ? std::string_view() : fields.substr(sp + 1);
        }
        const bool anonymous = fields.starts_with("0 ") || fields == "0";
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t base = target - target % page;
        *info = MemoryBasicInformation{};
        info->base_address = reinterpret_cast<void*>(base);
        info->allocation_base = reinterpret_cast<void*>(start);
        info->protect = protection(perms);
        info->allocation_protect = info->protect;
        info->region_size = end - base;
        info->state = kMemCommit;
        info->type = anonymous ? kMemPrivate : kMemMapped;
        return sizeof(MemoryBasicInformation);
    }
    set_last_error(kErrorInvalidParameter);
    return 0;
}

}  // namespace vrn::platform
