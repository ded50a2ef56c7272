// The keypad under the layouts that print other letters on the left-hand block: US (QWERTY),
// French (AZERTY) and German (QWERTZ). Keys go out by their keysym, as xdotool finds them in
// the layout in force (on a French layout "a" is the key where a US keyboard has Q), and the
// program (programs/held_keys.asm) shows which keypad key it sees held. A layout is the whole
// X server's, so these tests start an X server of their own and leave the pool's alone.
#include "desktop_harness.hpp"
#include "tests/app/e2e/held_keys_probe.hpp"
#include "tests/support/process.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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

class KeyboardLayouts : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = std::make_unique<PrivateDisplay>();
        ASSERT_TRUE(display_->unavailable().empty()) << display_->unavailable();
    }
    void TearDown() override { display_.reset(); }

    static std::unique_ptr<StartedProcess> startProgram(std::string& window) {
        auto program = std::make_unique<StartedProcess>(
            std::vector<std::string>{programPath, heldKeysProgram});
        const std::vector<std::string> windows = waitForWindows(program->id(), mainWindowTitle);
        if (windows.empty()) {
            ADD_FAILURE() << "no main window; standard error: " << program->standardError();
            return program;
        }
        window = windows.front();
        EXPECT_TRUE(waitForHeldKeys(window, {}, "the program's picture with no key held"))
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
                EXPECT_TRUE(waitForHeldKeys(window, {key.keypadKey},
                                            std::string("the program to see the keypad key of ") +
                                                key.keysym));
            } else {
                // The program looks at every key several times a second: after this while, a
                // key that it took for one of the block would show, and stay while it is held.
                // A picture caught mid-draw is read again.
                std::this_thread::sleep_for(1500ms);
                EXPECT_TRUE(waitForHeldKeys(window, {},
                                            std::string(key.keysym) + " lies outside the block"));
            }
            ASSERT_TRUE(xdotool({"keyup", key.keysym}));
            EXPECT_TRUE(waitForHeldKeys(window, {}, std::string("the release of ") + key.keysym));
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
