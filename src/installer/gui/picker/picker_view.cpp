#include "installer/gui/picker/picker.h"

namespace vrn_installer::gui::picker {

FilePickerResult FilePicker::show(Context&) {
    if (!modal.is_open()) return FilePickerResult::pending();
    return FilePickerResult::pending();
}

}  // namespace vrn_installer::gui::picker
