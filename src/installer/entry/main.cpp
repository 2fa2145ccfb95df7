// varnel-installer: the per-user installer of the Selvane suite.

#include <string>
#include <vector>

#include "installer/entry/entry.h"

int main(int argc, char** argv) {
    return vrn_installer::run_guarded([&] {
        const std::vector<std::string> args(argv, argv + argc);
        return vrn_installer::run_process(args);
    });
}
