#include "platform/window/win32/win32_window_system.hpp"

#include "platform/system/sleep.hpp"
#include "platform/system/win32/utf16.hpp"
#include "platform/system/win32/wait_timer.hpp"
#include "platform/window/win32/win32_key_codes.hpp"
#include "platform/window/win32/win32_resource_ids.h"
#include "platform/window/window_procedures.hpp"
#include "win32_dialog_template.hpp"
#include "win32_dropped_paths.hpp"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <cwchar>
#include <map>
#include <objbase.h>
#include <shellapi.h>
#include <utility>
#include <vector>

namespace tinkerloom::platform {

namespace {

class Win32WindowSystem;

// A group of radio items: the menu that holds them and their first and last command ids.
struct RadioGroup {
    HMENU menu = nullptr;
    UINT first = 0;
    UINT last = 0;
};

// What the native procedures find through the window's user data.
struct NativeWindow {
    Win32WindowSystem* system = nullptr;
    WindowId id = noWindow;
    HWND handle = nullptr;
    bool shown = false;
    int repaintsLeft = 0; // of the repaints after the first show (see repaintTimerId)
    std::map<std::uint32_t, RadioGroup> radioGroups; // by the command id of each radio item
};

LRESULT CALLBACK mainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Posted to itself by the main window when it is activated: its dialogs go back above it.
constexpr UINT raiseDialogsMessage = WM_APP + 1;

// After its first show the main window asks to be painted again four times a second for three
// seconds. Under Wine a picture presented before the X window is mapped never reaches the
// screen, and no paint follows the map; with no program running, no other frame would come.
constexpr UINT_PTR repaintTimerId = 1;
constexpr UINT repaintIntervalMs = 250;
constexpr int repaintsAfterFirstShow = 12;

// The longest path the wide Windows API takes, in UTF-16 units with the terminating zero.
constexpr DWORD longestPath = 32768;

class Win32WindowSystem final : public WindowSystem {
public:
    Win32WindowSystem() : instance_(GetModuleHandleW(nullptr)) {}

    ~Win32WindowSystem() override {
        for (auto& [id, dialog] : dialogs_) {
            SetWindowLongPtrW(dialog->handle, DWLP_USER, 0);
            DestroyWindow(dialog->handle);
        }
        for (auto& [id, window] : mainWindows_) {
            SetWindowLongPtrW(window->handle, GWLP_USERDATA, 0);
            DestroyWindow(window->handle);
        }
    }

    WindowId createMainWindow(const MainWindowDescription& description,
                              WindowProcedure procedure) override {
        if (!registerClass()) {
            return noWindow;
        }
        const WindowId id = registerWindow(windows_, std::move(procedure));
        auto entry = std::make_unique<NativeWindow>();
        entry->system = this;
        entry->id = id;
        const HMENU menu = buildMenu(description.menu, entry->radioGroups);
        const std::wstring title = utf16FromUtf8(description.title);
        // The size given is the outer one, frame and menu included.
        const HWND window = CreateWindowExW(
            0, mainWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
            description.outerWidth, description.outerHeight, nullptr, menu, instance_, entry.get());
        if (window == nullptr) {
            if (menu != nullptr) {
                DestroyMenu(menu);
            }
            unregisterWindow(windows_, id);
            return noWindow;
        }
        entry->handle = window;
        mainWindows_[id] = std::move(entry);
        return id;
    }

    void showWindow(WindowId window) override {
        if (NativeWindow* main = findMainWindow(window)) {
            // The first show takes the show command the program was started with.
            ShowWindow(main->handle, main->shown ? SW_SHOW : SW_SHOWDEFAULT);
            if (!main->shown) {
                main->repaintsLeft = repaintsAfterFirstShow;
                SetTimer(main->handle, repaintTimerId, repaintIntervalMs, nullptr);
            }
            main->shown = true;
            UpdateWindow(main->handle);
            return;
        }
        if (NativeWindow* dialog = findDialog(window)) {
            ShowWindow(dialog->handle, SW_SHOW);
        }
    }

