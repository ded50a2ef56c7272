// What only the Win32 backend is held to, in this process under Wine: a dialog built from a
// template stands where the template places it, its client area at the template's offset from
// the owner's client area, in dialog units of its own font, and ending it destroys it. What
// every window system does is in the contract beside it (window_system_contract.hpp).
#include "app/settings_dialog.hpp"
#include "platform/system/win32/utf16.hpp"
#include "platform/window/win32/win32_window_system.hpp"

#include <windows.h>
#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace tinkerloom::platform {
namespace {

// The owner has a menu bar, as the program's main window has: the client area starts below it.
constexpr std::array<MenuItemTemplate, 1> testMenu{{{"&File", "&Open...\tF1", 101, false, false}}};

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
        ASSERT_TRUE(start.windows) << start.failure;
        windows = std::move(start.windows);
        window = windows->createMainWindow({"Test main window", 640, 480, testMenu},
                                           [](const Message&) { return std::intptr_t{0}; });
        ASSERT_NE(window, noWindow);
        windows->showWindow(window);
        handle = static_cast<HWND>(windows->clientSurface(window).native);
        ASSERT_NE(handle, nullptr);
    }

    // A dialog of the template, shown by its procedure as the program's is; its window.
    HWND createShownDialog(const DialogTemplate& dialogTemplate, WindowId& dialog) {
        dialog = windows->createDialog(dialogTemplate, window, [this](const Message& message) {
            if (message.kind == MessageKind::initDialog) {
                windows->showWindow(message.window);
            }
            return std::intptr_t{0};
        });
        return FindWindowW(L"#32770", utf16FromUtf8(dialogTemplate.title).c_str());
    }

    std::unique_ptr<WindowSystem> windows;
    WindowId window = noWindow;
    HWND handle = nullptr;
};

// Where the dialog's client area stands relative to the owner's, and its size, in pixels.
struct DialogPlacement {
    POINT offset{};
    SIZE clientSize{};
};

DialogPlacement placementOf(HWND dialog, HWND owner) {
    POINT dialogOrigin{0, 0};
    POINT ownerOrigin{0, 0};
    ClientToScreen(dialog, &dialogOrigin);
    ClientToScreen(owner, &ownerOrigin);
    RECT client{};
    GetClientRect(dialog, &client);
    return {{dialogOrigin.x - ownerOrigin.x, dialogOrigin.y - ownerOrigin.y},
            {client.right, client.bottom}};
}

// The template's rectangle in pixels, through the dialog's own font.
DialogPlacement expectedPlacement(HWND dialog, const DialogTemplate& dialogTemplate) {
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
        windows->endDialog(dialog, 0);
        EXPECT_FALSE(IsWindow(native)) << "a modeless dialog is destroyed when it ends";
    }
}

} // namespace
} // namespace tinkerloom::platform
