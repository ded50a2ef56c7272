// What the tests of the real program need to act as a user on an X display: finding its
// windows, sending xdotool commands, reading its pixels, and waiting for the state a step
// needs, however loaded the machine.
#pragma once

#include "tests/support/process.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace tinkerloom::xsession {

using namespace std::chrono_literals;
using support::ProcessOptions;
using support::ProcessResult;
using support::StartedProcess;

// How long a test waits for a state of the desktop before it gives up: long enough for a
// machine whose cores are all busy, running the program under the sanitizers.
inline constexpr std::chrono::seconds patience{120};

// Polls `condition` until it holds or `timeout` passes. The failure says what was awaited.
template <typename Condition>
::testing::AssertionResult waitFor(const std::string& what, Condition condition,
                                   std::chrono::milliseconds timeout = patience) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (condition()) {
            return ::testing::AssertionSuccess();
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited > timeout) {
            return ::testing::AssertionFailure()
                   << "waited " << std::chrono::duration_cast<std::chrono::seconds>(waited).count()
                   << " s for " << what;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// As waitFor, without the message: whether `condition` came to hold within `timeout`.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout) {
    return static_cast<bool>(waitFor("a condition", condition, timeout));
}

// A shell command line's exit code and standard output, for the few steps that need a shell
// (a pipeline, a sourced script); a single program is run with support::runProcess.
struct CommandResult {
    int exitCode = -1;
    std::string output;
};
CommandResult runCommand(const std::string& shellCommand);
// The text as one word of a shell command line.
std::string shellQuoted(const std::string& text);

// Why the X display named by DISPLAY cannot be used, or nothing when it can.
std::optional<std::string> displayUnavailableReason();

// Runs xdotool with these arguments; false if it failed.
bool xdotool(const std::vector<std::string>& arguments);

// Visible windows of the process whose name matches the regular expression.
std::vector<std::string> visibleWindows(pid_t process, const std::string& namePattern);
// As visibleWindows, waiting (up to `timeout`) for at least `count` of them.
std::vector<std::string> waitForWindows(pid_t process, const std::string& namePattern,
                                        std::size_t count = 1,
                                        std::chrono::milliseconds timeout = patience);
inline std::vector<std::string> waitForWindows(pid_t process, const std::string& namePattern,
                                               std::chrono::milliseconds timeout) {
    return waitForWindows(process, namePattern, 1, timeout);
}

// The window's position on the screen and its size.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
WindowGeometry windowGeometry(const std::string& window);
// The window's outermost frame as the X server has it: the window manager's frame (the
// window's ancestor just below the root window), or the window itself where nothing has
// reparented it, with its absolute position on the screen (the outer edge, its X border
// included) and its size. windowGeometry's position is not this: under a window manager xdotool
// reports the window shifted by the frame. Zero size when the window cannot be read.
WindowGeometry frameGeometry(const std::string& window);
// A visible window of the process other than `mainWindow` and smaller than 400 x 300: the
// popup of an open menu. Empty when none came within `timeout`.
std::string waitForMenuPopup(pid_t process, const std::string& mainWindow,
                             std::chrono::milliseconds timeout = patience);
// The window's name (title), as the X server has it.
std::string windowName(const std::string& window);

// The window that has the keyboard focus (its top-level window, as xdotool reports it), or
// empty.
std::string focusedWindow();
// Raises the window and gives it the keyboard focus, and waits (up to `timeout`) until the
// server reports the focus there, asking again while it is elsewhere: asking for the focus
// twice does no harm, and a request made while the server was busy can be lost.
::testing::AssertionResult focusWindow(const std::string& window,
                                       std::chrono::milliseconds timeout = patience);
