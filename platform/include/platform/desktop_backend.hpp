// The backends the desktop program runs on, chosen when it is built: Qt 6 and OpenGL on Linux,
// Win32 and Direct3D 11 on Windows. Nothing above the platform layer names either.
#pragma once

#include "platform/gpu/graphics_api.hpp"
#include "platform/window/window_system.hpp"

#include <memory>
#include <string>

namespace tinkerloom::platform {

struct DesktopBackends {
    std::unique_ptr<WindowSystem> windows; // empty when the window system cannot start
    std::unique_ptr<GraphicsApi> graphics; // draws in the window system's windows
    std::string failure;                   // why the window system cannot start, in a few words
};

// Starts the window system on the calling thread, which then runs every window, and makes the
// graphics backend that draws in its windows.
DesktopBackends startDesktopBackends(const char* programName);

// Called on every way out of the program once the window system has started, before it
// closes: the OpenGL backend keeps the driver loaded so that leak reports stay readable.
void beforeDesktopWindowSystemCloses();

} // namespace tinkerloom::platform
