// A DLL that ends any process loading it with exit code 86. Planted beside a program under a
// system DLL's name, it shows whether the program loaded it in place of the system's own.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) TerminateProcess(GetCurrentProcess(), 86);
    return TRUE;
}
