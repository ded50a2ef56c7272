// The Win32 backend of the window layer in this process, under Wine: native messages given to
// its windows come out of peekMessage as the layer's messages (keys, commands, dropped files
// as UTF-8 paths), and a dialog built from a template stands where the template places it,
// its client area at the template's offset from the owner's client area, in dialog units of
// its own font.
#include "app/settings_dialog.hpp"
#include "platform/system/win32/utf16.hpp"
#include "platform/window/win32/win32_window_system.hpp"

#include <windows.h>
#include <array>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>
#include <string>
#include <vector>

namespace tinkerloom::platform {
namespace {

// Works the Win32 backend from two sides, through the WindowSystem interface and through plain
// Win32 calls on the same windows, and compares what each side sees. The fixture opens a main
// window carrying this menu and drains its start-up messages, so that a test counts just what it
// caused. Main window events are read back with peekMessage, while dialog events go straight to a
// procedure that records them in dialogMessages. A dialog needs the main window first, as its
// owner, and the tests close it through endDialog.
constexpr std::array<MenuItemTemplate, 7> testMenu{{
    {"&File", "&Open...\tF1", 101, false, false},
    {"&Run", "&Go\tF2", 102, true, false},
    {"&Run", "&Stop", 103, false, false},
    {"&Run", "One", 201, false, false, "&Pick", true, true},
    {"&Run", "Two", 202, false, false, "&Pick", true, false},
    {"&Run", "Three", 203, false, false, "&Pick", true, false},
    {"&Run", "&Last", 104, false, false},
}};

// The tests address these controls by the ids 11, 12 and 13, both through the layer and through
// GetDlgItem, so the two must change together.
constexpr std::array<DialogControlTemplate, 3> testControls{{
    {ControlKind::slider, 11, nullptr, {10, 10, 80, 12}, false, true},
    {ControlKind::label, 12, "9999", {10, 26, 40, 8}, true, false},
    {ControlKind::checkBox, 13, "Tick", {10, 50, 40, 10}, false, true},
}};
// Placed away from the corner, so that the offset counts.
const DialogTemplate testDialog{"Test dialog", {12, 20, 120, 70}, 8, testControls};

class Win32WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win32WindowSystemStart start = startWin32WindowSystem();
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use windows,
        // window and handle without checking them again.
        ASSERT_TRUE(start.windows) << start.failure;
        windows = std::move(start.windows);
        window = windows->createMainWindow({"Test main window", 640, 480, testMenu},
                                           [](const Message&) { return std::intptr_t{0}; });
        ASSERT_NE(window, noWindow);
        windows->showWindow(window);
        // The surface's native handle is the top-level window itself: the tests read its menu and
        // title and compare it with a dialog's owner.
        handle = static_cast<HWND>(windows->clientSurface(window).native);
        ASSERT_NE(handle, nullptr);
        // Creating and showing the window can leave messages behind, which would upset the exact
        // counts in the tests.
        drainMessages();
    }

    // Takes every message the backend has, for a moment.
    std::vector<Message> drainMessages() {
        std::vector<Message> taken;
        // The full 50 ms pass even when the queue is empty, since a message may still be on its
        // way. The key test drains once for each of its six keys, so it takes at least 300 ms.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        Message message;
        while (std::chrono::steady_clock::now() < end) {
            while (windows->peekMessage(message)) {
                taken.push_back(message);
            }
        }
        return taken;
    }

    // Messages of other kinds are taken from the queue and dropped, so a second call cannot find
    // another kind from the same batch.
    std::vector<Message> messagesOfKind(MessageKind kind) {
        std::vector<Message> matching;
        for (const Message& message : drainMessages()) {
            if (message.kind == kind) {
                matching.push_back(message);
            }
        }
        return matching;
    }

    // A dialog of the template, shown by its procedure as the program's is; its window.
    HWND createShownDialog(const DialogTemplate& dialogTemplate, WindowId& dialog) {
        // The procedure already runs inside createDialog, before the id is assigned to dialog, so
        // it shows the window by message.window. It captures the fixture, which therefore has to
        // outlive the dialog.
        dialog = windows->createDialog(dialogTemplate, window, [this](const Message& message) {
            if (message.kind == MessageKind::initDialog) {
                windows->showWindow(message.window);
            }
            dialogMessages.push_back(message);
            return std::intptr_t{0};
        });
        // The search goes by the system's dialog class and the title, so two open dialogs with one
        // title could be confused. The result is null when none matches.
        return FindWindowW(L"#32770", utf16FromUtf8(dialogTemplate.title).c_str());
    }

