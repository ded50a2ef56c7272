#include "platform/desktop_backend.hpp"
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"
#include "platform/window/win32/win32_window_system.hpp"

namespace tinkerloom::platform {

DesktopWindowSystemStart startDesktopWindowSystem(const char*) {
    Win32WindowSystemStart win32 = startWin32WindowSystem();
    return DesktopWindowSystemStart{std::move(win32.windows), std::move(win32.failure)};
}

GraphicsApi& desktopGraphicsApi() {
    static Direct3d11GraphicsApi api;
    return api;
}

void beforeDesktopWindowSystemCloses() {}

} // namespace tinkerloom::platform
