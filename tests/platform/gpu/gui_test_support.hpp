// A real window with an OpenGL surface, and what the X server shows in it.
#pragma once

#include <QImage>
#include <QSize>
#include <QWindow>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tinkerloom::test {

bool displayAvailable();

// Processes Qt's events until `done` holds or the time is up; the result of `done`.
bool processEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(5));

struct WindowOptions {
    QSize size{640, 480};
    bool openGlSurface = true;
    bool layerFormat = true; // the surface format the graphics layer recommends
    bool show = true;
};

// A top-level window, shown and exposed (or not shown, when asked).
std::unique_ptr<QWindow> makeWindow(const WindowOptions& options = {});

// Resizes and waits until the window has the size and is exposed.
bool resizeWindow(QWindow& window, QSize size);

// What the screen shows of the window, in device pixels, as 0xFFRRGGBB.
QImage grabWindow(QWindow& window);

// The part of a window that the picture covers: 4:3, as large as fits, centred.
struct PictureRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};
PictureRect pictureRect(QSize window);

// Counts the pixels of `image` inside [left, right) x [top, bottom) that are not `colour`,
// and describes the first of them.
struct RegionCheck {
    int mismatches = 0;
    int checked = 0;
    std::string first;
};
RegionCheck checkRegion(const QImage& image, int left, int top, int right, int bottom,
                        std::uint32_t colour);

std::string hexColour(std::uint32_t colour);

} // namespace tinkerloom::test