    std::unique_ptr<WindowSystem> windows;
    WindowId window = noWindow;
    HWND handle = nullptr;
    // Filled by the procedure in createShownDialog and not by drainMessages; a test clears it
    // before counting.
    std::vector<Message> dialogMessages;
};

TEST_F(Win32WindowSystemTest, KeysBecomeMessagesWithTheLayersKeyCodes) {
    // Letters and digits have virtual key codes equal to their ASCII characters. The space key
    // stands for one without a layer code: it must still arrive, as keyUnknown.
    const struct {
        WPARAM virtualKey;
        KeyCode expected;
    } keys[] = {{'Q', 'Q'},
                {'7', '7'},
                {VK_F1, keyF1},
                {VK_F4, keyF4},
                {VK_ESCAPE, keyEscape},
                {VK_SPACE, keyUnknown}};
    for (const auto& key : keys) {
        PostMessageW(handle, WM_KEYDOWN, key.virtualKey, 1);
        PostMessageW(handle, WM_KEYUP, key.virtualKey, 0xC0000001u);
        const std::vector<Message> taken = drainMessages();
        std::vector<MessageKind> kinds;
        for (const Message& message : taken) {
            // Draining also returns unrelated messages, which must not count here.
            if (message.kind == MessageKind::keyDown || message.kind == MessageKind::keyUp) {
                kinds.push_back(message.kind);
                EXPECT_EQ(message.key, key.expected) << "virtual key " << key.virtualKey;
                EXPECT_EQ(message.window, window);
            }
        }
        // Comparing the whole list catches a missing, doubled or swapped message, not just a wrong
        // key code.
        EXPECT_EQ(kinds, (std::vector<MessageKind>{MessageKind::keyDown, MessageKind::keyUp}))
            << "virtual key " << key.virtualKey;
    }
}

TEST_F(Win32WindowSystemTest, TheMenuFollowsTheTableAndItsCommandsAreMessages) {
    const HMENU bar = GetMenu(handle);
    ASSERT_NE(bar, nullptr);
    // Rows that share a menu title go into one menu, so the seven rows make two: File and Run.
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    const HMENU run = GetSubMenu(bar, 1);
    ASSERT_NE(run, nullptr);
    wchar_t text[64] = {};
    GetMenuStringW(run, 102, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(text), L"&Go\tF2") << "the key name after a tab";
    // Row 102 is the one whose first flag is true, so it starts out grayed.
    EXPECT_TRUE(GetMenuState(run, 102, MF_BYCOMMAND) & MF_GRAYED);
    windows->enableMenuItem(window, 102, true);
    EXPECT_FALSE(GetMenuState(run, 102, MF_BYCOMMAND) & MF_GRAYED);

    // SendMessageW calls the window procedure directly, yet the command is expected from
    // peekMessage: the backend has to queue it.
    SendMessageW(handle, WM_COMMAND, MAKEWPARAM(103, 0), 0);
    const std::vector<Message> commands = messagesOfKind(MessageKind::command);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands.front().id, 103u);
}

