// A main window's outer size and place on X, where the window manager draws the frame: the
// frame's extents (_NET_FRAME_EXTENTS) are asked for before the window is shown, and taken into
// account again whenever the window manager sets or changes them later, so that the window and
// its frame make the outer size (until the user resizes the window) and the frame's top left
// corner, not the window's, is where the window was placed (until the window is moved). Qt
// places the window itself there when it does not know the frame yet, which puts the title bar
// off the screen at the top of it. Elsewhere (Wayland, offscreen) nothing is done.
#pragma once

#include <QtCore/QRect>
#include <memory>

class QWidget;

namespace tinkerloom::platform {

class X11OuterSize {
public:
    // Call before the window is shown; `window` must outlive this object. `outerGeometry` is
    // where the frame's top left corner goes and the size of window and frame together.
    X11OuterSize(QWidget& window, QRect outerGeometry);
    ~X11OuterSize();
    X11OuterSize(const X11OuterSize&) = delete;
    X11OuterSize& operator=(const X11OuterSize&) = delete;

    // False where there is no X connection: the caller sizes the window some other way.
    bool active() const;

private:
    class Keeper;
    std::unique_ptr<Keeper> keeper_;
};

} // namespace tinkerloom::platform
