#include "platform/desktop_backend.hpp"
#include "platform/gpu/opengl/keep_driver_loaded.hpp"
#include "platform/gpu/opengl/opengl_graphics_api.hpp"
#include "platform/window/qt/qt_window_system.hpp"

namespace tinkerloom::platform {

DesktopWindowSystemStart startDesktopWindowSystem(const char* programName) {
    QtWindowSystemStart qt = startQtWindowSystem(programName, openGlSurfaceFormat());
    return DesktopWindowSystemStart{std::move(qt.windows), std::move(qt.failure)};
}

GraphicsApi& desktopGraphicsApi() {
    return openGlGraphicsApi();
}

void beforeDesktopWindowSystemCloses() {
    keepGraphicsDriverLoaded();
}

} // namespace tinkerloom::platform
