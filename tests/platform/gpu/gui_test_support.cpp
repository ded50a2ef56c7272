/*
 * Puts real Qt windows on the screen and reads their pixels back. makeWindow and resizeWindow
 * change a window, then let processEventsUntil run the event loop until the window system has
 * caught up. A test draws, takes the image from grabWindow and passes it to checkRegion, with
 * pictureRect telling where the picture lies. Windows and grabs need a live QGuiApplication.
 */
#include "gui_test_support.hpp"

#include "platform/gpu/opengl/opengl_graphics_api.hpp"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace tinkerloom::test {

bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // With no event pending processEvents returns at once; the sleep keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
    return true;
}

std::unique_ptr<QWindow> makeWindow(const WindowOptions& options) {
    auto window = std::make_unique<QWindow>();
    window->setTitle("Tinkerloom render test");
    if (options.openGlSurface) {
        // Surface type and format are set before show(), which creates the native window from
        // them.
        window->setSurfaceType(QSurface::OpenGLSurface);
        if (options.layerFormat) {
            window->setFormat(platform::openGlSurfaceFormat());
        }
    }
    window->resize(options.size);
    if (options.show) {
        window->show();
        processEventsUntil([&] { return window->isExposed(); });
    }
    return window;
}

bool resizeWindow(QWindow& window, QSize size) {
    window.resize(size);
    return processEventsUntil([&] { return window.size() == size && window.isExposed(); });
}

QImage grabWindow(QWindow& window) {
    QCoreApplication::processEvents();
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

PictureRect pictureRect(QSize window) {
    const double width = window.width();
    const double height = window.height();
    PictureRect picture{0, 0, width, height};
    // Cross-multiplied 4:3 test: 800 x 480 gives 2400 > 1920, so the picture is 640 wide with left
    // at 80.
    if (width * 3 > height * 4) {
        picture.width = height * 4 / 3;
        picture.left = (width - picture.width) / 2;
    } else {
        picture.height = width * 3 / 4;
        picture.top = (height - picture.height) / 2;
    }
    return picture;
}

std::string hexColour(std::uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", colour & 0xFFFFFFu);
    return text;
}

RegionCheck checkRegion(const QImage& image, int left, int top, int right, int bottom,
                        std::uint32_t colour) {
    RegionCheck check;
    // Clipping may leave nothing to compare; mismatches is then 0 as well, so callers must also
    // look at `checked`.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.width());
    bottom = std::min(bottom, image.height());
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            ++check.checked;
            const std::uint32_t shown = image.pixel(x, y) & 0xFFFFFFu;
            if (shown != (colour & 0xFFFFFFu)) {
                if (check.mismatches == 0) {
                    check.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " +
                                  hexColour(shown) + ", not " + hexColour(colour);
                }
                ++check.mismatches;
            }
        }
    }
    return check;
}

} // namespace tinkerloom::test
