// The installed program of the Windows smoke test: notes that it was started, in the file
// that VRN_SMOKE_LAUNCHED names.
#include <cstdio>
#include <cstdlib>

int main() {
    const char* out = std::getenv("VRN_SMOKE_LAUNCHED");
    if (out == nullptr) return 2;
    std::FILE* f = std::fopen(out, "w");
    if (f == nullptr) return 3;
    const bool written = std::fputs("launched\n", f) >= 0;
    return std::fclose(f) == 0 && written ? 0 : 4;
}
