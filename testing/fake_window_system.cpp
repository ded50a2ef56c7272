/*
 * Simulates windows, menus and dialogs in memory by pairing two kinds of state: the procedures and
 * message queue in windows_, and map entries holding what a user would see. Creating a window or
 * dialog registers its procedure first, and the id this returns then keys the visible state.
 * Queued messages wait until a loop peeks and dispatches them, while sent messages and simulated
 * dialog actions call the procedure directly. Setters aimed at an unknown id do nothing, and
 * queries about one give a neutral answer such as false or 0.
 */
#include "testing/fake_window_system.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

namespace tinkerloom::platform {

WindowId FakeWindowSystem::createMainWindow(const MainWindowDescription& description,
                                            WindowProcedure procedure) {
    // Refusing before anything is registered means a failed creation leaves neither a procedure
    // nor a mainWindows entry behind.
    if (failMainWindowCreation) {
        return noWindow;
    }
    const WindowId window = registerWindow(windows_, std::move(procedure));
    FakeMainWindow& created = mainWindows[window];
    created.description = description;
    created.title = description.title;
    for (const MenuItemTemplate& item : description.menu) {
        // Separators get no entry, and only radio items get one in menuItemChecked. A grayed radio
        // item with checked set therefore starts as enabled false, checked true.
        if (!item.separator) {
            created.menuItemEnabled[item.commandId] = !item.grayed;
        }
        if (!item.separator && item.radio) {
            created.menuItemChecked[item.commandId] = item.checked;
        }
    }
    return window;
}

void FakeWindowSystem::showWindow(WindowId window) {
    if (auto found = mainWindows.find(window); found != mainWindows.end()) {
        found->second.shown = true;
    }
    if (FakeDialog* dialog = findOpenDialog(window)) {
        dialog->shown = true;
    }
}

void FakeWindowSystem::acceptDroppedFiles(WindowId window, bool accept) {
    if (auto found = mainWindows.find(window); found != mainWindows.end()) {
        found->second.acceptsDrops = accept;
    }
}

WindowHandle FakeWindowSystem::clientSurface(WindowId window) {
    if (auto found = mainWindows.find(window); found != mainWindows.end()) {
        // The address of a member inside the map entry serves as the surface. std::map never moves
        // its nodes, so the handle stays valid while other windows are added, and each window
        // gives a different one.
        return WindowHandle{&found->second.surfaceToken};
    }
    return WindowHandle{};
}

void FakeWindowSystem::enableMenuItem(WindowId window, std::uint32_t commandId, bool enabled) {
    if (auto found = mainWindows.find(window); found != mainWindows.end()) {
        auto item = found->second.menuItemEnabled.find(commandId);
        // Only commands entered at creation can change; an unknown id is ignored instead of
        // gaining an entry.
        if (item != found->second.menuItemEnabled.end()) {
            item->second = enabled;
        }
    }
}

void FakeWindowSystem::checkMenuRadioItem(WindowId window, std::uint32_t commandId) {
    if (auto found = mainWindows.find(window); found != mainWindows.end()) {
        // Writes every member of the group, so the previous choice is cleared in the same pass.
        // With members 10, 11 and 12 and commandId 11, they become false, true, false.
        for (const std::uint32_t member : radioGroupOf(found->second.description.menu, commandId)) {
            found->second.menuItemChecked[member] = member == commandId;
        }
    }
}

void FakeWindowSystem::setWindowTitle(WindowId window, std::string_view title) {
    if (auto found = mainWindows.find(window); found != mainWindows.end()) {
        found->second.title = std::string(title);
    }
}

bool FakeWindowSystem::setApplicationIcon(const std::string& imagePath) {
    // Recorded before any check, so refused paths appear in iconPaths too.
    iconPaths.push_back(imagePath);
    std::error_code error;
    // The error_code overload makes a missing or unreachable path return false instead of
    // throwing.
    if (!std::filesystem::is_regular_file(imagePath, error)) {
        return false;
    }
    // The real systems refuse a file they cannot read as an image; the fake decodes nothing and
    // goes by how the file starts.
    std::ifstream file(imagePath, std::ios::binary);
    std::string start(256, '\0');
    file.read(start.data(), static_cast<std::streamsize>(start.size()));
    // Cuts the buffer to the bytes really read, since a short file leaves the rest as zeros. A
    // 10-byte file gives 10 characters; an empty or unopened one gives none and fails all three
    // tests below.
    start.resize(static_cast<std::size_t>(file.gcount()));
    const std::string_view png("\x89PNG\r\n\x1A\n", 8);
    // The explicit length is essential: the literal begins with a null, so without it the view
    // would be empty and every file would match.
    const std::string_view icon("\0\0\1\0", 4);
    // The SVG tag may follow an XML declaration or comment, so it is searched for anywhere in the
    // first 256 bytes, not just at the start.
    return start.starts_with(png) || start.starts_with(icon) ||
           start.find("<svg") != std::string::npos;
}

bool FakeWindowSystem::peekMessage(Message& message) {
    ++peekCount;
    return takeMessage(windows_, message);
}

void FakeWindowSystem::waitForMessage(std::optional<std::chrono::nanoseconds> timeout) {
    // Stored before the callback runs, so whenWaiting already finds its own wait as the last
    // entry.
    waits.push_back(timeout);
    if (whenWaiting) {
        whenWaiting(timeout);
    }
}

std::intptr_t FakeWindowSystem::dispatchMessage(const Message& message) {
    return callProcedure(windows_, message);
}

std::intptr_t FakeWindowSystem::sendMessage(const Message& message) {
    return callProcedure(windows_, message);
}

void FakeWindowSystem::postQuitMessage(int exitCode) {
    Message quit;
    quit.kind = MessageKind::quit;
    quit.exitCode = exitCode;
    postMessage(windows_, std::move(quit));
}

std::optional<std::string> FakeWindowSystem::chooseFileToOpen(WindowId,
                                                              const OpenFileRequest& request) {
    openFileRequests.push_back(request);
    // The answer is not used up: each later request gets the same file until the test changes it.
    return fileToChoose;
}

WindowId FakeWindowSystem::createDialog(const DialogTemplate& dialogTemplate, WindowId owner,
                                        WindowProcedure procedure) {
    const WindowId dialog = registerWindow(windows_, std::move(procedure));
    FakeDialog& created = dialogs[dialog];
    // Only the address is kept, so the template must outlive this entry, which remains in dialogs
    // even after the dialog ends.
    created.dialogTemplate = &dialogTemplate;
    created.owner = owner;
    for (const DialogControlTemplate& control : dialogTemplate.controls) {
        // Controls with id 0 are left out; they would otherwise all share one entry.
        if (control.id == 0) {
            continue;
        }
        switch (control.kind) {
        case ControlKind::slider:
            created.sliders[control.id] = FakeSlider{};
            break;
        case ControlKind::checkBox:
            created.checkBoxes[control.id] = false;
            break;
        case ControlKind::label:
        case ControlKind::groupBox:
            // Building a std::string from a null pointer is undefined, so a missing text becomes
            // an empty one.
            created.texts[control.id] = control.text != nullptr ? control.text : "";
            break;
        }
    }
    // Sent only once the controls exist, because the setters a procedure calls while initialising
    // ignore controls they cannot find. The procedure runs before the caller has the id, and may
    // already have ended the dialog when this returns.
    Message init;
    init.window = dialog;
    init.kind = MessageKind::initDialog;
    callProcedure(windows_, init);
    return dialog;
}

void FakeWindowSystem::endDialog(WindowId dialog, std::intptr_t result) {
    FakeDialog* found = findOpenDialog(dialog);
    // A dialog that has already ended keeps its first result; a second call changes nothing.
    if (found == nullptr) {
        return;
    }
    // The entry is marked closed, not erased, so a test can still read endResult and the final
    // control values.
    found->open = false;
    found->shown = false;
    found->endResult = result;
    unregisterWindow(windows_, dialog);
}

void FakeWindowSystem::showErrorBox(WindowId owner, std::string_view title, std::string_view text) {
    errorBoxes.push_back({owner, std::string(title), std::string(text)});
}

void FakeWindowSystem::setSliderRange(WindowId dialog, std::uint32_t controlId, int minimum,
                                      int maximum) {
    if (FakeDialog* found = findOpenDialog(dialog)) {
        auto slider = found->sliders.find(controlId);
        if (slider != found->sliders.end()) {
            slider->second.minimum = minimum;
            slider->second.maximum = maximum;
            // Pulls the position into the new range: 50 becomes 20 when the range shrinks to
            // 0..20. std::clamp requires minimum not to exceed maximum.
            slider->second.position = std::clamp(slider->second.position, minimum, maximum);
        }
    }
}

void FakeWindowSystem::setSliderPosition(WindowId dialog, std::uint32_t controlId, int position) {
    if (FakeDialog* found = findOpenDialog(dialog)) {
        auto slider = found->sliders.find(controlId);
        if (slider != found->sliders.end()) {
            slider->second.position =
                std::clamp(position, slider->second.minimum, slider->second.maximum);
        }
    }
}

int FakeWindowSystem::sliderPosition(WindowId dialog, std::uint32_t controlId) {
    if (FakeDialog* found = findOpenDialog(dialog)) {
        auto slider = found->sliders.find(controlId);
        if (slider != found->sliders.end()) {
            return slider->second.position;
        }
    }
    return 0;
}

void FakeWindowSystem::setCheckBox(WindowId dialog, std::uint32_t controlId, bool checked) {
    if (FakeDialog* found = findOpenDialog(dialog)) {
        auto box = found->checkBoxes.find(controlId);
        if (box != found->checkBoxes.end()) {
            box->second = checked;
        }
    }
}

bool FakeWindowSystem::isCheckBoxChecked(WindowId dialog, std::uint32_t controlId) {
    if (FakeDialog* found = findOpenDialog(dialog)) {
        auto box = found->checkBoxes.find(controlId);
        if (box != found->checkBoxes.end()) {
            return box->second;
        }
    }
    return false;
}

void FakeWindowSystem::setControlText(WindowId dialog, std::uint32_t controlId,
                                      std::string_view text) {
    if (FakeDialog* found = findOpenDialog(dialog)) {
        auto label = found->texts.find(controlId);
        if (label != found->texts.end()) {
            label->second = std::string(text);
        }
    }
}

void FakeWindowSystem::post(Message message) {
    postMessage(windows_, std::move(message));
}

void FakeWindowSystem::postKey(WindowId window, MessageKind kind, KeyCode key) {
    Message message;
    message.window = window;
    message.kind = kind;
    message.key = key;
    post(std::move(message));
}

void FakeWindowSystem::userMovesSlider(WindowId dialog, std::uint32_t controlId, int position) {
    // Moved before the procedure hears of it, because the message carries only the control id and
    // a handler must read the position back. The value is clamped, so 130 on a 0..100 slider
    // arrives as 100.
    setSliderPosition(dialog, controlId, position);
    Message scroll;
    scroll.window = dialog;
    scroll.kind = MessageKind::horizontalScroll;
    scroll.id = controlId;
    callProcedure(windows_, scroll);
}

void FakeWindowSystem::userClicksCheckBox(WindowId dialog, std::uint32_t controlId) {
    // Toggled first, so a handler that calls isCheckBoxChecked sees the new state.
    setCheckBox(dialog, controlId, !isCheckBoxChecked(dialog, controlId));
    Message command;
    command.window = dialog;
    command.kind = MessageKind::command;
    command.id = controlId;
    callProcedure(windows_, command);
}

// Only asks: the dialog stays open unless its procedure responds by calling endDialog.
void FakeWindowSystem::userClosesDialog(WindowId dialog) {
    Message close;
    close.window = dialog;
    close.kind = MessageKind::close;
    callProcedure(windows_, close);
}

// False covers a disabled item, an unknown command and an unknown window alike.
bool FakeWindowSystem::isMenuItemEnabled(WindowId window, std::uint32_t commandId) const {
    const auto found = mainWindows.find(window);
    if (found == mainWindows.end()) {
        return false;
    }
    const auto item = found->second.menuItemEnabled.find(commandId);
    return item != found->second.menuItemEnabled.end() && item->second;
}

bool FakeWindowSystem::isMenuItemChecked(WindowId window, std::uint32_t commandId) const {
    const auto found = mainWindows.find(window);
    if (found == mainWindows.end()) {
        return false;
    }
    const auto item = found->second.menuItemChecked.find(commandId);
    return item != found->second.menuItemChecked.end() && item->second;
}

std::string FakeWindowSystem::windowTitle(WindowId window) const {
    const auto found = mainWindows.find(window);
    return found != mainWindows.end() ? found->second.title : std::string();
}

// Ids come out in ascending order, the order of the map's keys, whatever order the dialogs were
// shown in.
std::vector<WindowId> FakeWindowSystem::openDialogs() const {
    std::vector<WindowId> open;
    for (const auto& [id, dialog] : dialogs) {
        if (dialog.open) {
            open.push_back(id);
        }
    }
    return open;
}

// Treats an ended dialog like one that never existed, which is what makes the control setters and
// showWindow inert after endDialog. The pointer refers into the map and survives the creation of
// further dialogs.
FakeDialog* FakeWindowSystem::findOpenDialog(WindowId dialog) {
    const auto found = dialogs.find(dialog);
    if (found == dialogs.end() || !found->second.open) {
        return nullptr;
    }
    return &found->second;
}

} // namespace tinkerloom::platform
