// A main window's outer size on X, where the window manager draws the frame: the frame's
// extents (_NET_FRAME_EXTENTS) are asked for before the window is shown, and taken into account
// again whenever the window manager sets or changes them later, until the user resizes the
// window. Elsewhere (Wayland, offscreen) nothing is done.
#pragma once

#include <QtCore/QSize>
#include <memory>

class QWidget;

namespace tinkerloom::platform {

class X11OuterSize {
public:
    // Call before the window is shown; `window` must outlive this object.
    X11OuterSize(QWidget& window, QSize outerSize);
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
