// varnel-installer: the per-user installer of the Selvane suite.

#include <string>
#include <vector>

#include "installer/entry/entry.h"
#include "platform/console/console.h"

// On Windows the program is windowed: it joins the console of a terminal that started it
// before anything is written.
int main(int argc, char** argv) {
    vrn::platform::attach_parent_console();
    return vrn_installer::run_guarded([&] {
        const std::vector<std::string> args(argv, argv + argc);
        return vrn_installer::run_process(args);
    });
}
