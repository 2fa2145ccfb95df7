// Eighteen Windows functions that Windows 7 lacks, or exports from another module than later
// versions do, supplied by this layer under their own names so that the program's import table
// need not name them. Each is bound on its first call, once: to the system's function when the
// module that should hold it has it, else to a fallback that emulates it with older functions
// or fails with a fixed result. Callers may call an entry by name or through its call cell
// `__imp_<Api>`; both reach the same binding.
//
// The types are our own, with the sizes of 64-bit Windows (WCHAR is char16_t, HRESULT and BOOL
// are 32-bit, SIZE_T is the size type). Calling convention: the platform's default.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

typedef char16_t WCHAR;
typedef WCHAR* PWSTR;
typedef const WCHAR* PCWSTR;
typedef std::int32_t HRESULT;
typedef std::int32_t BOOL;
typedef std::uint32_t DWORD;
typedef std::uint32_t UINT;
typedef std::uintptr_t ULONG_PTR;
typedef ULONG_PTR* PULONG_PTR;
typedef std::size_t SIZE_T;
typedef void* LPVOID;
typedef void* PVOID;

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
typedef GUID IID;
typedef const IID& REFIID;

struct IUnknown;
typedef IUnknown* LPUNKNOWN;
struct IInspectable;
struct IAgileReference;
typedef struct HSTRING__* HSTRING;
typedef struct CO_MTA_USAGE_COOKIE__* CO_MTA_USAGE_COOKIE;

enum AgileReferenceOptions { AGILEREFERENCE_DEFAULT = 0, AGILEREFERENCE_DELAYEDMARSHAL = 1 };
enum RO_INIT_TYPE { RO_INIT_SINGLETHREADED = 0, RO_INIT_MULTITHREADED = 1 };

struct COPYFILE2_MESSAGE;
enum COPYFILE2_MESSAGE_ACTION {
    COPYFILE2_PROGRESS_CONTINUE = 0,
    COPYFILE2_PROGRESS_CANCEL = 1,
    COPYFILE2_PROGRESS_STOP = 2,
    COPYFILE2_PROGRESS_QUIET = 3,
    COPYFILE2_PROGRESS_PAUSE = 4,
};
typedef COPYFILE2_MESSAGE_ACTION (*PCOPYFILE2_PROGRESS_ROUTINE)(const COPYFILE2_MESSAGE* message,
                                                                PVOID context);
// 32 bytes on 64-bit Windows, which dwSize must state.
struct COPYFILE2_EXTENDED_PARAMETERS {
    DWORD dwSize;
    DWORD dwCopyFlags;
    BOOL* pfCancel;
    PCOPYFILE2_PROGRESS_ROUTINE pProgressRoutine;
    PVOID pvCallbackContext;
};

// Fallback: CopyFileExW with the block's flags and cancel flag; a block whose size is not 32
// gives E_INVALIDARG, a progress routine HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED); a failure the
// HRESULT of the last error (E_FAIL when that is 0).
HRESULT CopyFile2(PCWSTR pwszExistingFileName, PCWSTR pwszNewFileName,
                  COPYFILE2_EXTENDED_PARAMETERS* pExtendedParameters);
// Fallback: the thread's stack base, and the base of the memory region that holds the stack.
void GetCurrentThreadStackLimits(PULONG_PTR LowLimit, PULONG_PTR HighLimit);

// Fallbacks: the local heap.
LPVOID CoTaskMemAlloc(SIZE_T cb);
void CoTaskMemFree(LPVOID pv);
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
// No fallback: E_NOTIMPL with a null *ppunkMarshal, looked up again on the next call.
HRESULT CoCreateFreeThreadedMarshaler(LPUNKNOWN punkOuter, LPUNKNOWN* ppunkMarshal);
// Fallbacks: S_OK (the cookie 1).
HRESULT CoIncrementMTAUsage(CO_MTA_USAGE_COOKIE* pCookie);
HRESULT CoDecrementMTAUsage(CO_MTA_USAGE_COOKIE Cookie);

// Fallbacks: a null output and E_NOTIMPL, or REGDB_E_CLASSNOTREG for the activation factory.
HRESULT RoGetAgileReference(AgileReferenceOptions options, REFIID riid, IUnknown* pUnk,
                            IAgileReference** ppAgileReference);
HRESULT RoGetActivationFactory(HSTRING activatableClassId, REFIID iid, void** factory);
HRESULT RoActivateInstance(HSTRING activatableClassId, IInspectable** instance);
// Fallback: CoInitializeEx for the multithreaded apartment, whatever type is asked for.
HRESULT RoInitialize(RO_INIT_TYPE initType);
// Fallback: CoUninitialize.
void RoUninitialize();
// Fallbacks: FALSE.
BOOL RoOriginateError(HRESULT error, HSTRING message);
BOOL RoOriginateErrorW(HRESULT error, UINT cchMax, PCWSTR message);

// Fallbacks: the prefix stripped and the root skipped here (both separators count).
HRESULT PathCchStripPrefix(PWSTR pszPath, std::size_t cchPath);
HRESULT PathCchSkipRoot(PCWSTR pszPath, PCWSTR* ppszRootEnd);

// Fallback: the sockets module's ANSI gethostname, converted to UTF-16.
int GetHostNameW(PWSTR name, int namelen);

}  // extern "C"

namespace vrn_win7compat {

inline constexpr HRESULT kSOk = 0;
inline constexpr HRESULT kSFalse = 1;
inline constexpr HRESULT kENotImpl = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT kEFail = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT kEInvalidArg = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT kRegdbEClassNotReg = static_cast<HRESULT>(0x80040154u);
inline constexpr DWORD kCoinitMultithreaded = 0x0;
inline constexpr DWORD kCopyFileFailIfExists = 0x1;
inline constexpr int kSocketError = -1;
inline constexpr DWORD kWsaeFault = 10014;

// HRESULT_FROM_WIN32: a positive Windows error in the Win32 facility; 0 and values that read as
// negative stay as they are.
constexpr HRESULT hresult_from_win32(DWORD error) {
    if (static_cast<HRESULT>(error) <= 0) return static_cast<HRESULT>(error);
    return static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}

}  // namespace vrn_win7compat
