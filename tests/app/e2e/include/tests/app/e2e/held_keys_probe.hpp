// Reading the picture of programs/held_keys.asm off the screen: the keypad keys whose cells it
// shows lit. Shared by the tests of the Linux program and of tinkerloom.exe under Wine.
#pragma once

#include "tests/app/e2e/lores_picture.hpp"
#include "tests/support/x_session.hpp"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tinkerloom::xsession {

// The keys held, in order, or nothing when the picture is not found or a sampled pixel is in
// neither colour of the picture (a menu covers it, or it is being drawn). The cell of key K is
// columns 4K+1 and 4K+2 of rows 8 to 22.
inline std::optional<std::vector<int>> readHeldKeys(const Screenshot& shot) {
    const std::optional<LoresPicture> picture = findLoresPicture(shot);
    if (!picture) {
        return std::nullopt;
    }
    std::vector<int> held;
    for (int key = 0; key < 16; ++key) {
        const int column = 4 * key + 1;
        const Colour colour = loresPixel(shot, *picture, column, 15);
        if (closeTo(colour, pixelOnScreenColour)) {
            held.push_back(key);
        } else if (!closeTo(colour, pixelOffScreenColour)) {
            return std::nullopt;
        }
    }
    return held;
}

// What readHeldKeys read, in a few words, for failure messages.
inline std::string describeHeldKeys(const std::optional<std::vector<int>>& held) {
    if (!held) {
        return "no readable picture";
    }
    if (held->empty()) {
        return "no key held";
    }
    std::ostringstream text;
    text << "keypad key(s)" << std::hex << std::uppercase;
    for (const int key : *held) {
        text << ' ' << key;
    }
    return text.str();
}

// Waits until the window shows exactly `expected` held; the failure says what it showed last.
inline ::testing::AssertionResult waitForHeldKeys(const std::string& window,
                                                  const std::vector<int>& expected,
                                                  const std::string& what) {
    std::optional<std::vector<int>> seen;
    Screenshot last;
    ::testing::AssertionResult shown = waitForPicture(
        window, what,
        [&](const Screenshot& shot) {
            seen = readHeldKeys(shot);
            return seen && *seen == expected;
        },
        last);
    if (!shown) {
        shown << "; the program showed " << describeHeldKeys(seen);
    }
    return shown;
}

// One key of a layout, and the keypad key it holds.
struct LayoutKey {
    const char* keysym; // as xdotool names it; it finds the key, and Shift if needed, itself
    int keypadKey;      // -1: a key outside the block, which holds no keypad key
};

struct LayoutCase {
    const char* layout; // as setxkbmap names it
    std::vector<LayoutKey> keys;
};

// The keypad by place: 1 2 3 C / 4 5 6 D / 7 8 9 E / A 0 B F where a US keyboard has
// 1 2 3 4 / Q W E R / A S D F / Z X C V.
inline const std::vector<LayoutCase> layoutCases{
    {"us", {{"1", 0x1}, {"q", 0x4}, {"w", 0x5}, {"r", 0xD}, {"a", 0x7}, {"z", 0xA}, {"v", 0xF}}},
    {"fr",
     {{"ampersand", 0x1},
      {"1", 0x1}, // Shift and the key where a US keyboard has 1
      {"eacute", 0x2},
      {"a", 0x4},
      {"z", 0x5},
      {"q", 0x7},
      {"w", 0xA},
      {"x", 0x0},
      {"m", -1}}},
    {"de", {{"q", 0x4}, {"w", 0x5}, {"a", 0x7}, {"y", 0xA}, {"c", 0xB}, {"z", -1}}},
};

// The X server's layout, as setxkbmap -query reports it; empty when it cannot be read.
inline std::string currentLayout() {
    const ProcessResult query = support::runProcess({"setxkbmap", "-query"});
    std::istringstream lines(query.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("layout:", 0) == 0) {
            const std::size_t value = line.find_first_not_of(' ', 7);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return "";
}

// Sets the X server's layout and waits until the server reports it.
inline ::testing::AssertionResult setLayout(const std::string& layout) {
    const ProcessResult set = support::runProcess({"setxkbmap", layout});
    if (set.exitCode != 0) {
        return ::testing::AssertionFailure()
               << "setxkbmap " << layout << " ended with " << set.exitCode << ": " << set.err;
    }
    std::string seen;
    return waitFor("setxkbmap -query to report the layout " + layout,
                   [&] {
                       seen = currentLayout();
                       return seen == layout;
                   })
           << "; it reported " << (seen.empty() ? "none" : seen);
}

} // namespace tinkerloom::xsession
