// The window half of the platform layer: the main window with its menu and client surface,
// the message queue, the Open dialog, drops of files, template dialogs with sliders, labels
// and check boxes, and the error message box. The program uses the Qt backend on Linux and the
// Win32 backend on Windows; the tests of the layers above use the fake.
#pragma once

#include "platform/window/dialog_template.hpp"
#include "platform/window/menu_template.hpp"
#include "platform/window/messages.hpp"
#include "platform/window_handle.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tinkerloom::platform {

struct MainWindowDescription {
    std::string title;
    int outerWidth = 0; // the window with its frame, not its client area
    int outerHeight = 0;
    MenuTemplate menu;
};

struct OpenFileRequest {
    std::string title;
    std::string initialFolder;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The main window, hidden until shown; its messages go to `procedure`. Returns noWindow
    // when it cannot be created.
    virtual WindowId createMainWindow(const MainWindowDescription& description,
                                      WindowProcedure procedure) = 0;
    virtual void showWindow(WindowId window) = 0;
    // Drops of local files on the window, its picture included, arrive as dropFiles.
    virtual void acceptDroppedFiles(WindowId window, bool accept) = 0;
    // The client area as a surface a graphics device can be created on.
    virtual WindowHandle clientSurface(WindowId window) = 0;
    virtual void enableMenuItem(WindowId window, std::uint32_t commandId, bool enabled) = 0;
    // Checks the radio item and unchecks the others of its group. Choosing a radio item only
    // sends its command; the window's procedure checks it.
    virtual void checkMenuRadioItem(WindowId window, std::uint32_t commandId) = 0;
    // The main window's title bar text.
    virtual void setWindowTitle(WindowId window, std::string_view title) = 0;
    // Sets the icon of every window from an image file. Returns false when the file is
    // missing or cannot be read; nothing changes then.
    virtual bool setApplicationIcon(const std::string& imagePath) = 0;

    // Takes the next message without waiting: true and `message` filled when there was one.
    virtual bool peekMessage(Message& message) = 0;
    // Waits until a message may be waiting for peekMessage, for at most `timeout` when one is
    // given; returns at once when one waits already. It may return early (an event of the
    // system that makes no message ends it too), and late only by how long the system takes to
    // wake the thread. The system's own events go on meanwhile, a menu held open included.
    virtual void waitForMessage(std::optional<std::chrono::nanoseconds> timeout) = 0;
    // Hands a message to the procedure of its window; 0 when it has none (quit, a closed
    // dialog).
    virtual std::intptr_t dispatchMessage(const Message& message) = 0;
    // Calls the procedure of message.window at once and returns its result.
    virtual std::intptr_t sendMessage(const Message& message) = 0;
    // Queues a quit message after those already waiting.
    virtual void postQuitMessage(int exitCode) = 0;

    // The modal Open dialog: only an existing file can be chosen; no filter. The working
    // directory is left as it is. Empty when cancelled.
    virtual std::optional<std::string> chooseFileToOpen(WindowId owner,
                                                        const OpenFileRequest& request) = 0;

    // A modeless dialog owned by `owner`, built hidden from the template; `procedure` then
    // receives initDialog before this returns, and every notification afterwards.
    virtual WindowId createDialog(const DialogTemplate& dialogTemplate, WindowId owner,
                                  WindowProcedure procedure) = 0;
    // Closes the dialog; a dialog already closed, or noWindow, is left alone.
    virtual void endDialog(WindowId dialog, std::intptr_t result) = 0;

    // A modal message box with the error icon, `text` and one OK button, titled `title` and
    // owned by `owner` (by no window when noWindow): what the user must read when no terminal
    // shows standard error. Returns once it has been closed.
    virtual void showErrorBox(WindowId owner, std::string_view title, std::string_view text) = 0;

    // Controls of a dialog, addressed by id. A slider position outside its range is clamped
    // to the nearer end. Setting a position or range notifies nobody.
    virtual void setSliderRange(WindowId dialog, std::uint32_t controlId, int minimum,
                                int maximum) = 0;
    virtual void setSliderPosition(WindowId dialog, std::uint32_t controlId, int position) = 0;
    virtual int sliderPosition(WindowId dialog, std::uint32_t controlId) = 0;
    virtual void setCheckBox(WindowId dialog, std::uint32_t controlId, bool checked) = 0;
    virtual bool isCheckBoxChecked(WindowId dialog, std::uint32_t controlId) = 0;
    virtual void setControlText(WindowId dialog, std::uint32_t controlId,
                                std::string_view text) = 0;
};

} // namespace tinkerloom::platform
