/*
 * Checks how a Qt key, its modifiers and an X keycode become one key code. Together the tables fix
 * an order of precedence: Escape and F1 to F4 go by the Qt key, then a nonzero keycode picks a
 * letter or digit by its position. The Qt key's own letter or digit counts only when the keycode
 * is 0 and the keypad modifier is absent. Whatever remains is keyUnknown.
 */
#include "platform/window/qt/qt_key_codes.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace tinkerloom::platform {
namespace {

struct QtKeyCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    std::uint32_t xKeycode; // the event's native scan code; 0 for one a program made
    KeyCode expected;
};

// The expectation is not fatal, so a failing row does not hide the ones after it; the streamed
// name tells which row it was.
void expectKeyCodes(const std::vector<QtKeyCase>& cases) {
    for (const QtKeyCase& entry : cases) {
        EXPECT_EQ(keyCodeFromQtKey(entry.qtKey, entry.modifiers, entry.xKeycode), entry.expected)
            << entry.name;
    }
}

TEST(QtKeyCodes, DigitsAndLettersAreTheKeysPlaceWhateverShiftAndCapsLockType) {
    // Shift+1 arrives as Key_Exclam, yet keycode 10 still gives '1'. Keycodes 20, 23, 47 and 59
    // lie just outside the rows of digits and letters, so they catch a range that is one too wide.
    expectKeyCodes({
        {"a", Qt::Key_A, Qt::NoModifier, 38, 'A'},
        {"Shift+a", Qt::Key_A, Qt::ShiftModifier, 38, 'A'},
        {"z", Qt::Key_Z, Qt::NoModifier, 52, 'Z'},
        {"Ctrl+q", Qt::Key_Q, Qt::ControlModifier, 24, 'Q'},
        {"1", Qt::Key_1, Qt::NoModifier, 10, '1'},
        {"0", Qt::Key_0, Qt::NoModifier, 19, '0'},
        {"Shift+1 types !", Qt::Key_Exclam, Qt::ShiftModifier, 10, '1'},
        {"Shift+4 types $", Qt::Key_Dollar, Qt::ShiftModifier, 13, '4'},
        {"Shift+0 types )", Qt::Key_ParenRight, Qt::ShiftModifier, 19, '0'},
        {"p, the last of its row", Qt::Key_P, Qt::NoModifier, 33, 'P'},
        {"m, the last of its row", Qt::Key_M, Qt::NoModifier, 58, 'M'},
        {"Space", Qt::Key_Space, Qt::NoModifier, 65, keyUnknown},
        {"semicolon key, after L", Qt::Key_Semicolon, Qt::NoModifier, 47, keyUnknown},
        {"minus key, after 0", Qt::Key_Minus, Qt::NoModifier, 20, keyUnknown},
        {"Tab, before Q", Qt::Key_Tab, Qt::NoModifier, 23, keyUnknown},
        {"comma key, after M", Qt::Key_Comma, Qt::NoModifier, 59, keyUnknown},
    });
}

// The same places on other layouts: what the layout prints on a key does not move it.
TEST(QtKeyCodes, OtherLayoutsKeepTheBlockWhereAUsKeyboardHasIt) {
    // French m has a letter as its Qt key but sits at keycode 47, outside the block, so it must
    // give keyUnknown: a nonzero keycode never falls back to the Qt key's letter. The row with
    // Key_unknown shows the reverse, that keycode 24 alone is enough for 'Q'.
    expectKeyCodes({
        {"French a, where Q is", Qt::Key_A, Qt::NoModifier, 24, 'Q'},
        {"French z, where W is", Qt::Key_Z, Qt::NoModifier, 25, 'W'},
        {"French q, where A is", Qt::Key_Q, Qt::NoModifier, 38, 'A'},
        {"French w, where Z is", Qt::Key_W, Qt::NoModifier, 52, 'Z'},
        {"French & on the 1 key", Qt::Key_Ampersand, Qt::NoModifier, 10, '1'},
        {"French Shift+& types 1", Qt::Key_1, Qt::ShiftModifier, 10, '1'},
        {"French e acute on the 2 key", Qt::Key_Eacute, Qt::NoModifier, 11, '2'},
        {"French m, where the semicolon is", Qt::Key_M, Qt::NoModifier, 47, keyUnknown},
        {"German z, where Y is", Qt::Key_Z, Qt::NoModifier, 29, 'Y'},
        {"German y, where Z is", Qt::Key_Y, Qt::NoModifier, 52, 'Z'},
        {"Dvorak apostrophe, where Q is", Qt::Key_Apostrophe, Qt::NoModifier, 24, 'Q'},
        {"Dvorak o, where S is", Qt::Key_O, Qt::NoModifier, 39, 'S'},
        {"Dvorak q, where X is", Qt::Key_Q, Qt::NoModifier, 53, 'X'},
        {"Dvorak s, where the semicolon is", Qt::Key_S, Qt::NoModifier, 47, keyUnknown},
        {"Cyrillic letter on the Q key", Qt::Key_unknown, Qt::NoModifier, 24, 'Q'},
        {"Cyrillic letter on the M key", 0x0418, Qt::NoModifier, 58, 'M'},
    });
}

// Esc and the function keys mean what the layout says, wherever they are.
TEST(QtKeyCodes, EscapeAndTheFunctionKeysFollowWhatTheyMean) {
    // F1 on keycode 24 must give keyF1 and not 'Q', so the Qt key has to be looked at before the
    // position. F5 has no code of its own here and gives keyUnknown.
    expectKeyCodes({
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 9, keyEscape},
        {"F1", Qt::Key_F1, Qt::NoModifier, 67, keyF1},
        {"F2", Qt::Key_F2, Qt::NoModifier, 68, keyF2},
        {"F3", Qt::Key_F3, Qt::NoModifier, 69, keyF3},
        {"F4", Qt::Key_F4, Qt::NoModifier, 70, keyF4},
        {"F5", Qt::Key_F5, Qt::NoModifier, 71, keyUnknown},
        {"Escape moved onto Caps Lock", Qt::Key_Escape, Qt::NoModifier, 66, keyEscape},
        {"F1 on the key where Q is", Qt::Key_F1, Qt::NoModifier, 24, keyF1},
    });
}

TEST(QtKeyCodes, TheNumericKeypadIsNoneOfTheBlock) {
    // Keypad digits carry the same Qt keys as the main row. In the last row the keycode is 0, so
    // the modifier alone keeps Key_1 from being read as '1'.
    expectKeyCodes({
        {"keypad 1", Qt::Key_1, Qt::KeypadModifier, 87, keyUnknown},
        {"keypad 7", Qt::Key_7, Qt::KeypadModifier, 79, keyUnknown},
        {"keypad 1 without a scan code", Qt::Key_1, Qt::KeypadModifier, 0, keyUnknown},
    });
}

// A key event that a program made carries no scan code: its Qt key's letter or digit stands
// in for the place.
TEST(QtKeyCodes, AnEventWithoutAScanCodeIsReadByItsKey) {
    // Key_A is the same with and without Shift, so it still gives 'A'. Key_Exclam is neither
    // letter nor digit, and without a keycode nothing links it to the 1 key.
    expectKeyCodes({
        {"Q", Qt::Key_Q, Qt::NoModifier, 0, 'Q'},
        {"7", Qt::Key_7, Qt::NoModifier, 0, '7'},
        {"Shift+A", Qt::Key_A, Qt::ShiftModifier, 0, 'A'},
        {"!", Qt::Key_Exclam, Qt::ShiftModifier, 0, keyUnknown},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 0, keyEscape},
    });
}

} // namespace
} // namespace tinkerloom::platform
