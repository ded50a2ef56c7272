#include "app/desktop_program.hpp"

#include "app/command_line.hpp"
#include "app/platform_tick_counter.hpp"
#include "app/rules_menu.hpp"
#include "app/run_loop.hpp"
#include "app/startup.hpp"
#include "app/timer_thread.hpp"
#include "core/machine.hpp"
#include "platform/desktop_backend.hpp"
#include "platform/system/affinity.hpp"
#include "platform/system/executable_path.hpp"
#include "platform/system/terminal.hpp"
#include "render/renderer.hpp"
#include "renderer_device_resources.hpp"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tinkerloom {

namespace {

void printStartupFailure(const std::string& reason) {
    std::fprintf(stderr, "tinkerloom: %s\n", reason.c_str());
    std::fflush(stderr);
}

// The title of the box that says why start-up cannot complete.
constexpr std::string_view startupFailureBoxTitle = "Tinkerloom cannot start";

// Once the window system runs: the line, and when no terminal shows it, the box as well,
// which the user closes before the program ends.
void reportStartupFailure(const Application& app, const std::string& reason) {
    printStartupFailure(reason);
    if (app.reportsInWindow) {
        app.windows->showErrorBox(app.mainWindow, startupFailureBoxTitle, reason);
    }
}

std::string executableFolder() {
    const std::filesystem::path executable = platform::executablePath();
    if (executable.empty()) {
        return ".";
    }
    // u8string gives UTF-8 whatever the platform's own path encoding is. Its characters are
    // char8_t, so they are copied one by one into an ordinary string.
    const std::u8string folder = executable.parent_path().u8string();
    return std::string(folder.begin(), folder.end());
}

// --help, --version and a usage error are answered without a window.
std::optional<int> answerWithoutAWindow(const DesktopCommandLine& commandLine) {
    switch (commandLine.request) {
    case CommandLineRequest::showUsage:
        std::fputs(usageText().c_str(), stdout);
        return 0;
    case CommandLineRequest::showVersion:
        std::printf("%s\n", programVersion());
        return 0;
    case CommandLineRequest::usageError:
        std::fputs(usageErrorText(commandLine.error).c_str(), stderr);
        std::fflush(stderr);
        return 2;
    case CommandLineRequest::runProgram:
        break;
    }
    return std::nullopt;
}

// Makes the device objects for the main window; on failure says why and releases them.
bool createPresentation(Application& app, RendererDeviceResources& deviceResources) {
    const std::int32_t status = deviceResources.create(app.windows->clientSurface(app.mainWindow));
    if (status != 0) {
        const std::string reason = deviceResources.describeFailure(status);
        deviceResources.release();
        reportStartupFailure(app, reason);
        return false;
    }
    app.deviceResources = &deviceResources;
    return true;
}

// The main loop between the hooks, then shutdown.
void runUntilQuit(Application& app, const DesktopProgramHooks& hooks) {
    // A hook left empty has to be skipped, since calling an empty std::function throws.
    if (hooks.beforeMainLoop) {
        hooks.beforeMainLoop(app);
    }
    runMainLoop(app);
    if (hooks.afterMainLoop) {
        // Runs before shutdown, while the device objects still exist for the hook to use.
        hooks.afterMainLoop(app);
    }
    shutDownApplication(app);
}

} // namespace

int runDesktopProgram(int argc, char** argv, const DesktopProgramHooks& hooks) {
    // A process can be started with argc 0, in which case argv[0] is no name to pass on.
    return runDesktopProgram(argc > 0 ? argv[0] : nullptr, joinArguments(argc, argv), hooks);
}

int runDesktopProgram(const char* programName, const std::string& commandLine,
                      const DesktopProgramHooks& hooks) {
    const DesktopCommandLine parsed = parseDesktopCommandLine(commandLine);
    if (const std::optional<int> exitCode = answerWithoutAWindow(parsed)) {
        return *exitCode;
    }

    platform::bindProcessToFirstAllowedProcessor();
    platform::DesktopBackends backends = platform::startDesktopBackends(programName);
    if (!backends.windows) {
        printStartupFailure("cannot start the window system: " + backends.failure);
        return 1;
    }
    // Runs on every way out below, before the window system closes the display.
    struct GraphicsDriverPin {
        ~GraphicsDriverPin() { platform::beforeDesktopWindowSystemCloses(); }
    } graphicsDriverPin;

    Application app;
    app.windows = backends.windows.get();
    app.graphics = backends.graphics.get();
    app.errors = &std::cerr;
    app.reportsInWindow = !platform::standardErrorIsTerminal();
    if (!openMainWindow(app, applicationIconCandidates(executableFolder()))) {
        reportStartupFailure(app, "cannot create the main window");
        return 1;
    }
    Renderer renderer(*backends.graphics);
    RendererDeviceResources deviceResources(renderer);
    if (!createPresentation(app, deviceResources)) {
        return 1;
    }

    std::unique_ptr<Machine> machine;
    try {
        machine = std::make_unique<Machine>(renderer.frame, renderer);
    } catch (const std::bad_alloc&) {
        deviceResources.release();
        reportStartupFailure(app, "not enough memory for the machine");
        return 1;
    }
    app.machine = machine.get();
    // Stopped and joined on every way out, before the machine it counts is freed.
    const TimerThread timerThread(*machine);
    PlatformTickCounter counter;
    app.counter = &counter;
    initialisePacing(*machine, counter);

    if (parsed.rules) {
        chooseRules(app, *parsed.rules);
    }
    loadCommandLineProgram(app, parsed.path);
    runUntilQuit(app, hooks);
    return 0;
}

} // namespace tinkerloom
