// Our dialog template as the extended dialog template that Windows builds dialogs from, in
// memory: the same controls, texts, ids, order and placement in dialog units.
#pragma once

#include "platform/window/dialog_template.hpp"

#include <cstdint>
#include <vector>

namespace tinkerloom::platform {

// A DLGTEMPLATEEX with its DLGITEMTEMPLATEEX records, DWORD-aligned as CreateDialogIndirect
// wants it: a popup with a caption and a system menu, a modal frame, the 8 point "MS Shell
// Dlg" font (DS_SETFONT | DS_FIXEDSYS), not visible when created.
std::vector<std::uint16_t> buildDialogTemplate(const DialogTemplate& dialogTemplate);

} // namespace tinkerloom::platform
