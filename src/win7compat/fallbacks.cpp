// What each API does when the system lacks it: the older functions that emulate it (through
// the platform layer), or a fixed failure.
#include "platform/code_page/code_page.h"
#include "platform/copy_file/copy_file.h"
#include "platform/last_error/last_error.h"
#include "platform/local_heap/local_heap.h"
#include "platform/thread_block/thread_block.h"
#include "platform/virtual_memory/virtual_memory.h"
#include "win7compat/win7compat_internal.h"

namespace vrn_win7compat {
namespace {

namespace platform = vrn::platform;

static_assert(sizeof(COPYFILE2_EXTENDED_PARAMETERS) == 32);
constexpr DWORD kErrorNotSupported = 50;

bool is_separator(WCHAR c) { return c == u'\\' || c == u'/'; }

bool is_ascii_letter(WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool equals_ignoring_ascii_case(WCHAR c, char upper) {
    return c == static_cast<WCHAR>(upper) || c == static_cast<WCHAR>(upper - 'A' + 'a');
}

// "UNC" in either case at `p`; reads no further than the first character that differs, so a
// terminating null ends the comparison.
bool is_unc_letters(const WCHAR* p) {
    return equals_ignoring_ascii_case(p[0], 'U') && equals_ignoring_ascii_case(p[1], 'N') &&
           equals_ignoring_ascii_case(p[2], 'C');
}

// One path component and the separator after it, stopping at the terminating null.
PCWSTR skip_component(PCWSTR p) {
    while (*p != 0 && !is_separator(*p)) ++p;
    if (is_separator(*p)) ++p;
    return p;
}

// Two separators, "?" or ".", a separator, "UNC" and a separator.
bool has_extended_unc_prefix(PCWSTR path) {
    return is_separator(path[0]) && is_separator(path[1]) && (path[2] == u'?' || path[2] == u'.') &&
           is_separator(path[3]) && is_unc_letters(path + 4) && is_separator(path[7]);
}

PFN_PathSkipRootW find_path_skip_root() {
    const ModuleLookup& lookup = module_lookup();
    HMODULE shlwapi = lookup.find_loaded(u"shlwapi.dll");
    if (shlwapi == nullptr) shlwapi = lookup.load(u"shlwapi.dll");
    if (shlwapi == nullptr) return nullptr;
    return reinterpret_cast<PFN_PathSkipRootW>(lookup.find_function(shlwapi, "PathSkipRootW"));
}

}  // namespace

HRESULT hresult_of_copy_failure(DWORD last_error) {
    // A failure must not read as S_OK when the copy left no error behind.
    if (last_error == 0) return kEFail;
    return hresult_from_win32(last_error);
}

HRESULT fallback_CopyFile2(PCWSTR existing, PCWSTR target,
                           COPYFILE2_EXTENDED_PARAMETERS* parameters) {
    DWORD flags = 0;
    BOOL* cancel = nullptr;
    if (parameters != nullptr) {
        if (parameters->dwSize != sizeof(COPYFILE2_EXTENDED_PARAMETERS)) return kEInvalidArg;
        if (parameters->pProgressRoutine != nullptr) return hresult_from_win32(kErrorNotSupported);
        flags = parameters->dwCopyFlags;
        cancel = parameters->pfCancel;
    }
    if (platform::copy_file_ex(existing, target, nullptr, nullptr, cancel, flags) != 0) return kSOk;
    return hresult_of_copy_failure(platform::get_last_error());
}

void fallback_GetCurrentThreadStackLimits(PULONG_PTR low, PULONG_PTR high) {
    const platform::ThreadStackRecord record = platform::current_thread_stack_record();
    // An address in this function's own frame lies in the region of the running stack.
    char marker = 0;
    platform::MemoryBasicInformation region{};
    ULONG_PTR region_base = 0;
    if (platform::virtual_query(&marker, &region, sizeof region) != 0) {
        region_base = reinterpret_cast<ULONG_PTR>(region.allocation_base);
    }
    if (low != nullptr) {
        *low = region_base != 0 ? region_base : reinterpret_cast<ULONG_PTR>(record.stack_limit);
    }
    if (high != nullptr) *high = reinterpret_cast<ULONG_PTR>(record.stack_base);
}

LPVOID fallback_CoTaskMemAlloc(SIZE_T size) {
    return platform::local_alloc(platform::kLmemFixed, size);
}

void fallback_CoTaskMemFree(LPVOID block) {
    if (block != nullptr) platform::local_free(block);
}

LPVOID fallback_CoTaskMemRealloc(LPVOID block, SIZE_T size) {
    if (block == nullptr) return platform::local_alloc(platform::kLmemFixed, size);
    if (size == 0) {
        platform::local_free(block);
        return nullptr;
    }
    return platform::local_realloc(block, size, platform::kLmemMoveable);
}

HRESULT fallback_CoIncrementMTAUsage(CO_MTA_USAGE_COOKIE* cookie) {
    if (cookie != nullptr) *cookie = reinterpret_cast<CO_MTA_USAGE_COOKIE>(std::uintptr_t{1});
    return kSOk;
}

HRESULT fallback_CoDecrementMTAUsage(CO_MTA_USAGE_COOKIE /*cookie*/) { return kSOk; }

HRESULT fallback_RoGetAgileReference(AgileReferenceOptions /*options*/, REFIID /*riid*/,
                                     IUnknown* /*unknown*/, IAgileReference** reference) {
    if (reference != nullptr) *reference = nullptr;
    return kENotImpl;
}

HRESULT fallback_RoGetActivationFactory(HSTRING /*class_id*/, REFIID /*iid*/, void** factory) {
    if (factory != nullptr) *factory = nullptr;
    return kRegdbEClassNotReg;
}

HRESULT fallback_RoActivateInstance(HSTRING /*class_id*/, IInspectable** instance) {
    if (instance != nullptr) *instance = nullptr;
    return kENotImpl;
}

// The multithreaded apartment whatever type was asked for.
HRESULT fallback_RoInitialize(RO_INIT_TYPE /*type*/) {
    HMODULE com = get_com_module();
    FARPROC found = com != nullptr ? module_lookup().find_function(com, "CoInitializeEx") : nullptr;
    if (found == nullptr) return kSOk;
    return reinterpret_cast<PFN_CoInitializeEx>(found)(nullptr, kCoinitMultithreaded);
}

void fallback_RoUninitialize() {
    HMODULE com = get_com_module();
    FARPROC found = com != nullptr ? module_lookup().find_function(com, "CoUninitialize") : nullptr;
    if (found != nullptr) reinterpret_cast<PFN_CoUninitialize>(found)();
}

BOOL fallback_RoOriginateError(HRESULT /*error*/, HSTRING /*message*/) { return 0; }

BOOL fallback_RoOriginateErrorW(HRESULT /*error*/, UINT /*length*/, PCWSTR /*message*/) {
    return 0;
}

HRESULT fallback_PathCchStripPrefix(PWSTR path, std::size_t length) {
    if (path == nullptr || length == 0) return kEInvalidArg;
    if (length < 4) return kSFalse;
    if (path[0] != u'\\' || path[1] != u'\\' || path[2] != u'?' || path[3] != u'\\') return kSFalse;
    // "\\?\UNC\server\share" keeps its two leading backslashes: "\\server\share".
    const bool unc = length >= 8 && is_unc_letters(path + 4) && path[7] == u'\\';
    std::size_t to = unc ? 2 : 0;
    std::size_t from = unc ? 8 : 4;
    while (from < length && path[from] != 0) path[to++] = path[from++];
    path[to] = 0;  // to < from <= length: inside the buffer
    return kSOk;
}

HRESULT fallback_PathCchSkipRoot(PCWSTR path, PCWSTR* root_end) {
    if (path == nullptr || root_end == nullptr) return kEInvalidArg;
    if (PFN_PathSkipRootW skip_root = find_path_skip_root()) {
        if (PCWSTR end = skip_root(path)) {
            *root_end = end;
            return kSOk;
        }
    }
    if (is_ascii_letter(path[0]) && path[1] == u':') {
        *root_end = is_separator(path[2]) ? path + 3 : path + 2;
        return kSOk;
    }
    if (is_separator(path[0]) && !is_separator(path[1])) {
        *root_end = path + 1;
        return kSOk;
    }
    if (is_separator(path[0])) {
        // A network path's server and share; for an extended drive path ("\\?\C:\") the "?"
        // and the drive.
        PCWSTR p = has_extended_unc_prefix(path) ? path + 8 : path + 2;
        *root_end = skip_component(skip_component(p));
        return kSOk;
    }
    *root_end = path;
    return kEInvalidArg;
}

int fallback_GetHostNameW(PWSTR name, int length) {
    if (name == nullptr || length <= 0) {
        platform::set_last_error(kWsaeFault);
        return kSocketError;
    }
    HMODULE sockets = get_sockets_module();
    FARPROC found =
        sockets != nullptr ? module_lookup().find_function(sockets, "gethostname") : nullptr;
    if (found == nullptr) return kSocketError;
    char ansi[256];
    const int rc = reinterpret_cast<PFN_gethostname>(found)(ansi, static_cast<int>(sizeof ansi));
    if (rc != 0) return rc;
    // A name of the whole buffer may come back without its terminating null, and the
    // conversion reads up to the null.
    ansi[sizeof ansi - 1] = '\0';
    if (platform::multi_byte_to_wide_char(platform::kCpAcp, 0, ansi, -1, name, length) == 0) {
        return kSocketError;
    }
    return 0;
}

}  // namespace vrn_win7compat
