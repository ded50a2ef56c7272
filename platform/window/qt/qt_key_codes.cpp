/*
 * Finds a key code in two stages: by the Qt key first, then, if that is none of the known keys, by
 * the key's physical position in tables of X keycodes. Keypad keys are turned away before either
 * stage.
 */
#include "platform/window/qt/qt_key_codes.hpp"

#include <string_view>

namespace tinkerloom::platform {

namespace {

// X keycodes (evdev codes plus 8) of the digit row and the three letter rows.
constexpr std::uint32_t firstDigitRowKeycode = 10; // the key "1"; "0" is the tenth
constexpr std::string_view digitRow = "1234567890";
struct LetterRow {
    std::uint32_t firstKeycode;
    std::string_view letters;
};
constexpr LetterRow letterRows[] = {
    {24, "QWERTYUIOP"},
    {38, "ASDFGHJKL"},
    {52, "ZXCVBNM"},
};

KeyCode keyCodeFromPhysicalKey(std::uint32_t nativeScanCode) {
    // The distance from the first keycode is the index into the row: 19 gives index 9, the "0",
    // and 20 is already outside.
    if (nativeScanCode >= firstDigitRowKeycode &&
        nativeScanCode < firstDigitRowKeycode + digitRow.size()) {
        return static_cast<KeyCode>(digitRow[nativeScanCode - firstDigitRowKeycode]);
    }
    // Keycode 40 is 2 past 38 and gives 'D'; the gaps between rows, such as 34 to 37, match
    // nothing.
    for (const LetterRow& row : letterRows) {
        if (nativeScanCode >= row.firstKeycode &&
            nativeScanCode < row.firstKeycode + row.letters.size()) {
            return static_cast<KeyCode>(row.letters[nativeScanCode - row.firstKeycode]);
        }
    }
    return keyUnknown;
}

} // namespace

KeyCode keyCodeFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t nativeScanCode) {
    // Qt gives keypad digits the same key values as the digit row, so only this modifier tells
    // them apart.
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        return keyUnknown;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return static_cast<KeyCode>('A' + (qtKey - Qt::Key_A));
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return static_cast<KeyCode>('0' + (qtKey - Qt::Key_0));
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
    // Shift+1 on a US layout arrives as an exclamation mark with keycode 10 and becomes '1' here.
    return keyCodeFromPhysicalKey(nativeScanCode);
}

} // namespace tinkerloom::platform
