// What the soak tests need to act as a user on an X display: starting the program and ending
// it by its process id, finding its windows, sending xdotool commands, reading its pixels and
// its resident memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tinkerloom::soak {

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

// A process started by a test, with the test's environment in which the "NAME=value"
// entries of `extraEnvironment` replace their namesakes. Its standard output and error go to
// files; the destructor kills it (by its own id) if it still runs.
class StartedProcess {
public:
    StartedProcess(const std::vector<std::string>& command, const std::string& workingDirectory,
                   const std::vector<std::string>& extraEnvironment = {});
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

struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
};
inline constexpr Colour pixelOnColour{43, 68, 109};
inline constexpr Colour pixelOffColour{109, 143, 120};
inline constexpr Colour clearColour{119, 146, 116};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    int count(const Colour& colour, int tolerance = 3) const;
    bool operator==(const Picture&) const = default;
};
// The window as the screen shows it; an empty picture when it cannot be read.
Picture capture(const std::string& window);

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
        runCommand("sleep 0.05");
    }
}

} // namespace tinkerloom::soak
