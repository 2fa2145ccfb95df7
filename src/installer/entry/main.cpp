// varnel-installer: the per-user installer of the Selvane suite.

#include "installer/entry/entry.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return vrn_installer::run_guarded([&] {
        const std::vector<std::string> args(argv, argv + argc);
        return vrn_installer::run_process(args);
    });
}
