// The real graphics backend: OpenGL 3.3 core or later on a context that Qt makes for the
// window's OpenGL surface. Needs a QGuiApplication (or QApplication) on the calling thread.
#pragma once

#include "platform/gpu/graphics_api.hpp"
#include "platform/gpu/present_pacing.hpp"

class QSurfaceFormat;

namespace tinkerloom::platform {

// The one instance of the backend for the process.
GraphicsApi& openGlGraphicsApi();

// The surface format that windows handed to the backend should be given before they are
// created (QWindow::setFormat): OpenGL 3.3 core, eight bits for red, green and blue, no alpha
// or depth buffer, double-buffered, and a swap interval of 0 so that the layer decides about
// vertical blanks. A window with another format works too; this one avoids surprises.
QSurfaceFormat openGlSurfaceFormat();

// Whether present() holds its caller as the modelled presentation queue says (on by default).
// Off leaves sync intervals to the driver alone, and the model counts nothing meanwhile; only
// measurements turn it off.
void setOwnPresentPacing(bool enabled);

// The clock that present() reads and waits on.
class PresentClock {
public:
    virtual ~PresentClock() = default;
    virtual PresentPacer::Clock::time_point now() = 0;
    virtual void sleepUntil(PresentPacer::Clock::time_point time) = 0;
};
// Tests put a made-up clock in; nullptr restores the steady clock.
void setPresentClock(PresentClock* clock);

} // namespace tinkerloom::platform
