#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/last_error/last_error.h"
#include "platform/system_modules/system_modules.h"

namespace vrn::platform {
namespace {

// The exports of the ole32 stand-in, with the Windows signatures (HRESULT is 32-bit signed,
// DWORD 32-bit unsigned, SIZE_T the size type).
constexpr std::int32_t kSOk = 0;
constexpr std::int32_t kSFalse = 1;
constexpr std::int32_t kEInvalidArg = static_cast<std::int32_t>(0x80070057u);
constexpr std::int32_t kRpcEChangedMode = static_cast<std::int32_t>(0x80010106u);
constexpr std::uint32_t kCoinitApartmentThreaded = 0x2;

void* co_task_mem_alloc(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

void co_task_mem_free(void* block) { std::free(block); }

void* co_task_mem_realloc(void* block, std::size_t bytes) {
    if (bytes == 0 && block != nullptr) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

// The thread's COM initialisation: how many successful calls are not yet undone, and whether
// the first of them chose the single-threaded apartment.
thread_local unsigned t_com_count = 0;
thread_local bool t_com_single_threaded = false;

std::int32_t co_initialize_ex(void* reserved, std::uint32_t coinit) {
    if (reserved != nullptr) return kEInvalidArg;
    const bool single_threaded = (coinit & kCoinitApartmentThreaded) != 0;
    if (t_com_count == 0) {
        t_com_single_threaded = single_threaded;
        t_com_count = 1;
        return kSOk;
    }
    if (single_threaded != t_com_single_threaded) return kRpcEChangedMode;
    ++t_com_count;
    return kSFalse;
}

void co_uninitialize() {
    if (t_com_count > 0) --t_com_count;
}

// Winsock's gethostname: a buffer that cannot hold the name fails with WSAEFAULT.
int ws2_gethostname(char* name, int length) {
    if (name == nullptr || length <= 0 ||
        ::gethostname(name, static_cast<std::size_t>(length)) != 0) {
        set_last_error(kWsaeFault);
        return -1;
    }
    return 0;
}

struct Export {
    std::string_view name;
    ProcAddress address;
};

template <typename F>
ProcAddress as_proc(F* f) {
    return reinterpret_cast<ProcAddress>(f);
}

const Export kOle32Exports[] = {
    {"CoTaskMemAlloc", as_proc(&co_task_mem_alloc)},
    {"CoTaskMemFree", as_proc(&co_task_mem_free)},
    {"CoTaskMemRealloc", as_proc(&co_task_mem_realloc)},
    {"CoInitializeEx", as_proc(&co_initialize_ex)},
    {"CoUninitialize", as_proc(&co_uninitialize)},
};
const Export kWs2Exports[] = {
    {"gethostname", as_proc(&ws2_gethostname)},
};

struct Module {
    std::u16string_view name;
    std::span<const Export> exports;
    std::atomic<bool> loaded;
};

std::array<Module, 4> g_modules = {{
    {u"kernel32.dll", {}, true},
    {u"kernelbase.dll", {}, true},
    {u"ole32.dll", kOle32Exports, false},
    {u"ws2_32.dll", kWs2Exports, false},
}};

char16_t ascii_lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

Module* find_module(const char16_t* name) {
    if (name == nullptr) return nullptr;
    const std::u16string_view wanted(name);
    for (Module& m : g_modules) {
        if (m.name.size() != wanted.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < wanted.size() && same; ++i) {
            same = ascii_lower(wanted[i]) == m.name[i];
        }
        if (same) return &m;
    }
    return nullptr;
}

}  // namespace

ModuleHandle find_loaded_module(const char16_t* name) {
    Module* m = find_module(name);
    if (m == nullptr || !m->loaded.load(std::memory_order_acquire)) {
        set_last_error(kErrorModNotFound);
        return nullptr;
    }
    return m;
}

ModuleHandle load_module(const char16_t* name) {
    Module* m = find_module(name);
    if (m == nullptr) {
        set_last_error(kErrorModNotFound);
        return nullptr;
    }
    m->loaded.store(true, std::memory_order_release);
    return m;
}

ProcAddress find_module_function(ModuleHandle module, const char* name) {
    const Module* m = nullptr;
    for (const Module& candidate : g_modules) {
        if (&candidate == module) m = &candidate;
    }
    if (m == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return nullptr;
    }
    if (name != nullptr) {
        for (const Export& e : m->exports) {
            if (e.name == name) return e.address;
        }
    }
    set_last_error(kErrorProcNotFound);
    return nullptr;
}

}  // namespace vrn::platform
