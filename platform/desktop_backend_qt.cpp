/*
 * Starts the desktop's windows on Qt and its graphics on OpenGL; Qt is given OpenGL's surface
 * format as it starts, before the graphics object is made.
 */
#include "platform/desktop_backend.hpp"
#include "platform/gpu/opengl/opengl_graphics_api.hpp"
#include "platform/system/keep_driver_loaded.hpp"
#include "platform/window/qt/qt_window_system.hpp"

namespace tinkerloom::platform {

DesktopBackends startDesktopBackends(const char* programName) {
    QtWindowSystemStart qt = startQtWindowSystem(programName, openGlSurfaceFormat());
    // Without windows no graphics object is made, and Qt's failure goes to the caller.
    if (!qt.windows) {
        return DesktopBackends{nullptr, nullptr, std::move(qt.failure)};
    }
    return DesktopBackends{std::move(qt.windows), std::make_unique<OpenGlGraphicsApi>(), {}};
}

void beforeDesktopWindowSystemCloses() {
    keepGraphicsDriverLoaded();
}

} // namespace tinkerloom::platform
