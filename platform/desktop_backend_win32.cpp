/*
 * Pairs Win32 windows with Direct3D 11. If the window system does not start, no graphics object is
 * made and its failure is returned; the closing hook does nothing here.
 */
#include "platform/desktop_backend.hpp"
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"
#include "platform/window/win32/win32_window_system.hpp"

namespace tinkerloom::platform {

DesktopBackends startDesktopBackends(const char*) {
    Win32WindowSystemStart win32 = startWin32WindowSystem();
    if (!win32.windows) {
        return DesktopBackends{nullptr, nullptr, std::move(win32.failure)};
    }
    return DesktopBackends{std::move(win32.windows), std::make_unique<Direct3d11GraphicsApi>(), {}};
}

void beforeDesktopWindowSystemCloses() {}

} // namespace tinkerloom::platform
