// Turning a Qt key event into a key code of the window layer.
#pragma once

#include "platform/window/key_codes.hpp"

#include <QtCore/Qt>
#include <cstdint>

namespace tinkerloom::platform {

// Esc and F1 to F4 by the Qt key, so by what the layout makes of the key. The digit row and
// the letter rows by the key's place: its native scan code, which under X (and Wayland) is the
// X keycode, the evdev code plus 8, read as on a US keyboard; every other key there is
// keyUnknown, so that Shift, Caps Lock and the layout change nothing. An event without a scan
// code (0: one that a program made rather than the keyboard) is read by its Qt key's letter or
// digit instead. Digits of the numeric keypad are not digit keys.
KeyCode keyCodeFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t nativeScanCode);

} // namespace tinkerloom::platform