TEST_F(Win32WindowSystemTest, ASubmenuHoldsItsRadioGroupWhichTheProcedureChecks) {
    const HMENU run = GetSubMenu(GetMenu(handle), 1);
    ASSERT_NE(run, nullptr);
    // Six rows belong to Run, and the three under Pick fold into one submenu item, which leaves
    // four.
    ASSERT_EQ(GetMenuItemCount(run), 4) << "Go, Stop, the submenu Pick, Last";
    EXPECT_EQ(GetMenuItemID(run, 3), 104u) << "items after a submenu stay in the menu";
    const HMENU pick = GetSubMenu(run, 2);
    ASSERT_NE(pick, nullptr);
    wchar_t text[64] = {};
    // A submenu has no command id of its own, so it is looked up by position.
    GetMenuStringW(run, 2, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"&Pick");
    ASSERT_EQ(GetMenuItemCount(pick), 3);
    // Gives the ids of the checked items in menu order, and on each call also checks that all
    // three items still have the radio style.
    const auto checked = [&] {
        std::vector<UINT> ids;
        for (int position = 0; position < 3; ++position) {
            MENUITEMINFOW info{};
            // GetMenuItemInfoW fails unless the structure's size is set first.
            info.cbSize = sizeof(info);
            info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
            GetMenuItemInfoW(pick, static_cast<UINT>(position), TRUE, &info);
            EXPECT_TRUE(info.fType & MFT_RADIOCHECK) << "item " << position;
            if (info.fState & MFS_CHECKED) {
                ids.push_back(info.wID);
            }
        }
        return ids;
    };
    EXPECT_EQ(checked(), std::vector<UINT>{201}) << "as the table says";
    windows->checkMenuRadioItem(window, 203);
    // The exact list shows that 201 lost its mark when 203 gained it.
    EXPECT_EQ(checked(), std::vector<UINT>{203});
    windows->checkMenuRadioItem(window, 104); // not a radio item: nothing changes
    EXPECT_FALSE(GetMenuState(run, 104, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(checked(), std::vector<UINT>{203});

    SendMessageW(handle, WM_COMMAND, MAKEWPARAM(202, 0), 0);
    const std::vector<Message> commands = messagesOfKind(MessageKind::command);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands.front().id, 202u);
}

TEST_F(Win32WindowSystemTest, TheTitleBarShowsTheTitleSet) {
    // The two bytes C3 84 are one UTF-8 letter and must become the single wide character U+00C4.
    // The escape \x84 ends at the r because that is no hex digit.
    windows->setWindowTitle(window, "Tinkerloom - \xC3\x84rger (XO-CHIP)");
    wchar_t text[64] = {};
    GetWindowTextW(handle, text, 64);
    EXPECT_EQ(std::wstring(text), L"Tinkerloom - \u00C4rger (XO-CHIP)");
}

// A drop handle as the shell makes one: DROPFILES followed by the wide paths, each ended by a
// zero, and a zero after the last.
HGLOBAL dropHandle(const std::vector<std::wstring>& paths) {
    // Starts at one for the closing zero. Paths of 3 and 5 characters give 1 + 4 + 6 = 11. A
    // surrogate pair counts as two, as size() counts UTF-16 units.
    std::size_t characters = 1;
    for (const std::wstring& path : paths) {
        characters += path.size() + 1;
    }
    // The zeroed memory supplies the closing zero after the last path and clears the DROPFILES
    // fields that are not set below.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                       sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    // A byte offset from the start of the structure to the first path, which is why names is
    // computed through a char pointer.
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(files) + sizeof(DROPFILES));
    for (const std::wstring& path : paths) {
        // The extra character copies the zero that ends each path.
        std::memcpy(names, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        names += path.size() + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

TEST_F(Win32WindowSystemTest, DroppedFilesArriveInOrderAsUtf8Paths) {
    DragAcceptFiles(handle, TRUE);
    const std::vector<std::wstring> dropped = {
        L"Z:\\tmp\\games\\ufo.ch8",
        L"C:\\Programme f\u00FCr CHIP-8\\\u96EA \u2603.sc8", // two and three bytes in UTF-8
        L"C:\\roms\\\U0001F3AE.mc8",                         // a surrogate pair: four
    };
    PostMessageW(handle, WM_DROPFILES, reinterpret_cast<WPARAM>(dropHandle(dropped)), 0);
    // The three files of one drop must come as one message with three paths.
    const std::vector<Message> drops = messagesOfKind(MessageKind::dropFiles);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(
        drops.front().paths,
        (std::vector<std::string>{"Z:\\tmp\\games\\ufo.ch8",
                                  "C:\\Programme f\xC3\xBCr CHIP-8\\\xE9\x9B\xAA \xE2\x98\x83.sc8",
                                  "C:\\roms\\\xF0\x9F\x8E\xAE.mc8"}));
}

// Where the dialog's client area stands relative to the owner's, and its size, in pixels.
struct DialogPlacement {
    POINT offset{};
    SIZE clientSize{};
};

// Comparing the client origins in screen coordinates leaves captions, borders and the menu bar out
// of the result. Origins of (130, 90) and (100, 50) give an offset of (30, 40).
DialogPlacement placementOf(HWND dialog, HWND owner) {
    POINT dialogOrigin{0, 0};
    POINT ownerOrigin{0, 0};
    ClientToScreen(dialog, &dialogOrigin);
    ClientToScreen(owner, &ownerOrigin);
    RECT client{};
    GetClientRect(dialog, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    return {{dialogOrigin.x - ownerOrigin.x, dialogOrigin.y - ownerOrigin.y},
            {client.right, client.bottom}};
}

// The template's rectangle in pixels, through the dialog's own font.
DialogPlacement expectedPlacement(HWND dialog, const DialogTemplate& dialogTemplate) {
    // Offset and size are mapped separately because each result is rounded. With base units of 6
    // by 13 pixels, testDialog's height of 70 gives 114, but mapping the edges 20 and 90 gives 33
    // and 146, a height of 113.
    RECT offset{dialogTemplate.placement.x, dialogTemplate.placement.y, 0, 0};
    RECT size{0, 0, dialogTemplate.placement.width, dialogTemplate.placement.height};
    MapDialogRect(dialog, &offset);
    MapDialogRect(dialog, &size);
    return {{offset.left, offset.top}, {size.right, size.bottom}};
}

TEST_F(Win32WindowSystemTest, ADialogsClientAreaStandsWhereItsTemplatePlacesIt) {
    for (const DialogTemplate* dialogTemplate : {&testDialog, &settingsDialogTemplate}) {
        WindowId dialog = noWindow;
        const HWND native = createShownDialog(*dialogTemplate, dialog);
        ASSERT_NE(dialog, noWindow);
        ASSERT_NE(native, nullptr) << dialogTemplate->title;
        EXPECT_TRUE(IsWindowVisible(native));
        EXPECT_EQ(GetWindow(native, GW_OWNER), handle) << "owned by the main window";
        const DialogPlacement actual = placementOf(native, handle);
        const DialogPlacement expected = expectedPlacement(native, *dialogTemplate);
        EXPECT_EQ(actual.offset.x, expected.offset.x) << dialogTemplate->title;
        EXPECT_EQ(actual.offset.y, expected.offset.y) << dialogTemplate->title;
        EXPECT_EQ(actual.clientSize.cx, expected.clientSize.cx) << dialogTemplate->title;
        EXPECT_EQ(actual.clientSize.cy, expected.clientSize.cy) << dialogTemplate->title;
        // Ended inside the loop, so that one dialog is open at a time.
        windows->endDialog(dialog, 0);
        EXPECT_FALSE(IsWindow(native)) << "a modeless dialog is destroyed when it ends";
    }
}

TEST_F(Win32WindowSystemTest, DialogControlsAnswerTheLayerAndTellTheProcedure) {
    WindowId dialog = noWindow;
    const HWND native = createShownDialog(testDialog, dialog);
    ASSERT_NE(native, nullptr);
    ASSERT_FALSE(dialogMessages.empty());
    EXPECT_EQ(dialogMessages.front().kind, MessageKind::initDialog);

    // The range is set first because the clamping below depends on it: 99 must become 61, and 0
    // must become 5.
    windows->setSliderRange(dialog, 11, 5, 61);
    windows->setSliderPosition(dialog, 11, 99);
    EXPECT_EQ(windows->sliderPosition(dialog, 11), 61) << "clamped to the top";
    windows->setSliderPosition(dialog, 11, 0);
    EXPECT_EQ(windows->sliderPosition(dialog, 11), 5) << "clamped to the bottom";

    windows->setCheckBox(dialog, 13, true);
    EXPECT_TRUE(windows->isCheckBoxChecked(dialog, 13));
    // The UTF-8 bytes written out: Microsoft's compiler does not make narrow literals UTF-8.
    windows->setControlText(dialog, 12, "1.0 KHz \xC2\xB7");
    wchar_t text[32] = {};
    GetDlgItemTextW(native, 12, text, 32);
    EXPECT_EQ(std::wstring(text), L"1.0 KHz \u00B7");

    // Removes initDialog and whatever the calls above caused, so that indexes 0 to 2 are the three
    // messages sent below.
    dialogMessages.clear();
    // The scroll message carries the slider's window handle and no control id, so the id 11
    // expected below has to be found from that handle.
    SendMessageW(native, WM_HSCROLL, SB_THUMBTRACK,
                 reinterpret_cast<LPARAM>(GetDlgItem(native, 11)));
    SendMessageW(native, WM_COMMAND, MAKEWPARAM(13, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(native, 13)));
    SendMessageW(native, WM_CLOSE, 0, 0);
    // No draining comes before this count, as the procedure must have run within each SendMessageW
    // call.
    ASSERT_EQ(dialogMessages.size(), 3u) << "sent at once, not queued";
    EXPECT_EQ(dialogMessages[0].kind, MessageKind::horizontalScroll);
    EXPECT_EQ(dialogMessages[0].id, 11u);
    EXPECT_EQ(dialogMessages[1].kind, MessageKind::command);
    EXPECT_EQ(dialogMessages[1].id, 13u);
    EXPECT_EQ(dialogMessages[2].kind, MessageKind::close);
    EXPECT_TRUE(IsWindow(native)) << "the procedure decides what a close means";
    // The recorded close left the dialog open, so the test has to end it itself.
    windows->endDialog(dialog, 0);
}

} // namespace
} // namespace tinkerloom::platform
