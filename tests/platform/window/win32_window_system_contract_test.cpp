// The window system contract on Win32's windows, real ones under Wine. The user's keys, menu
// commands and drops are the native messages that Windows posts for them; the clicks on a
// dialog's controls are the controls' own clicks and keys.
#include "platform/window/win32/win32_window_system.hpp"
#include "window_system_contract.hpp"

#include <windows.h>
#include <cstdint>
#include <cstring>
#include <shellapi.h>
#include <shlobj.h>
#include <stdexcept>
#include <string>

namespace tinkerloom::platform::contract {
namespace {

// A user's key as Windows posts it: the virtual key the layout makes of it, and its scan code.
struct Win32UserKey {
    WPARAM virtualKey = 0;
    std::uint32_t scanCode = 0;
    bool extended = false;
};

Win32UserKey win32KeyOf(UserKey key) {
    switch (key) {
    case UserKey::letterQ:
        return {'Q', 0x10};
    case UserKey::digit7:
        return {'7', 0x08};
    case UserKey::frenchAWhereQIs:
        return {'A', 0x10};
    case UserKey::germanZWhereYIs:
        return {'Z', 0x15};
    case UserKey::f1:
        return {VK_F1, 0x3B};
    case UserKey::f2:
        return {VK_F2, 0x3C};
    case UserKey::f4:
        return {VK_F4, 0x3E};
    case UserKey::escape:
        return {VK_ESCAPE, 0x01};
    case UserKey::space:
        return {VK_SPACE, 0x39};
    case UserKey::tab:
        return {VK_TAB, 0x0F};
    case UserKey::right:
        return {VK_RIGHT, 0x4D, true};
    }
    return {};
}

// A key message's lParam: one repeat, the scan code and the extended bit, and the given flags
// of bits 29 to 31 (context, previous state, transition).
LPARAM keyParameter(const Win32UserKey& key, std::uint32_t flags) {
    return static_cast<LPARAM>(1u | (key.scanCode << 16) | (key.extended ? 1u << 24 : 0u) | flags);
}

std::string utf8Of(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), converted.data(),
                        size, nullptr, nullptr);
    return converted;
}

