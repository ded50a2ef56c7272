// The front end's process-wide state, one of each for the life of the process: the window
// system, the machine, the counter, the presentation's device objects, the main window, the
// run-state flags, the settings dialog that Config made last and the program session.
#pragma once

#include "app/wake_lateness.hpp"
#include "platform/window/window_system.hpp"
#include "session/program_session.hpp"

#include <cstdint>
#include <ostream>
#include <string>

namespace tinkerloom::platform {
class GraphicsApi;
}

namespace tinkerloom {

struct Machine;
class TickCounter;

// The device objects of presentation, released and made again for the window at every
// resize. In the program they are the Renderer's.
class DeviceResources {
public:
    virtual ~DeviceResources() = default;
    // 0 when every object was made; otherwise the status of the first step that failed.
    virtual std::int32_t create(platform::WindowHandle window) = 0;
    virtual void release() = 0;
    // The window has been exposed or resized and lost what it showed: the last presented
    // picture is shown again, fitted to the window.
    virtual void windowExposed() = 0;
};

struct Application {
    platform::WindowSystem* windows = nullptr;
    // The backend the presentation draws with; the program goes through the Renderer, and
    // only measurements reach it from here.
    platform::GraphicsApi* graphics = nullptr;
    Machine* machine = nullptr;
    TickCounter* counter = nullptr;
    DeviceResources* deviceResources = nullptr; // none until presentation exists
    platform::WindowId mainWindow = platform::noWindow;

    // A program image has been loaded successfully at least once; never cleared.
    std::uint8_t romLoaded = 0;
    // Execution is stopped: cleared by every successful load, toggled by Start/Stop.
    std::uint8_t paused = 1;
    // The settings dialog Config made last; cleared only by Esc in the main window.
    platform::WindowId settingsDialog = platform::noWindow;

    // Where the Open ROM dialog starts: the folder of the last program image opened, or the
    // working directory while this is empty.
    std::string lastProgramFolder;

    // The program loaded into the machine and the rules the user chose (Run > Rules,
    // --rules), which hold for the rest of the run, across loads, and are not saved.
    ProgramSession session;

    // Where a program image that fails to load is reported, one line each.
    std::ostream* errors = nullptr;
    // No terminal shows standard error (the program was started from a desktop entry, the
    // Start menu or Explorer): a failed load also shows in the title bar.
    bool reportsInWindow = false;

    // How late the run loop's waits have come back lately.
    WakeLateness wakeLateness;
};

} // namespace tinkerloom
