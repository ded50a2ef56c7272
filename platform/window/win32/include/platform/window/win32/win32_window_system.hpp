// The Win32 backend of the window layer: a registered window class and the main window with
// its menu, the thread's message queue read with PeekMessageW, GetOpenFileNameW, drops of
// files through DragAcceptFiles, and modeless dialogs built from in-memory templates.
#pragma once

#include "platform/window/window_system.hpp"

#include <memory>
#include <string>

namespace tinkerloom::platform {

struct Win32WindowSystemStart {
    std::unique_ptr<WindowSystem> windows; // empty when the window system cannot start
    std::string failure;                   // why, in a few words
};

// Initialises COM for the calling thread (the file dialog needs it) and the common controls
// (trackbars). Every window and dialog lives on the calling thread.
Win32WindowSystemStart startWin32WindowSystem();

// The class name of the main window.
inline constexpr const wchar_t* mainWindowClassName = L"TINKERLOOM";

} // namespace tinkerloom::platform
