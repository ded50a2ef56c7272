// Key codes of the window layer. The digit row and the three letter rows are named by place:
// the code of a key is the upper-case ASCII code of what a US layout prints on that key,
// whatever the user's layout prints there (on a French keyboard the key that types A has the
// code of Q) and whatever Shift or Caps Lock say. So the left-hand block 1 2 3 4 / Q W E R /
// A S D F / Z X C V is the same block of keys on every layout. The few other keys the program
// tells apart follow what they mean, and have codes outside the ASCII range of digits and
// letters.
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

// The key where a US layout has this digit, or this upper-case letter.
constexpr KeyCode keyForDigit(int digit) {
    return static_cast<KeyCode>('0' + digit);
}
constexpr KeyCode keyForLetter(char upperCaseLetter) {
    return static_cast<KeyCode>(upperCaseLetter);
}

} // namespace tinkerloom::platform
