/*
 * Reads a key event by tests in a fixed order: keypad keys are refused, Esc and F1 to F4 go by Qt
 * key, and the rest go by place through a table of keycode runs, or by Qt letter or digit when the
 * scan code is 0.
 */
#include "platform/window/qt/qt_key_codes.hpp"

#include <string_view>

namespace tinkerloom::platform {

namespace {

// The rows of the main block as X keycodes (evdev codes plus 8), each with what a US layout
// prints on its keys from the left.
struct KeyRow {
    std::uint32_t firstKeycode;
    std::string_view usLabels;
};
constexpr KeyRow keyRows[] = {
    {10, "1234567890"},
    {24, "QWERTYUIOP"},
    {38, "ASDFGHJKL"},
    {52, "ZXCVBNM"},
};

KeyCode keyCodeFromPlace(std::uint32_t xKeycode) {
    for (const KeyRow& row : keyRows) {
        // Keycodes are consecutive along a row, so the offset picks the label: 26 - 24 = 2 is the
        // E of QWERTYUIOP, while 34 is past that row and in no other.
        if (xKeycode >= row.firstKeycode && xKeycode < row.firstKeycode + row.usLabels.size()) {
            return static_cast<KeyCode>(row.usLabels[xKeycode - row.firstKeycode]);
        }
    }
    return keyUnknown;
}

KeyCode keyCodeFromLabel(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return keyForLetter(static_cast<char>('A' + (qtKey - Qt::Key_A)));
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return keyForDigit(qtKey - Qt::Key_0);
    }
    return keyUnknown;
}

} // namespace

KeyCode keyCodeFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t nativeScanCode) {
    // Keypad digits share Qt::Key_0 to Qt::Key_9 with the digit row, so without a scan code only
    // this modifier tells them apart.
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        return keyUnknown;
    }
    switch (qtKey) {
    case Qt::Key_Escape:
        return keyEscape;
    case Qt::Key_F1:
        return keyF1;
    case Qt::Key_F2:
        return keyF2;
    case Qt::Key_F3:
        return keyF3;
    case Qt::Key_F4:
        return keyF4;
    default:
        break;
    }
    return nativeScanCode != 0 ? keyCodeFromPlace(nativeScanCode) : keyCodeFromLabel(qtKey);
}

} // namespace tinkerloom::platform
