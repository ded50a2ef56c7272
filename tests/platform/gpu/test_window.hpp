// A plain Win32 window for the Direct3D 11 tests, and what the screen shows of it.
#pragma once

#include <windows.h>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tinkerloom::test {

// How long a test waits for the X server under Wine (a new size, a presented frame) before it
// gives up: as long as the Linux X tests wait, which a machine with every core busy meets.
inline constexpr std::chrono::seconds patience{120};

class TestWindow {
public:
    // A shown top-level window whose client area has the given size.
    TestWindow(int clientWidth, int clientHeight);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND handle() const { return window_; }
    // Changes the client area's size and waits until the window has it.
    bool resizeClient(int width, int height);
    int clientWidth() const;
    int clientHeight() const;

private:
    HWND window_ = nullptr;
};

// Handles the thread's waiting messages.
void pumpMessages();

// The client area as the screen shows it, read through the screen's device context.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, row by row from the top
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Capture captureClient(HWND window);

// Counts the pixels inside [left, right) x [top, bottom) that are not `colour` and describes
// the first of them.
struct RegionCheck {
    int mismatches = 0;
    int checked = 0;
    std::string first;
};
RegionCheck checkRegion(const Capture& capture, int left, int top, int right, int bottom,
                        std::uint32_t colour);

std::string hexColour(std::uint32_t colour);

} // namespace tinkerloom::test
