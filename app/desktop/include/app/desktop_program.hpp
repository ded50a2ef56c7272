// The whole desktop program on the real backends: start-up, the main loop and shutdown.
#pragma once

#include "app/application.hpp"

#include <functional>
#include <string>

namespace tinkerloom {

// Points where a benchmark may look in; the program itself uses none.
struct DesktopProgramHooks {
    std::function<void(Application&)> beforeMainLoop;
    std::function<void(Application&)> afterMainLoop;
};

// Runs the program with the process's arguments. Returns 0 after the quit message; when
// start-up cannot complete, prints one line on standard error (and, when that is no terminal
// and the window system runs, shows it in a message box "Tinkerloom cannot start" until the
// user closes it) and returns 1; for a usage error (app/command_line.hpp), prints it and the
// usage line and returns 2 without a window.
int runDesktopProgram(int argc, char** argv, const DesktopProgramHooks& hooks = {});

// The same with the command line after the program's name as one text.
int runDesktopProgram(const char* programName, const std::string& commandLine,
                      const DesktopProgramHooks& hooks = {});

} // namespace tinkerloom
