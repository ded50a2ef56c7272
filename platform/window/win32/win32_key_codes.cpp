/*
 * Translates by range for digits and letters and by table for the few named keys.
 */
#include "win32_key_codes.hpp"

#include <windows.h>

namespace tinkerloom::platform {

KeyCode keyCodeFromVirtualKey(std::uintptr_t virtualKey) {
    // Lower-case codes must stay out: 'a' is 0x61, which as a virtual key is VK_NUMPAD1.
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
        return static_cast<KeyCode>(virtualKey);
    }
    switch (virtualKey) {
    case VK_ESCAPE:
        return keyEscape;
    case VK_F1:
        return keyF1;
    case VK_F2:
        return keyF2;
    case VK_F3:
        return keyF3;
    case VK_F4:
        return keyF4;
    default:
        return keyUnknown;
    }
}

} // namespace tinkerloom::platform
