/*
 * Checks, row by row, how a Qt key, its modifiers and its scan code together become one of the
 * program's key codes. The rows cover letters, digits, function keys, keys typed with Shift or on
 * a Cyrillic layout, and keys that must stay unknown.
 */
#include "platform/window/qt/qt_key_codes.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::platform {
namespace {

TEST(QtKeyCodes, KeysAreTellApartByTheKeyNotByShiftOrCapsLock) {
    // The scan code settles what Qt's key can't: Shift+1 arrives as an exclamation mark, but scan
    // code 10 still gives '1'. The keypad's 1 has the same Qt key as the digit, and is told apart
    // by its modifier and scan code.
    const struct {
        const char* name;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        std::uint32_t scanCode;
        KeyCode expected;
    } cases[] = {
        {"a", Qt::Key_A, Qt::NoModifier, 38, 'A'},
        {"Shift+a", Qt::Key_A, Qt::ShiftModifier, 38, 'A'},
        {"z", Qt::Key_Z, Qt::NoModifier, 52, 'Z'},
        {"Ctrl+q", Qt::Key_Q, Qt::ControlModifier, 24, 'Q'},
        {"1", Qt::Key_1, Qt::NoModifier, 10, '1'},
        {"0", Qt::Key_0, Qt::NoModifier, 19, '0'},
        {"Shift+1 types !", Qt::Key_Exclam, Qt::ShiftModifier, 10, '1'},
        {"Shift+4 types $", Qt::Key_Dollar, Qt::ShiftModifier, 13, '4'},
        {"Shift+0 types )", Qt::Key_ParenRight, Qt::ShiftModifier, 19, '0'},
        {"keypad 1", Qt::Key_1, Qt::KeypadModifier, 87, keyUnknown},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 9, keyEscape},
        {"F1", Qt::Key_F1, Qt::NoModifier, 67, keyF1},
        {"F2", Qt::Key_F2, Qt::NoModifier, 68, keyF2},
        {"F3", Qt::Key_F3, Qt::NoModifier, 69, keyF3},
        {"F4", Qt::Key_F4, Qt::NoModifier, 70, keyF4},
        {"F5", Qt::Key_F5, Qt::NoModifier, 71, keyUnknown},
        {"Space", Qt::Key_Space, Qt::NoModifier, 65, keyUnknown},
        {"Cyrillic letter on the Q key", Qt::Key_unknown, Qt::NoModifier, 24, 'Q'},
        {"Cyrillic letter on the M key", 0x0418, Qt::NoModifier, 58, 'M'},
        {"semicolon key", Qt::Key_Semicolon, Qt::NoModifier, 47, keyUnknown},
    };
    // EXPECT_EQ carries on after a failure, so one run reports each wrong row by its name.
    for (const auto& entry : cases) {
        EXPECT_EQ(keyCodeFromQtKey(entry.qtKey, entry.modifiers, entry.scanCode), entry.expected)
            << entry.name;
    }
}

} // namespace
} // namespace tinkerloom::platform
