/*
 * Turns the main window's messages into changes of the application and its machine. mainWindowProc
 * receives each message and hands key presses, commands and resizes to a helper. A function key is
 * sent on as the command of its menu item, so both ways meet in handleCommand, while keys mapped
 * to the keypad set or clear the machine's key state. The Open ROM dialog and a dropped file both
 * end in loadProgramAndRun. That function and Start/Stop set romLoaded and paused, which the run
 * loop reads before it steps the machine.
 */
#include "app/main_window.hpp"

#include "app/main_menu.hpp"
#include "app/rules_menu.hpp"
#include "app/settings_dialog.hpp"
#include "core/machine.hpp"
#include "platform/system/utf8_path.hpp"

#include <array>
#include <filesystem>
#include <system_error>

namespace tinkerloom {

using platform::Message;
using platform::MessageKind;

namespace {

struct KeypadMapping {
    char pcKey;
    std::uint8_t keypadKey;
};

// On a QWERTY keyboard these keys form a four by four block, each group of four here being one row
// of it: 1 2 3 4 give 1 2 3 C, and Q W E R give 4 5 6 D.
constexpr std::array<KeypadMapping, 16> keypadMap{{
    {'1', 0x1},
    {'2', 0x2},
    {'3', 0x3},
    {'4', 0xC},
    {'Q', 0x4},
    {'W', 0x5},
    {'E', 0x6},
    {'R', 0xD},
    {'A', 0x7},
    {'S', 0x8},
    {'D', 0x9},
    {'F', 0xE},
    {'Z', 0xA},
    {'X', 0x0},
    {'C', 0xB},
    {'V', 0xF},
}};

void sendCommand(Application& app, std::uint32_t commandId) {
    Message command;
    command.window = app.mainWindow;
    command.kind = MessageKind::command;
    command.id = commandId;
    app.windows->sendMessage(command);
}

void handleKeyDown(Application& app, platform::KeyCode key) {
    switch (key) {
    case platform::keyEscape:
        if (app.settingsDialog != platform::noWindow) {
            app.windows->endDialog(app.settingsDialog, 0);
            // Cleared so that the next Escape quits the program instead of ending the same dialog
            // a second time.
            app.settingsDialog = platform::noWindow;
        } else {
            app.windows->postQuitMessage(0);
        }
        return;
    case platform::keyF1:
        sendCommand(app, commandOpenRom);
        return;
    case platform::keyF2:
        // A grayed menu item does not hold back its key, so the condition that grays Start/Stop is
        // checked here too; F3 does the same for Reset.
        if (app.romLoaded == 1) {
            sendCommand(app, commandStartStop);
        }
        return;
    case platform::keyF3:
        if (app.romLoaded == 1) {
            sendCommand(app, commandReset);
        }
        return;
    case platform::keyF4:
        sendCommand(app, commandConfig);
        return;
    default:
        setKeyState(*app.machine, 1, key);
        return;
    }
}

void openSettingsDialog(Application& app) {
    // The dialog's procedure is called after this function has returned, so it keeps the
    // application's address, and the Application must outlive the dialog.
    Application* owner = &app;
    app.settingsDialog = app.windows->createDialog(
        settingsDialogTemplate, app.mainWindow,
        [owner](const Message& message) { return settingsDialogProc(*owner, message); });
}

// Enables Start/Stop and Reset; nothing grays them again.
void enableRunMenu(Application& app) {
    app.windows->enableMenuItem(app.mainWindow, commandStartStop, true);
    app.windows->enableMenuItem(app.mainWindow, commandReset, true);
}

// Where the Open ROM dialog starts: the folder of the last program loaded, else the working
// directory.
std::string openRomInitialFolder(const Application& app) {
    if (!app.lastProgramFolder.empty()) {
        return app.lastProgramFolder;
    }
    // With an error code, a working directory that is gone or unreadable gives "." rather than an
    // exception.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string(".") : platform::utf8FromPath(current);
}

// The dialog, then loadProgramAndRun with the chosen file.
void openRom(Application& app) {
    const platform::OpenFileRequest request{"Open ROM", openRomInitialFolder(app)};
    const std::optional<std::string> chosen =
        app.windows->chooseFileToOpen(app.mainWindow, request);
    if (!chosen || chosen->empty()) {
        return;
    }
    // The dialog starts next time where this program was found only if it loads.
    loadProgramAndRun(app, *chosen);
}

void handleCommand(Application& app, std::uint32_t commandId) {
    switch (commandId) {
    case commandOpenRom:
        openRom(app);
        return;
    case commandExit:
        app.windows->postQuitMessage(0);
        return;
    case commandStartStop:
        app.paused = app.paused == 0 ? 1 : 0;
        return;
    case commandReset:
        reset(*app.machine);
        return;
    case commandConfig:
        openSettingsDialog(app);
        return;
    default:
        if (const std::optional<RulesChoice> rules = rulesChoiceForCommand(commandId)) {
            chooseRules(app, *rules);
        }
        return;
    }
}

// The window keeps no picture by itself (an X desktop without a compositor keeps none): a
// re-creation, like an exposure, shows the last presented picture again, program running or not.
void recreateDeviceResources(Application& app) {
    if (app.deviceResources == nullptr) {
        return;
    }
    // The old resources go before new ones are made for the same window, and the exposure comes
    // last so that the picture is drawn with the new ones.
    app.deviceResources->release();
    app.deviceResources->create(app.windows->clientSurface(app.mainWindow));
    app.deviceResources->windowExposed();
}

void rememberProgramFolder(Application& app, const std::string& path) {
    std::error_code error;
    // Made absolute, so that the folder stays right if the working directory changes: games/a.ch8
    // opened from /work is remembered as /work/games. On an error the folder remembered before
    // stays.
    const std::filesystem::path absolute =
        std::filesystem::absolute(platform::pathFromUtf8(path), error);
    if (!error) {
        app.lastProgramFolder = platform::utf8FromPath(absolute.parent_path());
    }
}

} // namespace

platform::MainWindowDescription mainWindowDescription() {
    return platform::MainWindowDescription{"Tinkerloom", mainWindowOuterWidth,
                                           mainWindowOuterHeight, mainMenu()};
}

std::intptr_t mainWindowProc(Application& app, const Message& message) {
    switch (message.kind) {
    case MessageKind::size:
        recreateDeviceResources(app);
        break;
    case MessageKind::close:
        app.windows->postQuitMessage(0);
        break;
    case MessageKind::keyDown:
        handleKeyDown(app, message.key);
        break;
    case MessageKind::keyUp:
        setKeyState(*app.machine, 0, message.key);
        break;
    case MessageKind::command:
        handleCommand(app, message.id);
        break;
    case MessageKind::dropFiles:
        if (!message.paths.empty() && !message.paths.front().empty()) {
            loadProgramAndRun(app, message.paths.front());
        }
        break;
    case MessageKind::paint:
        if (app.deviceResources != nullptr) {
            app.deviceResources->windowExposed();
        }
        break;
    case MessageKind::quit:
    case MessageKind::initDialog:
    case MessageKind::horizontalScroll:
        break;
    }
    return 0;
}

std::optional<std::uint8_t> keypadKeyFor(platform::KeyCode key) {
    for (const KeypadMapping& mapping : keypadMap) {
        if (platform::keyForLetter(mapping.pcKey) == key) {
            return mapping.keypadKey;
        }
    }
    return std::nullopt;
}

// Keys without a place in keypadMap leave the machine untouched, so the key-up of F1 or Escape may
// come here unfiltered.
void setKeyState(Machine& machine, std::uint8_t pressed, platform::KeyCode key) {
    if (const auto keypadKey = keypadKeyFor(key)) {
        machine.keys[*keypadKey] = pressed;
    }
}

// A failed load returns before the folder, romLoaded and paused are touched: they keep their
// values, and the next dialog starts where it would have started without the attempt.
bool loadProgramAndRun(Application& app, std::string_view path) {
    const LoadResult result = loadProgramFile(app.session, *app.machine, path);
    if (!result) {
        if (app.errors != nullptr) {
            *app.errors << formatLoadFailure(result) << '\n' << std::flush;
        }
        showRulesInForce(app); // the title, where the failure may show
        return false;
    }
    rememberProgramFolder(app, result.path);
    enableRunMenu(app);
    // The run loop steps the machine only with romLoaded set and paused 0. Clearing paused lets a
    // program loaded while the machine was stopped run at once.
    app.romLoaded = 1;
    app.paused = 0;
    showRulesInForce(app);
    return true;
}

} // namespace tinkerloom
