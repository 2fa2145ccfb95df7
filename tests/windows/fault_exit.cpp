// Test helper of the Windows console tests: a windowed program with the installer's entry
// around a body that faults, as a fault of the installer's own main thread would.
#include "error/error.h"
#include "installer/entry/entry.h"
#include "platform/console/console.h"

int main() {
    vrn::platform::attach_parent_console();
    return vrn_installer::run_guarded([]() -> int { vrn::fault("broken on purpose"); });
}
