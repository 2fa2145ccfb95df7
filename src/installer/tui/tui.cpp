/*
 * Gives the three entry points bodies that return a failure with a fixed message at once;
 * run_installer picks its message by `unattended`.
 */
#include "installer/tui/tui.h"

namespace vrn_installer::tui {

vrn::Status run_installer(bool unattended) {
    if (unattended) return vrn::fail("The unattended text-mode installer is not built yet");
    return vrn::fail("The text-mode installer is not built yet");
}

vrn::Status run_repair() { return vrn::fail("The text-mode repair is not built yet"); }

vrn::Status run_uninstall() { return vrn::fail("The text-mode uninstaller is not built yet"); }

}  // namespace vrn_installer::tui
