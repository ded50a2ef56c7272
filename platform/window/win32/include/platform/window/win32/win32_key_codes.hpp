// The key messages of Windows as key codes of the window layer.
#pragma once

#include "platform/window/key_codes.hpp"

#include <cstdint>

namespace tinkerloom::platform {

// Esc and F1 to F4 by the virtual key, so by what the layout makes of the key. The digit row
// and the letter rows by the key's place: the scan code in bits 16 to 23 of the message's
// lParam (a key with the extended bit 24 set is another key), read as on a US keyboard; every
// other key there is keyUnknown, so that Shift, Caps Lock and the layout change nothing. A
// message without a scan code (0: one that a program posted), or with one above those of a
// PC keyboard's keys (0x58, F12: Wine gives such a code to a key it cannot place), is read by
// its virtual key, whose codes for digits and letters are their upper-case ASCII codes.
KeyCode keyCodeFromKeyMessage(std::uintptr_t virtualKey, std::intptr_t lParam);

} // namespace tinkerloom::platform
