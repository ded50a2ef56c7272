// Key codes of the window layer. Digits and letters are their upper-case ASCII codes,
// whatever Shift or Caps Lock say; the few other keys the program tells apart have codes
// outside the ASCII range of digits and letters.
#pragma once

#include <cstdint>

namespace tinkerloom::platform {

using KeyCode = std::uint32_t;

inline constexpr KeyCode keyUnknown = 0x00;
inline constexpr KeyCode keyEscape = 0x1B;
inline constexpr KeyCode keyF1 = 0x81;
inline constexpr KeyCode keyF2 = 0x82;
inline constexpr KeyCode keyF3 = 0x83;
inline constexpr KeyCode keyF4 = 0x84;

constexpr KeyCode keyForDigit(int digit) {
    return static_cast<KeyCode>('0' + digit);
}
constexpr KeyCode keyForLetter(char upperCaseLetter) {
    return static_cast<KeyCode>(upperCaseLetter);
}

} // namespace tinkerloom::platform
