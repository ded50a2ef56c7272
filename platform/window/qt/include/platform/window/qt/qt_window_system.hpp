// The Qt 6 Widgets backend of the window layer.
#pragma once

#include "platform/window/window_system.hpp"

#include <QtGui/QSurfaceFormat>
#include <chrono>
#include <memory>
#include <string>

namespace tinkerloom::platform {

struct QtWindowSystemStart {
    std::unique_ptr<WindowSystem> windows; // empty when Qt could not start
    std::string failure;                   // why, in a few words
};

// Starts Qt's application object on the display that the environment names. Qt sees only
// the program's name, never its arguments. From here on Qt's own diagnostics are not
// printed; when Qt cannot go on at all it prints one line naming the reason and ends the
// process with exit code 1. Every main window's drawing surface gets `clientSurfaceFormat`,
// the one the graphics layer that draws into it asks for.
QtWindowSystemStart startQtWindowSystem(const char* programName,
                                        const QSurfaceFormat& clientSurfaceFormat);

// The class of every window (WM_CLASS on X, whatever the program file is called) and the
// desktop entry the windows belong to; the entry's StartupWMClass names the same class, so that
// docks group the windows with their launcher.
inline constexpr const char* windowClassName = "tinkerloom";
inline constexpr const char* desktopEntryName = "org.tinkerloom.Tinkerloom";

// How long peekMessage lets Qt's events wait at most before it pumps them again.
inline constexpr std::chrono::microseconds qtEventPumpInterval{250};

// How often the wait for Qt's events wakes while an open menu holds the run loop.
inline constexpr std::chrono::milliseconds menuHoldWakeInterval{20};

} // namespace tinkerloom::platform
