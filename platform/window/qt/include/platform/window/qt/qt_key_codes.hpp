// Turning a Qt key event into a key code of the window layer.
#pragma once

#include "platform/window/key_codes.hpp"

#include <QtCore/Qt>
#include <cstdint>

namespace tinkerloom::platform {

// Letters and digits by the key, not by the character it types: Shift and Caps Lock change
// nothing. Digits of the numeric keypad are not digit keys. Where the layout gives no Latin
// letter or digit (the digit row with Shift, a Cyrillic layout), the physical key's X
// keycode stands in for it, read as on a US keyboard.
KeyCode keyCodeFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t nativeScanCode);

} // namespace tinkerloom::platform