// Types one key (xdotool key names: F2, Escape, alt+r, Home) into the focused window.
void pressKey(const std::string& keyName);
// Gives the window the focus (as focusWindow) and then types one key into it, once: a key such
// as F2 toggles, so a key is never sent twice. Fails, saying where the focus was, when the
// window never got the focus; the key is not sent then.
::testing::AssertionResult pressKeyIn(const std::string& window, const std::string& keyName);
// Chooses the path in an Open dialog whose file name field has the focus: types it there over
// whatever the field holds and presses Return, until `closed` holds. On a busy machine a typed
// key can be lost, and the field's completer can pop up late and take a Return for itself, so
// each round sends Return twice and the next types the path again; every key goes out once
// the dialog has the focus. Return in a folder's path opens the folder and leaves the field
// empty, so the path is chosen whatever a mangled round left behind. Gives up after
// `timeout`, saying how often the path and Return went out and where the focus was last.
::testing::AssertionResult chooseInOpenDialog(const std::string& dialog, const std::string& path,
                                              const std::string& what,
                                              const std::function<bool()>& closed,
                                              std::chrono::milliseconds timeout = patience);
// Types the text into the window once it has the focus, one key every `delay` milliseconds.
::testing::AssertionResult typeInto(const std::string& window, const std::string& text,
                                    int delayMilliseconds = 5);

struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
};
bool closeTo(const Colour& a, const Colour& b, int tolerance = 3);
int luminance(const Colour& colour);

// The default palette's two colours and the clear colour around the picture.
inline constexpr Colour pixelOnScreenColour{43, 68, 109};
inline constexpr Colour pixelOffScreenColour{109, 143, 120};
inline constexpr Colour clearScreenColour{119, 146, 116};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Colour at(int x, int y) const;
    // Pixels within `tolerance` of `colour`.
    int count(const Colour& colour, int tolerance = 3) const;
    bool operator==(const Screenshot&) const = default;
};
// The window as the screen shows it; an empty screenshot when it cannot be read.
Screenshot captureWindow(const std::string& window);

// The picture in a binary PPM ("P6", width, height, 255, one blank, then the pixels); an
// empty screenshot when `ppm` is not one, or is cut short.
Screenshot parsePpm(const std::string& ppm);

// What a screenshot shows, in a few words, for failure messages: its size and how many of its
// pixels are lit, dark, of the clear colour or of none of these.
std::string describeColours(const Screenshot& shot);

// Waits (up to `timeout`) until a screenshot of the window passes `test`, and leaves the last
// screenshot taken in `last`. The failure says what was awaited and what the window showed
// last. The only way the tests look at a window after an action: a window that is slow to
// draw is waited for, never taken for a wrong one.
template <typename Test>
::testing::AssertionResult waitForPicture(const std::string& window, const std::string& what,
                                          Test test, Screenshot& last,
                                          std::chrono::milliseconds timeout = patience) {
    ::testing::AssertionResult result = waitFor(
        what,
        [&] {
            last = captureWindow(window);
            return last.width > 0 && test(last);
        },
        timeout);
    if (!result) {
        result << "; the window showed " << describeColours(last);
    }
    return result;
}
template <typename Test>
::testing::AssertionResult waitForPicture(const std::string& window, const std::string& what,
                                          Test test, std::chrono::milliseconds timeout = patience) {
    Screenshot last;
    return waitForPicture(window, what, test, last, timeout);
}

// Waits until the count of lit pixels passes `test` (the count of pixelOnScreenColour); leaves
// the last count in `lit`.
template <typename Test>
::testing::AssertionResult waitForLitPixels(const std::string& window, const std::string& what,
                                            Test test, int& lit,
                                            std::chrono::milliseconds timeout = patience) {
    return waitForPicture(
        window, what,
        [&](const Screenshot& shot) {
            lit = shot.count(pixelOnScreenColour);
            return test(lit);
        },
        timeout);
}

// For a check that something does NOT happen: waits the stated time, in which it would have
// happened, and then takes one screenshot.
Screenshot captureAfter(const std::string& window, std::chrono::milliseconds settle);

} // namespace tinkerloom::xsession
