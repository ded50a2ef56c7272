// The keypad under the layouts that print other letters on the left-hand block: US (QWERTY),
// French (AZERTY) and German (QWERTZ). Keys go out by their keysym, as xdotool finds them in
// the layout in force (on a French layout "a" is the key where a US keyboard has Q), and the
// program (programs/held_keys.asm) shows which keypad key it sees held. A layout is the whole
// X server's, so these tests start an X server of their own and leave the pool's alone.
#include "desktop_harness.hpp"
#include "tests/support/process.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tinkerloom::e2e::keyboard_layouts {
namespace {

const std::string heldKeysProgram = TINKERLOOM_HELD_KEYS_PROGRAM;
const std::string mainWindowTitle = "^Tinkerloom";

// An X server of the test's own; DISPLAY names it while this lives.
class PrivateDisplay {
public:
    PrivateDisplay() {
        if (const char* previous = std::getenv("DISPLAY")) {
            previousDisplay_ = previous;
        }
        server_ = std::make_unique<StartedProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp",
                                     "-screen", "0", "1024x768x24"});
        std::string number;
        static_cast<void>(waitFor("Xvfb to tell its display number", [&] {
            const std::string output = server_->standardOutput();
            if (output.find('\n') == std::string::npos) {
                return !server_->isRunning();
            }
            number = output.substr(0, output.find('\n'));
            return true;
        }));
        if (number.empty()) {
            unavailable_ = "Xvfb told no display number: " + server_->standardError();
            return;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~PrivateDisplay() {
        server_.reset();
        if (previousDisplay_) {
            ::setenv("DISPLAY", previousDisplay_->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    const std::string& unavailable() const { return unavailable_; }

private:
    std::unique_ptr<StartedProcess> server_;
    std::optional<std::string> previousDisplay_;
    std::string unavailable_;
};

// The keypad keys whose cells programs/held_keys.asm shows lit, or nothing when the picture
// cannot be read (not found, or a sampled pixel in neither of its colours). The cell of key K
// is columns 4K+1 and 4K+2 of rows 8 to 22.
std::optional<std::vector<int>> litCells(const Screenshot& shot) {
    const Box picture = boxOfColours(shot, {pixelOnScreenColour, pixelOffScreenColour});
    if (picture.empty() || picture.width() < 64 || picture.height() < 32) {
        return std::nullopt;
    }
    std::vector<int> lit;
    for (int key = 0; key < 16; ++key) {
        const int column = 4 * key + 1;
        const Colour colour = shot.at(picture.left + (2 * column + 1) * picture.width() / 128,
                                      picture.top + (2 * 15 + 1) * picture.height() / 64);
        if (closeTo(colour, pixelOnScreenColour)) {
            lit.push_back(key);
        } else if (!closeTo(colour, pixelOffScreenColour)) {
            return std::nullopt;
        }
    }
    return lit;
}

std::string describeCells(const std::optional<std::vector<int>>& cells) {
    if (!cells) {
        return "no readable picture";
    }
    if (cells->empty()) {
        return "no key held";
    }
    std::ostringstream text;
    text << "keypad key(s)" << std::hex << std::uppercase;
    for (const int key : *cells) {
        text << ' ' << key;
    }
    return text.str();
}

// Waits until the program shows exactly `expected` held; the failure says what it showed last.
::testing::AssertionResult waitForHeld(const std::string& window, const std::vector<int>& expected,
                                       const std::string& what) {
    std::optional<std::vector<int>> seen;
    Screenshot last;
    ::testing::AssertionResult shown = waitForPicture(
        window, what,
        [&](const Screenshot& shot) {
            seen = litCells(shot);
            return seen && *seen == expected;
        },
        last);
    if (!shown) {
        shown << "; the program showed " << describeCells(seen);
    }
    return shown;
}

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
const std::vector<LayoutCase> layoutCases{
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

class KeyboardLayouts : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = std::make_unique<PrivateDisplay>();
        ASSERT_TRUE(display_->unavailable().empty()) << display_->unavailable();
    }
    void TearDown() override { display_.reset(); }

    // Sets the server's layout and waits until the server reports it.
    static ::testing::AssertionResult setLayout(const std::string& layout) {
        const ProcessResult set = support::runProcess({"setxkbmap", layout});
        if (set.exitCode != 0) {
            return ::testing::AssertionFailure()
                   << "setxkbmap " << layout << " ended with " << set.exitCode << ": " << set.err;
        }
        std::string query;
        return waitFor("setxkbmap -query to report the layout " + layout,
                       [&] {
                           query = support::runProcess({"setxkbmap", "-query"}).out;
                           return query.find("layout:     " + layout + "\n") != std::string::npos;
                       })
               << "; it reported: " << query;
    }

    static std::unique_ptr<StartedProcess> startProgram(std::string& window) {
        auto program = std::make_unique<StartedProcess>(
            std::vector<std::string>{programPath, heldKeysProgram});
        const std::vector<std::string> windows = waitForWindows(program->id(), mainWindowTitle);
        if (windows.empty()) {
            ADD_FAILURE() << "no main window; standard error: " << program->standardError();
            return program;
        }
        window = windows.front();
        EXPECT_TRUE(waitForHeld(window, {}, "the program's picture with no key held"))
            << "; standard error: " << program->standardError();
        EXPECT_TRUE(focusWindow(window));
        return program;
    }

    std::unique_ptr<PrivateDisplay> display_;
};

TEST_F(KeyboardLayouts, TheBlockUnderTheLeftHandIsTheKeypadOnEveryLayout) {
    for (const LayoutCase& layout : layoutCases) {
        SCOPED_TRACE(std::string("layout ") + layout.layout);
        ASSERT_TRUE(setLayout(layout.layout));
        std::string window;
        const std::unique_ptr<StartedProcess> program = startProgram(window);
        ASSERT_FALSE(window.empty());
        for (const LayoutKey& key : layout.keys) {
            SCOPED_TRACE(std::string("keysym ") + key.keysym);
            ASSERT_TRUE(focusWindow(window));
            ASSERT_TRUE(xdotool({"keydown", key.keysym}));
            if (key.keypadKey >= 0) {
                EXPECT_TRUE(
                    waitForHeld(window, {key.keypadKey},
                                std::string("the program to see the keypad key of ") + key.keysym));
            } else {
                // The program looks at every key several times a second: long enough for a
                // key that it took for one of the block to show.
                const std::optional<std::vector<int>> seen = litCells(captureAfter(window, 1500ms));
                EXPECT_TRUE(seen && seen->empty())
                    << key.keysym << " lies outside the block, and the program showed "
                    << describeCells(seen);
            }
            ASSERT_TRUE(xdotool({"keyup", key.keysym}));
            EXPECT_TRUE(waitForHeld(window, {}, std::string("the release of ") + key.keysym));
        }
        // Esc keeps its meaning on every layout: it ends the program.
        ASSERT_TRUE(pressKeyIn(window, "Escape"));
        const std::optional<int> exitCode = program->waitForExit(patience);
        EXPECT_EQ(exitCode, std::optional<int>(0))
            << "Esc did not end the program; standard error: " << program->standardError();
    }
}

} // namespace
} // namespace tinkerloom::e2e::keyboard_layouts
