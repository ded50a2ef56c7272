// Driving the real program under an X display: starting it, finding its windows with
// xdotool, typing and dragging, and reading its pixels from screenshots.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tinkerloom::e2e {

// A command's exit code and standard output.
struct ToolResult {
    int exitCode = -1;
    std::string output;
};
ToolResult runTool(const std::string& command);

// Whether the display named by DISPLAY can be reached; the reason when not.
std::optional<std::string> displayUnavailableReason();

// A process started by the test and ended by it (by its id) if it is still running.
class StartedProcess {
public:
    StartedProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingDirectory = "",
                   const std::vector<std::string>& unsetVariables = {},
                   const std::vector<std::string>& setVariables = {}); // "NAME=value"
    ~StartedProcess();
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;

    pid_t id() const { return id_; }
    // The exit code once the process has ended within `timeout`; empty if still running.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    bool isRunning();
    std::string standardError() const;
    std::string standardOutput() const;

private:
    pid_t id_ = -1;
    std::optional<int> exitCode_;
    std::string outputFile_;
    std::string errorFile_;
};

// Visible windows of the process whose title matches the regular expression, waiting up to
// `timeout` for at least one.
std::vector<std::string> waitForWindows(pid_t process, const std::string& titlePattern,
                                        std::chrono::milliseconds timeout);
std::vector<std::string> visibleWindows(pid_t process, const std::string& titlePattern);

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
WindowGeometry windowGeometry(const std::string& window);

void focusWindow(const std::string& window);
void pressKey(const std::string& keyName); // xdotool key names: F2, Escape, alt+r, Home

struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
};
bool closeTo(const Colour& a, const Colour& b, int tolerance = 3);
int luminance(const Colour& colour);

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    Colour at(int x, int y) const;
    // Pixels within `tolerance` of `colour` in the rectangle (the whole picture by default).
    int count(const Colour& colour, int tolerance = 3) const;
};
// The window's contents as the screen shows them.
Screenshot captureWindow(const std::string& window);

// The bounding box of the pixels of either colour: the picture inside the client area.
struct Box {
    int left = 0;
    int top = 0;
    int right = -1; // inclusive
    int bottom = -1;
    bool empty() const { return right < left || bottom < top; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};
Box boxOfColours(const Screenshot& shot, const std::vector<Colour>& colours, int tolerance = 3);

// Rows of a popup menu that carry text, top to bottom, each with the strongest contrast of
// its pixels against the menu's background.
struct MenuTextRow {
    int top = 0;
    int bottom = 0;
    int contrast = 0;
};
std::vector<MenuTextRow> menuTextRows(const Screenshot& menu);

// The horizontal centres of the menu titles in a screenshot of the main window, left to
// right, and the vertical middle of the menu bar.
std::vector<int> menuTitleCentres(const Screenshot& window, int& menuBarMiddle);

inline constexpr Colour pixelOnScreenColour{43, 68, 109};
inline constexpr Colour pixelOffScreenColour{109, 143, 120};
inline constexpr Colour clearScreenColour{119, 146, 116};

} // namespace tinkerloom::e2e
