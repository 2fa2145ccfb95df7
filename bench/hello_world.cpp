// The floor of the Windows start-up bench (bench/windows.sh): a program that prints one line,
// built by the same toolchain with the same static link as varnel-installer.exe.
#include <cstdio>

int main() {
    std::puts("{\"version\": \"0.0.0\"}");
    return 0;
}
