#include "platform/window/win32/win32_key_codes.hpp"

#include <windows.h>
#include <gtest/gtest.h>
#include <vector>

namespace tinkerloom::platform {
namespace {

struct KeyMessageCase {
    const char* name;
    std::uintptr_t virtualKey;
    std::uint32_t scanCode; // 0 for a message that a program posted
    bool extended;
    KeyCode expected;
};

// The lParam of WM_KEYDOWN as Windows fills it: one repeat, the scan code, the extended bit.
std::intptr_t keyDownParameter(std::uint32_t scanCode, bool extended) {
    return static_cast<std::intptr_t>(1u | (scanCode << 16) | (extended ? 1u << 24 : 0u));
}

void expectKeyCodes(const std::vector<KeyMessageCase>& cases) {
    for (const KeyMessageCase& entry : cases) {
        EXPECT_EQ(keyCodeFromKeyMessage(entry.virtualKey,
                                        keyDownParameter(entry.scanCode, entry.extended)),
                  entry.expected)
            << entry.name;
    }
}

TEST(Win32KeyCodes, DigitsAndLettersAreTheKeysPlaceOnEveryLayout) {
    expectKeyCodes({
        {"US 1", '1', 0x02, false, '1'},
        {"US 0", '0', 0x0B, false, '0'},
        {"US Q", 'Q', 0x10, false, 'Q'},
        {"US P, the last of its row", 'P', 0x19, false, 'P'},
        {"US A", 'A', 0x1E, false, 'A'},
        {"US L, the last of its row", 'L', 0x26, false, 'L'},
        {"US Z", 'Z', 0x2C, false, 'Z'},
        {"US M, the last of its row", 'M', 0x32, false, 'M'},
        {"US minus, after 0", VK_OEM_MINUS, 0x0C, false, keyUnknown},
        {"US Tab, before Q", VK_TAB, 0x0F, false, keyUnknown},
        {"US semicolon, after L", VK_OEM_1, 0x27, false, keyUnknown},
        {"US comma, after M", VK_OEM_COMMA, 0x33, false, keyUnknown},
        {"Space", VK_SPACE, 0x39, false, keyUnknown},
        {"French A, where Q is", 'A', 0x10, false, 'Q'},
        {"French Q, where A is", 'Q', 0x1E, false, 'A'},
        {"French W, where Z is", 'W', 0x2C, false, 'Z'},
        {"French M, where the semicolon is", 'M', 0x27, false, keyUnknown},
        {"French & on the 1 key", '1', 0x02, false, '1'},
        {"German Z, where Y is", 'Z', 0x15, false, 'Y'},
        {"German Y, where Z is", 'Y', 0x2C, false, 'Z'},
        {"Dvorak apostrophe, where Q is", VK_OEM_7, 0x10, false, 'Q'},
        {"Dvorak O, where S is", 'O', 0x1F, false, 'S'},
    });
}

// The numeric keypad and the extended keys have scan codes of their own, or share one of the
// block's with the extended bit set: none of them is in the block.
TEST(Win32KeyCodes, TheNumericKeypadAndExtendedKeysAreNoneOfTheBlock) {
    expectKeyCodes({
        {"keypad 7", VK_NUMPAD7, 0x47, false, keyUnknown},
        {"keypad 1", VK_NUMPAD1, 0x4F, false, keyUnknown},
        {"an extended key on the scan code of Q", VK_MEDIA_PREV_TRACK, 0x10, true, keyUnknown},
        {"an extended key on the scan code of A", VK_LAUNCH_APP2, 0x1E, true, keyUnknown},
    });
}

TEST(Win32KeyCodes, EscapeAndTheFunctionKeysFollowWhatTheyMean) {
    expectKeyCodes({
        {"Escape", VK_ESCAPE, 0x01, false, keyEscape},
        {"F1", VK_F1, 0x3B, false, keyF1},
        {"F2", VK_F2, 0x3C, false, keyF2},
        {"F3", VK_F3, 0x3D, false, keyF3},
        {"F4", VK_F4, 0x3E, false, keyF4},
        {"F5", VK_F5, 0x3F, false, keyUnknown},
        {"Escape moved onto Caps Lock", VK_ESCAPE, 0x3A, false, keyEscape},
        {"F1 on the key where Q is", VK_F1, 0x10, false, keyF1},
    });
}

// A message that a program posted may carry no scan code, and Wine gives a key it cannot
// place in the X layout one that no keyboard sends: the virtual key stands in.
TEST(Win32KeyCodes, AMessageWithoutAScanCodeOfAKeyboardIsReadByItsVirtualKey) {
    expectKeyCodes({
        {"Q", 'Q', 0, false, 'Q'},
        {"7", '7', 0, false, '7'},
        {"keypad 7", VK_NUMPAD7, 0, false, keyUnknown},
        {"Escape", VK_ESCAPE, 0, false, keyEscape},
        {"French E acute under Wine", '2', 0x60, false, '2'},
        {"a Japanese Yen key", VK_OEM_5, 0x7D, false, keyUnknown},
        {"F12, the last key of a PC keyboard", VK_F12, 0x58, false, keyUnknown},
    });
}

} // namespace
} // namespace tinkerloom::platform
