// A window system without a screen, for tests of the layers above: it keeps the state a
// user would see (menu item states, dialog controls), records the calls, lets a test act as
// the user and can be told to fail creating the main window.
#pragma once

#include "platform/window/window_procedures.hpp"
#include "platform/window/window_system.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tinkerloom::platform {

struct FakeSlider {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
};

struct FakeDialog {
    const DialogTemplate* dialogTemplate = nullptr;
    WindowId owner = noWindow;
    bool open = true;
    bool shown = false;
    std::optional<std::intptr_t> endResult;
    std::map<std::uint32_t, FakeSlider> sliders;
    std::map<std::uint32_t, bool> checkBoxes;
    std::map<std::uint32_t, std::string> texts;
};

struct FakeMainWindow {
    MainWindowDescription description;
    bool shown = false;
    bool acceptsDrops = false;
    std::map<std::uint32_t, bool> menuItemEnabled;
    std::map<std::uint32_t, bool> menuItemChecked; // radio items
    std::string title;                             // as the title bar shows it now
    int surfaceToken = 0;                          // what clientSurface points at
};

// An error box as it was shown; the fake closes it at once, as a user who reads it would.
struct FakeErrorBox {
    WindowId owner = noWindow;
    std::string title;
    std::string text;
};

class FakeWindowSystem final : public WindowSystem {
public:
    WindowId createMainWindow(const MainWindowDescription& description,
                              WindowProcedure procedure) override;
    void showWindow(WindowId window) override;
    void acceptDroppedFiles(WindowId window, bool accept) override;
    WindowHandle clientSurface(WindowId window) override;
    void enableMenuItem(WindowId window, std::uint32_t commandId, bool enabled) override;
    void checkMenuRadioItem(WindowId window, std::uint32_t commandId) override;
    void setWindowTitle(WindowId window, std::string_view title) override;
    bool setApplicationIcon(const std::string& imagePath) override;

    bool peekMessage(Message& message) override;
    // Records the wait and returns at once, after whenWaiting when a test set it.
    void waitForMessage(std::optional<std::chrono::nanoseconds> timeout) override;
    std::intptr_t dispatchMessage(const Message& message) override;
    std::intptr_t sendMessage(const Message& message) override;
    void postQuitMessage(int exitCode) override;

    std::optional<std::string> chooseFileToOpen(WindowId owner,
                                                const OpenFileRequest& request) override;

    WindowId createDialog(const DialogTemplate& dialogTemplate, WindowId owner,
                          WindowProcedure procedure) override;
    void endDialog(WindowId dialog, std::intptr_t result) override;
    void showErrorBox(WindowId owner, std::string_view title, std::string_view text) override;
    void setSliderRange(WindowId dialog, std::uint32_t controlId, int minimum,
                        int maximum) override;
    void setSliderPosition(WindowId dialog, std::uint32_t controlId, int position) override;
    int sliderPosition(WindowId dialog, std::uint32_t controlId) override;
    void setCheckBox(WindowId dialog, std::uint32_t controlId, bool checked) override;
    bool isCheckBoxChecked(WindowId dialog, std::uint32_t controlId) override;
    void setControlText(WindowId dialog, std::uint32_t controlId, std::string_view text) override;

    // What the test sets up.
    bool failMainWindowCreation = false;
    // The answer of the next Open dialogs; empty means the user cancels.
    std::optional<std::string> fileToChoose;
    // Called in each wait with its timeout: what the test lets happen while the program waits
    // (time passing, the user acting).
    std::function<void(std::optional<std::chrono::nanoseconds>)> whenWaiting;

    // What the fake recorded.
    std::map<WindowId, FakeMainWindow> mainWindows;
    std::map<WindowId, FakeDialog> dialogs;
    std::vector<OpenFileRequest> openFileRequests;
    std::vector<FakeErrorBox> errorBoxes;
    std::vector<std::string> iconPaths; // every icon tried; a PNG, ICO or SVG file is taken
    int peekCount = 0;
    std::vector<std::optional<std::chrono::nanoseconds>> waits; // each wait's timeout, in order

    // The user's actions. Posting puts a message in the queue as the real backend does for
    // input; the dialog actions notify the dialog procedure at once, as controls do.
    void post(Message message);
    // A key by the layer's code: digits and letters are places, as on a US keyboard, whatever
    // layout the user has (key_codes.hpp); the backends turn what the keyboard sends into them.
    void postKey(WindowId window, MessageKind kind, KeyCode key);
    void userMovesSlider(WindowId dialog, std::uint32_t controlId, int position);
    void userClicksCheckBox(WindowId dialog, std::uint32_t controlId);
    void userClosesDialog(WindowId dialog);

    bool isMenuItemEnabled(WindowId window, std::uint32_t commandId) const;
    bool isMenuItemChecked(WindowId window, std::uint32_t commandId) const;
    std::string windowTitle(WindowId window) const;
    std::vector<WindowId> openDialogs() const;
    std::size_t queuedMessageCount() const { return windows_.queue.size(); }

private:
    FakeDialog* findOpenDialog(WindowId dialog);
    WindowProcedures windows_;
};

} // namespace tinkerloom::platform
