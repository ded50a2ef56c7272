// What the tests of the real program need to act as a user on an X display: starting the
// program and ending it by its process id, finding its windows, sending xdotool commands,
// reading its pixels and its resident memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace tinkerloom::xsession {

using namespace std::chrono_literals;

// A shell command's exit code and standard output.
struct CommandResult {
    int exitCode = -1;
    std::string output;
};
CommandResult runCommand(const std::string& shellCommand);
std::string shellQuoted(const std::string& text);

// Why the X display named by DISPLAY cannot be used, or nothing when it can.
std::optional<std::string> displayUnavailableReason();

// A process started by a test, with the test's environment changed by `environmentChanges`:
// "NAME=value" replaces its namesake, a bare "NAME" removes it (AddressSanitizer's strict
// string checks are turned off first, for the X libraries). Its standard output and error
// go to files; the destructor kills it (by its own id) if it still runs.
class StartedProcess {
public:
    StartedProcess(const std::vector<std::string>& command,
                   const std::string& workingDirectory = "",
                   const std::vector<std::string>& environmentChanges = {});
    ~StartedProcess();
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;

    pid_t id() const { return id_; }
    bool isRunning();
    // The exit code once the process has ended within `timeout`; -signal when a signal ended
    // it; nothing while it still runs.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    std::string standardOutput() const;
    std::string standardError() const;
    // VmRSS of /proc/<id>/status, in KiB; 0 when it cannot be read.
    long residentKibibytes() const;

private:
    pid_t id_ = -1;
    std::optional<int> exitCode_;
    std::string outputFile_;
    std::string errorFile_;
};

// Runs xdotool with the arguments (already quoted where needed); false if it failed.
bool xdotool(const std::string& arguments);

// Visible windows of the process whose name matches the regular expression.
std::vector<std::string> visibleWindows(pid_t process, const std::string& namePattern);
// As visibleWindows, waiting up to `timeout` for at least `count` of them.
std::vector<std::string> waitForWindows(pid_t process, const std::string& namePattern,
                                        std::size_t count, std::chrono::milliseconds timeout);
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
// The window's name (title), as the X server has it.
std::string windowName(const std::string& window);

// Raises and focuses the window, then gives it a moment.
void focusWindow(const std::string& window);
// Types one key (xdotool key names: F2, Escape, alt+r, Home), then gives it a moment.
void pressKey(const std::string& keyName);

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

// Polls `condition` every 50 ms until it holds or `timeout` passes; returns its last value.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
}

} // namespace tinkerloom::xsession
