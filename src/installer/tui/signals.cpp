// Ctrl-C, a closed terminal or a polite kill during a run: the run is cancelled and rolls
// back instead of leaving half an installation without a record; a second interrupt means the
// user insists, and the process ends at once.

#include "installer/tui/tui_internal.h"

namespace vrn_installer::tui {

InterruptCancels::InterruptCancels(CancelFlag cancel)
    : cancel_(std::move(cancel)), watch_(cancel_.get()) {}

}  // namespace vrn_installer::tui
