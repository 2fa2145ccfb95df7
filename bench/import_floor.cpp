// The Windows start-up bench's second floor (bench/windows.sh): the static hello-world program
// that also imports every system DLL varnel-installer.exe imports, bound the same way (at start,
// or at the first call for the DLLs the installer binds late), so the loader maps and attaches
// the same DLLs before main. One import cell of each DLL is referenced (a function that the
// Windows 7 layer does not define itself); the program never calls any of them.
#include <cstdio>

extern "C" {
extern void* __imp_RegCloseKey;                   // ADVAPI32
extern void* __imp_BCryptGenRandom;               // bcrypt
extern void* __imp_CertCloseStore;                // CRYPT32
extern void* __imp_GetStockObject;                // GDI32
extern void* __imp_ImmGetContext;                 // IMM32
extern void* __imp_CoCreateInstance;              // ole32
extern void* __imp_SysFreeString;                 // OLEAUT32
extern void* __imp_SetupDiDestroyDeviceInfoList;  // SETUPAPI
extern void* __imp_ShellExecuteW;                 // SHELL32
extern void* __imp_GetDesktopWindow;              // USER32
extern void* __imp_GetFileVersionInfoSizeW;       // VERSION
extern void* __imp_timeGetTime;                   // WINMM
extern void* __imp_WSAStartup;                    // WS2_32
}

void* volatile const kCells[] = {
    &__imp_RegCloseKey,
    &__imp_BCryptGenRandom,
    &__imp_CertCloseStore,
    &__imp_GetStockObject,
    &__imp_ImmGetContext,
    &__imp_CoCreateInstance,
    &__imp_SysFreeString,
    &__imp_SetupDiDestroyDeviceInfoList,
    &__imp_ShellExecuteW,
    &__imp_GetDesktopWindow,
    &__imp_GetFileVersionInfoSizeW,
    &__imp_timeGetTime,
    &__imp_WSAStartup,
};

int main() {
    std::puts("{\"version\": \"0.0.0\"}");
    return kCells[0] == nullptr;
}
