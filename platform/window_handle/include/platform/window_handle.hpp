// Identifies the client area of a window, on which a graphics device can be made.
#pragma once

namespace tinkerloom::platform {

// In the Qt backend `native` is a QWindow whose surface type is OpenGL (the main window's
// client area); in the Win32 backend it is the main window's HWND; in the fake backend it is
// whatever the fake hands out. Empty means none.
struct WindowHandle {
    void* native = nullptr;
    explicit operator bool() const { return native != nullptr; }
};

struct ClientRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

} // namespace tinkerloom::platform