    void acceptDroppedFiles(WindowId window, bool accept) override {
        if (NativeWindow* main = findMainWindow(window)) {
            DragAcceptFiles(main->handle, accept ? TRUE : FALSE);
        }
    }

    WindowHandle clientSurface(WindowId window) override {
        if (NativeWindow* main = findMainWindow(window)) {
            return WindowHandle{main->handle};
        }
        return WindowHandle{};
    }

    void enableMenuItem(WindowId window, std::uint32_t commandId, bool enabled) override {
        if (NativeWindow* main = findMainWindow(window)) {
            EnableMenuItem(GetMenu(main->handle), commandId,
                           MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        }
    }

    void checkMenuRadioItem(WindowId window, std::uint32_t commandId) override {
        if (NativeWindow* main = findMainWindow(window)) {
            if (const auto group = main->radioGroups.find(commandId);
                group != main->radioGroups.end()) {
                CheckMenuRadioItem(group->second.menu, group->second.first, group->second.last,
                                   commandId, MF_BYCOMMAND);
            }
        }
    }

    void setWindowTitle(WindowId window, std::string_view title) override {
        if (NativeWindow* main = findMainWindow(window)) {
            SetWindowTextW(main->handle, utf16FromUtf8(std::string(title)).c_str());
        }
    }

    bool setApplicationIcon(const std::string& imagePath) override {
        // The class carries the program's own icon from its resources; an icon file given
        // here replaces it on the windows that exist.
        const std::wstring path = utf16FromUtf8(imagePath);
        const auto icon = static_cast<HICON>(
            LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
        if (icon == nullptr) {
            return false;
        }
        for (auto& [id, window] : mainWindows_) {
            SendMessageW(window->handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            SendMessageW(window->handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        }
        return true;
    }

    bool peekMessage(Message& message) override {
        // One message of the thread's queue per call, turned by the native procedures into
        // messages of our own queue. No message passes through the dialogs' keyboard handling
        // (IsDialogMessage): a key in a dialog goes to the control that has the focus, which
        // answers its own keys (the arrows on a slider, Space on a check box), while Tab moves
        // nowhere and Esc sends the dialog no cancel command.
        if (windows_.queue.empty()) {
            MSG native;
            if (PeekMessageW(&native, nullptr, 0, 0, PM_REMOVE)) {
                if (native.message == WM_QUIT) {
                    Message quit;
                    quit.kind = MessageKind::quit;
                    quit.exitCode = static_cast<int>(native.wParam);
                    postMessage(windows_, std::move(quit));
                } else {
                    TranslateMessage(&native);
                    DispatchMessageW(&native);
                }
            }
        }
        return takeMessage(windows_, message);
    }

    void waitForMessage(std::optional<std::chrono::nanoseconds> timeout) override {
        if (windows_.queue.empty()) {
            waitForThreadMessages(timeout);
        }
    }

    std::intptr_t dispatchMessage(const Message& message) override {
        return callProcedure(windows_, message);
    }

    std::intptr_t sendMessage(const Message& message) override {
        return callProcedure(windows_, message);
    }

    void postQuitMessage(int exitCode) override { PostQuitMessage(exitCode); }

    std::optional<std::string> chooseFileToOpen(WindowId owner,
                                                const OpenFileRequest& request) override {
        std::wstring file(longestPath, L'\0');
        const std::wstring title = utf16FromUtf8(request.title);
        const std::wstring folder = utf16FromUtf8(request.initialFolder);
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        const NativeWindow* main = findMainWindow(owner);
        dialog.hwndOwner = main != nullptr ? main->handle : nullptr;
        dialog.hInstance = instance_;
        dialog.lpstrFile = file.data();
        dialog.nMaxFile = longestPath;
        dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
        dialog.lpstrTitle = title.c_str();
        // The working directory stays as it is.
        dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
        if (!GetOpenFileNameW(&dialog)) {
            return std::nullopt;
        }
        file.resize(std::wcslen(file.c_str()));
        if (file.empty()) {
            return std::nullopt;
        }
        return utf8FromUtf16(file);
    }

    void showErrorBox(WindowId owner, std::string_view title, std::string_view text) override {
        const NativeWindow* main = findMainWindow(owner);
        MessageBoxW(main != nullptr ? main->handle : nullptr, utf16FromUtf8(text).c_str(),
                    utf16FromUtf8(title).c_str(), MB_OK | MB_ICONERROR);
    }

    WindowId createDialog(const DialogTemplate& dialogTemplate, WindowId owner,
                          WindowProcedure procedure) override {
        const WindowId id = registerWindow(windows_, std::move(procedure));
        auto entry = std::make_unique<NativeWindow>();
        entry->system = this;
        entry->id = id;
        NativeWindow* pending = entry.get();
        dialogs_[id] = std::move(entry);
        const std::vector<std::uint16_t> words = buildDialogTemplate(dialogTemplate);
        const NativeWindow* main = findMainWindow(owner);
        // WM_INITDIALOG, and with it the procedure's initDialog, comes before this returns.
        const HWND dialog =
            CreateDialogIndirectParamW(instance_, reinterpret_cast<LPCDLGTEMPLATEW>(words.data()),
                                       main != nullptr ? main->handle : nullptr, dialogProcedure,
                                       reinterpret_cast<LPARAM>(pending));
        if (dialog == nullptr) {
            dialogs_.erase(id);
            unregisterWindow(windows_, id);
            return noWindow;
        }
        return id;
    }

    void endDialog(WindowId dialog, std::intptr_t) override {
        const auto found = dialogs_.find(dialog);
        if (found == dialogs_.end()) {
            return;
        }
        // A modeless dialog is destroyed, not ended: EndDialog would only hide it.
        std::unique_ptr<NativeWindow> entry = std::move(found->second);
        dialogs_.erase(found);
        unregisterWindow(windows_, dialog);
        SetWindowLongPtrW(entry->handle, DWLP_USER, 0);
        DestroyWindow(entry->handle);
    }

    void setSliderRange(WindowId dialog, std::uint32_t controlId, int minimum,
                        int maximum) override {
        if (const HWND slider = control(dialog, controlId)) {
            SendMessageW(slider, TBM_SETRANGEMIN, FALSE, minimum);
            SendMessageW(slider, TBM_SETRANGEMAX, TRUE, maximum);
        }
    }

    void setSliderPosition(WindowId dialog, std::uint32_t controlId, int position) override {
        if (const HWND slider = control(dialog, controlId)) {
            SendMessageW(slider, TBM_SETPOS, TRUE, position); // the trackbar clamps it
        }
    }

    int sliderPosition(WindowId dialog, std::uint32_t controlId) override {
        if (const HWND slider = control(dialog, controlId)) {
            return static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
        }
        return 0;
    }

    void setCheckBox(WindowId dialog, std::uint32_t controlId, bool checked) override {
        if (const NativeWindow* entry = findDialog(dialog)) {
            CheckDlgButton(entry->handle, static_cast<int>(controlId),
                           checked ? BST_CHECKED : BST_UNCHECKED);
        }
    }

    bool isCheckBoxChecked(WindowId dialog, std::uint32_t controlId) override {
        if (const NativeWindow* entry = findDialog(dialog)) {
            return IsDlgButtonChecked(entry->handle, static_cast<int>(controlId)) == BST_CHECKED;
        }
        return false;
    }

    void setControlText(WindowId dialog, std::uint32_t controlId, std::string_view text) override {
        if (const NativeWindow* entry = findDialog(dialog)) {
            SetDlgItemTextW(entry->handle, static_cast<int>(controlId),
                            utf16FromUtf8(text).c_str());
        }
    }

    // --- From the native procedures --------------------------------------------------------

    void post(Message message) { postMessage(windows_, std::move(message)); }

    std::intptr_t send(const Message& message) { return callProcedure(windows_, message); }

    // An owned window stays above its owner, and Windows keeps it there. Wine, with the
    // windows it leaves unmanaged (no window manager), raises a clicked window on the X server
    // after its activation, without changing its own order, which still has the dialogs above:
    // only a change of that order (a dialog moved below its owner and back to the top) restacks
    // the X windows. So the main window, once activated, posts itself a message to do that.
    void raiseDialogsOf(HWND owner) {
        constexpr UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
        for (const auto& [id, dialog] : dialogs_) {
            if (dialog->handle != nullptr && GetWindow(dialog->handle, GW_OWNER) == owner &&
                IsWindowVisible(dialog->handle)) {
                SetWindowPos(dialog->handle, owner, 0, 0, 0, 0, keep);
                SetWindowPos(dialog->handle, HWND_TOP, 0, 0, 0, 0, keep);
            }
        }
    }

private:
    bool registerClass() {
        if (classRegistered_) {
            return true;
        }
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = mainWindowProcedure;
        windowClass.hInstance = instance_;
        windowClass.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(TINKERLOOM_ICON_RESOURCE));
        windowClass.hIconSm = static_cast<HICON>(
            LoadImageW(instance_, MAKEINTRESOURCEW(TINKERLOOM_ICON_RESOURCE), IMAGE_ICON,
                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        windowClass.hbrBackground =
            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        windowClass.lpszClassName = mainWindowClassName;
        // A window system made earlier in this process registered it already; the class
        // lives as long as the process.
        classRegistered_ =
            RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        return classRegistered_;
    }

    // The menu bar: one popup per menu title, in the order of their first rows, and one
    // popup inside it per submenu title. Radio items show a bullet when checked.
    static HMENU buildMenu(MenuTemplate menu, std::map<std::uint32_t, RadioGroup>& radioGroups) {
        if (menu.empty()) {
            return nullptr;
        }
        const HMENU bar = CreateMenu();
        std::vector<std::pair<std::string, HMENU>> popups;
        const auto popupFor = [&](const std::string& key, HMENU parent, const char* title) {
            for (const auto& [existingKey, existing] : popups) {
                if (existingKey == key) {
                    return existing;
                }
            }
            const HMENU popup = CreatePopupMenu();
            popups.emplace_back(key, popup);
            AppendMenuW(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup),
                        utf16FromUtf8(title).c_str());
            return popup;
        };
        for (const MenuItemTemplate& item : menu) {
            HMENU popup = popupFor(item.menuTitle, bar, item.menuTitle);
            if (item.submenuTitle != nullptr) {
                popup = popupFor(std::string(item.menuTitle) + '\n' + item.submenuTitle, popup,
                                 item.submenuTitle);
            }
            if (item.separator) {
                AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            // The text after the tab is the key name, which Windows right-aligns.
            AppendMenuW(popup, MF_STRING | (item.grayed ? MF_GRAYED : MF_ENABLED), item.commandId,
                        utf16FromUtf8(item.text).c_str());
            if (item.radio) {
                MENUITEMINFOW info{};
                info.cbSize = sizeof(info);
                info.fMask = MIIM_FTYPE | MIIM_STATE;
                info.fType = MFT_STRING | MFT_RADIOCHECK;
                info.fState = (item.grayed ? MFS_GRAYED : MFS_ENABLED) |
                              (item.checked ? MFS_CHECKED : MFS_UNCHECKED);
                SetMenuItemInfoW(popup, item.commandId, FALSE, &info);
                const std::vector<std::uint32_t> group = radioGroupOf(menu, item.commandId);
                radioGroups[item.commandId] = RadioGroup{popup, group.front(), group.back()};
            }
        }
        return bar;
    }

    NativeWindow* findMainWindow(WindowId window) const {
        const auto found = mainWindows_.find(window);
        return found != mainWindows_.end() ? found->second.get() : nullptr;
    }

    NativeWindow* findDialog(WindowId dialog) const {
        const auto found = dialogs_.find(dialog);
        return found != dialogs_.end() ? found->second.get() : nullptr;
    }

    HWND control(WindowId dialog, std::uint32_t controlId) const {
        const NativeWindow* entry = findDialog(dialog);
        return entry != nullptr ? GetDlgItem(entry->handle, static_cast<int>(controlId)) : nullptr;
    }

    HINSTANCE instance_;
    bool classRegistered_ = false;
    WindowProcedures windows_;
    std::map<WindowId, std::unique_ptr<NativeWindow>> mainWindows_;
    std::map<WindowId, std::unique_ptr<NativeWindow>> dialogs_;
};

Message messageFor(const NativeWindow& window, MessageKind kind) {
    Message message;
    message.window = window.id;
    message.kind = kind;
    return message;
}

LRESULT CALLBACK mainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* entry = static_cast<NativeWindow*>(creation->lpCreateParams);
        entry->handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(entry));
    }
    auto* entry = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (entry == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    Win32WindowSystem& system = *entry->system;
    switch (message) {
    case WM_SIZE: {
        Message size = messageFor(*entry, MessageKind::size);
        size.width = LOWORD(lParam);
        size.height = HIWORD(lParam);
        size.minimised = wParam == SIZE_MINIMIZED;
        system.post(std::move(size));
        return 0;
    }
    case WM_PAINT: {
        // Validated here; the procedure learns that the window was exposed.
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        system.post(messageFor(*entry, MessageKind::paint));
        return 0;
    }
    case WM_ERASEBKGND:
        // Taken as done, never painted with the class brush: the device draws the whole client
        // area. Under Wine the brush's white could reach the screen after the device's picture
        // and stay there until the next frame, which never comes while no program runs.
        return 1;
    case WM_CLOSE:
        // The window stays; the program decides what a close request means.
        system.post(messageFor(*entry, MessageKind::close));
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        Message key =
            messageFor(*entry, message == WM_KEYDOWN ? MessageKind::keyDown : MessageKind::keyUp);
        key.key = keyCodeFromKeyMessage(wParam, lParam);
        system.post(std::move(key));
        return 0;
    }
    case WM_COMMAND: {
        Message command = messageFor(*entry, MessageKind::command);
        command.id = LOWORD(wParam);
        system.post(std::move(command));
        return 0;
    }
    case WM_DROPFILES: {
        const auto drop = reinterpret_cast<HDROP>(wParam);
        Message files = messageFor(*entry, MessageKind::dropFiles);
        files.paths = droppedPaths(drop);
        DragFinish(drop);
        if (!files.paths.empty()) {
            system.post(std::move(files));
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            PostMessageW(window, raiseDialogsMessage, 0, 0);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case raiseDialogsMessage:
        system.raiseDialogsOf(window);
        return 0;
    case WM_TIMER:
        if (wParam != repaintTimerId) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        InvalidateRect(window, nullptr, FALSE);
        if (--entry->repaintsLeft <= 0) {
            KillTimer(window, repaintTimerId);
        }
        return 0;
    case WM_DPICHANGED: {
        // Per-monitor awareness: take the size Windows suggests for the new monitor.
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* entry = reinterpret_cast<NativeWindow*>(lParam);
        entry->handle = dialog;
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(entry));
        entry->system->send(messageFor(*entry, MessageKind::initDialog));
        return TRUE; // the focus goes to the first control that takes it
    }
    const auto* entry = reinterpret_cast<const NativeWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (entry == nullptr) {
        return FALSE;
    }
    // The procedure may end this dialog: nothing of the entry is read after send().
    Win32WindowSystem& system = *entry->system;
    switch (message) {
    case WM_HSCROLL: {
        const auto control = reinterpret_cast<HWND>(lParam);
        if (control == nullptr) {
            return TRUE;
        }
        Message scroll = messageFor(*entry, MessageKind::horizontalScroll);
        scroll.id = static_cast<std::uint32_t>(GetDlgCtrlID(control));
        system.send(scroll);
        return TRUE;
    }
    case WM_COMMAND: {
        Message command = messageFor(*entry, MessageKind::command);
        command.id = LOWORD(wParam);
        system.send(command);
        return TRUE;
    }
    case WM_CLOSE:
        system.send(messageFor(*entry, MessageKind::close));
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

Win32WindowSystemStart startWin32WindowSystem() {
    Win32WindowSystemStart start;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) {
        start.failure = "COM could not be initialised for the file dialog";
        return start;
    }
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
    if (!InitCommonControlsEx(&controls)) {
        start.failure = "the common controls (trackbars) could not be initialised";
        return start;
    }
    start.windows = std::make_unique<Win32WindowSystem>();
    return start;
}

} // namespace tinkerloom::platform
