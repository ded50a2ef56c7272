/*
 * Brings the application up and takes it down. openMainWindow creates the window, ties its
 * messages to mainWindowProc and shows it, trying icon files in the order
 * applicationIconCandidates lists them. loadCommandLineProgram starts a program if one was given,
 * and shutDownApplication releases the device resources if there are any.
 */
#include "app/startup.hpp"

#include "app/main_window.hpp"
#include "platform/system/program_files.hpp"

#include <filesystem>

namespace tinkerloom {

bool openMainWindow(Application& app, const std::vector<std::string>& iconCandidates) {
    // The window's callback keeps this pointer, so app must stay alive and in place for as long as
    // messages can arrive.
    Application* owner = &app;
    app.mainWindow = app.windows->createMainWindow(
        mainWindowDescription(),
        [owner](const platform::Message& message) { return mainWindowProc(*owner, message); });
    if (app.mainWindow == platform::noWindow) {
        return false;
    }
    app.windows->acceptDroppedFiles(app.mainWindow, true);
    // The first icon accepted ends the search; if none is, the window still opens.
    for (const std::string& candidate : iconCandidates) {
        if (app.windows->setApplicationIcon(candidate)) {
            break;
        }
    }
    app.windows->showWindow(app.mainWindow);
    return true;
}

std::vector<std::string> applicationIconCandidates(const std::string& executableFolder) {
    const std::filesystem::path data = platform::dataFolderFor(executableFolder);
    // The icon theme's folder is share/icons, beside the data folder share/tinkerloom.
    const std::filesystem::path theme = data.parent_path() / "icons" / "hicolor";
    // The program's own data folder comes before the icon theme, and within each the SVG before
    // the PNG. With data at /usr/share/tinkerloom, the theme files are sought under
    // /usr/share/icons/hicolor.
    return {
        (data / "tinkerloom.svg").lexically_normal().string(),
        (data / "tinkerloom.png").lexically_normal().string(),
        (theme / "scalable" / "apps" / "tinkerloom.svg").lexically_normal().string(),
        (theme / "256x256" / "apps" / "tinkerloom.png").lexically_normal().string(),
    };
}

void loadCommandLineProgram(Application& app, std::string_view commandLine) {
    if (commandLine.empty()) {
        return;
    }
    loadProgramAndRun(app, commandLine);
}

void shutDownApplication(Application& app) {
    if (app.deviceResources != nullptr) {
        app.deviceResources->release();
    }
}

} // namespace tinkerloom
