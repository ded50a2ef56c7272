#include "platform/window/win32/win32_key_codes.hpp"

#include <windows.h>
#include <string_view>

namespace tinkerloom::platform {

namespace {

// The rows of the main block as scan codes (set 1), each with what a US layout prints on its
// keys from the left.
struct KeyRow {
    std::uint32_t firstScanCode;
    std::string_view usLabels;
};
constexpr KeyRow keyRows[] = {
    {0x02, "1234567890"},
    {0x10, "QWERTYUIOP"},
    {0x1E, "ASDFGHJKL"},
    {0x2C, "ZXCVBNM"},
};

// Scan codes of the keys of a PC keyboard end at F12.
constexpr std::uint32_t lastMainScanCode = 0x58;

KeyCode keyCodeFromPlace(std::uint32_t scanCode) {
    for (const KeyRow& row : keyRows) {
        if (scanCode >= row.firstScanCode && scanCode < row.firstScanCode + row.usLabels.size()) {
            return static_cast<KeyCode>(row.usLabels[scanCode - row.firstScanCode]);
        }
    }
    return keyUnknown;
}

KeyCode keyCodeFromLabel(std::uintptr_t virtualKey) {
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
        return static_cast<KeyCode>(virtualKey);
    }
    return keyUnknown;
}

} // namespace

KeyCode keyCodeFromKeyMessage(std::uintptr_t virtualKey, std::intptr_t lParam) {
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
        break;
    }
    const auto flags = static_cast<std::uint32_t>(static_cast<std::uintptr_t>(lParam) >> 16);
    const std::uint32_t scanCode = flags & 0xFFu;
    const bool extended = (flags & 0x100u) != 0;
    // No keyboard sends a scan code above 0x58 for a key of the main block. Wine's X11 driver
    // gives one to a key it cannot place in the X layout (the E acute key of a French layout
    // comes as 0x60), with the right virtual key.
    if (scanCode == 0 || (!extended && scanCode > lastMainScanCode)) {
        return keyCodeFromLabel(virtualKey);
    }
    return extended ? keyUnknown : keyCodeFromPlace(scanCode);
}

} // namespace tinkerloom::platform
