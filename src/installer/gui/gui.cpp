#include "installer/gui/gui.h"

namespace vrn_installer::gui {

vrn::Status run_installer() { return vrn::fail("The graphical installer is not built yet"); }

vrn::Status run_repair() { return vrn::fail("The graphical repair is not built yet"); }

vrn::Status run_uninstall() { return vrn::fail("The graphical uninstaller is not built yet"); }

}  // namespace vrn_installer::gui