// A drop handle as the shell makes one: DROPFILES followed by the wide paths, each ended by a
// zero, and a zero after the last.
HGLOBAL dropHandle(const std::vector<std::wstring>& paths) {
    std::size_t characters = 1;
    for (const std::wstring& path : paths) {
        characters += path.size() + 1;
    }
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                       sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(files) + sizeof(DROPFILES));
    for (const std::wstring& path : paths) {
        std::memcpy(names, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        names += path.size() + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

std::wstring menuText(HMENU menu, UINT position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

void addMenuLines(HMENU menu, const std::string& indent, MenuLayout& layout) {
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        const UINT at = static_cast<UINT>(position);
        const bool separator = (GetMenuState(menu, at, MF_BYPOSITION) & MF_SEPARATOR) != 0;
        layout.push_back(indent + (separator ? std::string("-") : utf8Of(menuText(menu, at))));
        if (const HMENU submenu = GetSubMenu(menu, position)) {
            addMenuLines(submenu, indent + "  ", layout);
        }
    }
}

} // namespace

class Win32Adaptor {
public:
    static constexpr const char* withoutKeys = nullptr;
    static constexpr const char* withoutMenuLayout = nullptr;
    // The quit that PostQuitMessage asks for comes once no posted message waits, later ones
    // included.
    static constexpr bool laterMessagesWaitBehindQuit = false;

    // A window system of its own for every case: it destroys its windows when it ends.
    Win32Adaptor() {
        Win32WindowSystemStart start = startWin32WindowSystem();
        if (!start.windows) {
            throw std::runtime_error("the Win32 window system did not start: " + start.failure);
        }
        windows_ = std::move(start.windows);
    }

    WindowSystem& windows() { return *windows_; }
    void retire(WindowId) {}

    bool isMainWindowShown(WindowId window) { return IsWindowVisible(handle(window)) != FALSE; }

    // The close box sends the system command, which becomes WM_CLOSE.
    void closeMainWindow(WindowId window) {
        PostMessageW(handle(window), WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    void pressKey(WindowId window, UserKey key, KeyAction action) {
        postKey(handle(window), key, action);
    }

    // With Alt held Windows posts system key messages, with the context bit (29) set.
    void pressKeyWithAlt(WindowId window, UserKey key) {
        const Win32UserKey pressed = win32KeyOf(key);
        PostMessageW(handle(window), WM_SYSKEYDOWN, pressed.virtualKey,
                     keyParameter(pressed, 0x20000000u));
        PostMessageW(handle(window), WM_SYSKEYUP, pressed.virtualKey,
                     keyParameter(pressed, 0xE0000000u));
    }

    MenuLayout menuLayout(WindowId window) {
        MenuLayout layout;
        addMenuLines(GetMenu(handle(window)), "", layout);
        return layout;
    }

    ShownMenuItem menuItem(WindowId window, const MenuItemTemplate& row) {
        ShownMenuItem shown;
        wchar_t text[128] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 128;
        if (!GetMenuItemInfoW(GetMenu(handle(window)), row.commandId, FALSE, &info)) {
            return shown;
        }
        shown.found = utf8Of(text) == row.text;
        shown.enabled = (info.fState & MFS_GRAYED) == 0;
        shown.radio = (info.fType & MFT_RADIOCHECK) != 0;
        shown.checked = (info.fState & MFS_CHECKED) != 0;
        return shown;
    }

    // The menu's loop posts the chosen item's command to the window.
    void chooseMenuCommand(WindowId window, const MenuItemTemplate& row) {
        PostMessageW(handle(window), WM_COMMAND, MAKEWPARAM(row.commandId, 0), 0);
    }

    std::string titleBar(WindowId window) {
        wchar_t text[128] = {};
        GetWindowTextW(handle(window), text, 128);
        return utf8Of(text);
    }

    // As the shell drops files from Explorer, with characters of two, three and four bytes in
    // UTF-8 (a surrogate pair in UTF-16).
    std::vector<std::string> dropSampleFiles(WindowId window) {
        const std::vector<std::wstring> dropped = {
            L"Z:\\tmp\\games\\ufo.ch8",
            L"C:\\Programme f\u00FCr CHIP-8\\\u96EA \u2603.sc8",
            L"C:\\roms\\\U0001F3AE.mc8",
        };
        PostMessageW(handle(window), WM_DROPFILES, reinterpret_cast<WPARAM>(dropHandle(dropped)),
                     0);
        return {"Z:\\tmp\\games\\ufo.ch8",
                "C:\\Programme f\xC3\xBCr CHIP-8\\\xE9\x9B\xAA \xE2\x98\x83.sc8",
                "C:\\roms\\\xF0\x9F\x8E\xAE.mc8"};
    }

    ShownDialog dialogState(WindowId, WindowId owner) {
        ShownDialog state;
        const HWND dialog = findDialog();
        if (dialog != nullptr && IsWindowVisible(dialog)) {
            state.shown = true;
            state.ownedByTheMainWindow = GetWindow(dialog, GW_OWNER) == handle(owner);
            state.modeless = IsWindowEnabled(handle(owner)) != FALSE;
        }
        return state;
    }

    std::string controlText(WindowId, std::uint32_t controlId) {
        wchar_t text[128] = {};
        GetDlgItemTextW(dialog(), static_cast<int>(controlId), text, 128);
        return utf8Of(text);
    }

    // The End key on the trackbar, which moves it to its maximum and tells the dialog.
    void moveSliderToItsEnd(WindowId, std::uint32_t controlId) {
        const HWND slider = GetDlgItem(dialog(), static_cast<int>(controlId));
        SendMessageW(slider, WM_KEYDOWN, VK_END, 0x00000001);
    }

    // A click of the check box, as its mouse button goes down and up on it.
    void clickCheckBox(WindowId, std::uint32_t controlId) {
        SendMessageW(GetDlgItem(dialog(), static_cast<int>(controlId)), BM_CLICK, 0, 0);
    }

    void closeDialog(WindowId) { SendMessageW(dialog(), WM_SYSCOMMAND, SC_CLOSE, 0); }

    // As a click on the control does: its dialog becomes the active window and the control
    // takes the focus.
    void focusControl(WindowId, std::uint32_t controlId) {
        SetFocus(GetDlgItem(dialog(), static_cast<int>(controlId)));
    }

    std::uint32_t focusedControl(WindowId) {
        const HWND found = findDialog();
        const HWND focus = GetFocus();
        if (found == nullptr || focus == nullptr || !IsChild(found, focus)) {
            return 0;
        }
        return static_cast<std::uint32_t>(GetDlgCtrlID(focus));
    }

    // Windows posts the keys to the window that has the focus, and the message loop takes
    // them; with none focused, they go to the active window.
    void pressKeyWhereTheFocusIs(UserKey key, KeyAction action) {
        const HWND focus = GetFocus();
        postKey(focus != nullptr ? focus : GetActiveWindow(), key, action);
    }

private:
    // The key messages as Windows posts them: the previous state in bit 30 (set when a held
    // key repeats) and the transition in bit 31.
    static void postKey(HWND target, UserKey key, KeyAction action) {
        const Win32UserKey pressed = win32KeyOf(key);
        switch (action) {
        case KeyAction::press:
            PostMessageW(target, WM_KEYDOWN, pressed.virtualKey, keyParameter(pressed, 0));
            break;
        case KeyAction::repeat:
            PostMessageW(target, WM_KEYDOWN, pressed.virtualKey,
                         keyParameter(pressed, 0x40000000u));
            break;
        case KeyAction::release:
            PostMessageW(target, WM_KEYUP, pressed.virtualKey, keyParameter(pressed, 0xC0000000u));
            break;
        }
    }

    HWND handle(WindowId window) {
        const auto native = static_cast<HWND>(windows_->clientSurface(window).native);
        if (native == nullptr) {
            throw std::runtime_error("no main window " + std::to_string(window));
        }
        return native;
    }

    static HWND findDialog() { return FindWindowW(L"#32770", L"Contract dialog"); }

    static HWND dialog() {
        const HWND found = findDialog();
        if (found == nullptr) {
            throw std::runtime_error("the contract's dialog does not exist");
        }
        return found;
    }

    std::unique_ptr<WindowSystem> windows_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, WindowSystemContract, Win32Adaptor);

} // namespace tinkerloom::platform::contract
