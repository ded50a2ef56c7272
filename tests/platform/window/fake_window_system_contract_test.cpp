// The window system contract on the fake that the tests of the layers above rely on: what it
// keeps of each window is what a user would see, and its own helpers act as the user.
#include "testing/fake_window_system.hpp"
#include "window_system_contract.hpp"

namespace tinkerloom::platform::contract {

// Answers the contract's questions from the tables the fake keeps, and plays the user by posting
// messages or calling the fake's user helpers. Each adaptor owns its fake, so two adaptors share
// no windows.
class FakeAdaptor {
public:
    // A text here, where the Qt adaptor has a null pointer, is the reason the cases that need this
    // ability are skipped.
    static constexpr const char* withoutKeys =
        "the fake has no keyboard: a test posts the layer's key codes itself";
    static constexpr const char* withoutMenuLayout =
        "the fake keeps the menu's table and the items' states, not a menu bar built from it";
    static constexpr bool laterMessagesWaitBehindQuit = true;

    WindowSystem& windows() { return fake; }
    // Nothing to hide, as the windows go away with the adaptor's own fake.
    void retire(WindowId) {}

    bool isMainWindowShown(WindowId window) {
        const auto found = fake.mainWindows.find(window);
        return found != fake.mainWindows.end() && found->second.shown;
    }

    void closeMainWindow(WindowId window) { post(window, MessageKind::close); }

    // Never called: their cases skip, for the reasons above.
    void pressKey(WindowId, UserKey, KeyAction) {}
    // These bodies are still needed to compile, because the typed cases are instantiated for this
    // adaptor even when they skip at run time.
    void pressKeyWithAlt(WindowId, UserKey) {}
    MenuLayout menuLayout(WindowId) { return {}; }
    void focusControl(WindowId, std::uint32_t) {}
    std::uint32_t focusedControl(WindowId) { return 0; }
    void pressKeyWhereTheFocusIs(UserKey, KeyAction) {}

    // Whether the item exists and whether it is a radio item follow from the command id having an
    // entry in the two tables; the states themselves come from the fake's queries. An unknown
    // window gives the default answer.
    ShownMenuItem menuItem(WindowId window, const MenuItemTemplate& row) {
        ShownMenuItem shown;
        const auto found = fake.mainWindows.find(window);
        if (found == fake.mainWindows.end()) {
            return shown;
        }
        const FakeMainWindow& main = found->second;
        shown.found = main.menuItemEnabled.contains(row.commandId);
        shown.enabled = fake.isMenuItemEnabled(window, row.commandId);
        shown.radio = main.menuItemChecked.contains(row.commandId);
        shown.checked = fake.isMenuItemChecked(window, row.commandId);
        return shown;
    }

    // Only the command id of the row counts: the menu titles are not looked up, and a disabled
    // item is not held back here.
    void chooseMenuCommand(WindowId window, const MenuItemTemplate& row) {
        Message command;
        command.window = window;
        command.kind = MessageKind::command;
        command.id = row.commandId;
        fake.post(std::move(command));
    }

    std::string titleBar(WindowId window) { return fake.windowTitle(window); }

    // Returns the same paths it posts, for the caller to compare with what arrives. The escapes
    // spell UTF-8 characters of two, three and four bytes. A hex escape swallows every hex digit
    // after it, so a letter from a to f directly behind one would need a split literal.
    std::vector<std::string> dropSampleFiles(WindowId window) {
        const std::vector<std::string> paths = {
            "/tmp/games/ufo.ch8",
            "/tmp/Programme f\xC3\xBCr CHIP-8/\xE9\x9B\xAA \xE2\x98\x83.sc8",
            "/tmp/roms/\xF0\x9F\x8E\xAE.mc8",
        };
        Message drop;
        drop.window = window;
        drop.kind = MessageKind::dropFiles;
        drop.paths = paths;
        fake.post(std::move(drop));
        return paths;
    }

    ShownDialog dialogState(WindowId dialog, WindowId owner) {
        ShownDialog state;
        if (const auto found = fake.dialogs.find(dialog); found != fake.dialogs.end()) {
            state.shown = found->second.shown;
            state.ownedByTheMainWindow = found->second.owner == owner;
            state.modeless = true; // the fake has no modal loop: createDialog returns at once
        }
        return state;
    }

    // A missing dialog and a control without text both give an empty string, so a caller can't
    // tell them from a text that is empty.
    std::string controlText(WindowId dialog, std::uint32_t controlId) {
        const auto found = fake.dialogs.find(dialog);
        if (found == fake.dialogs.end() || !found->second.texts.contains(controlId)) {
            return {};
        }
        return found->second.texts.at(controlId);
    }

    // Takes the end position from the slider's own stored maximum. The dialog and the slider must
    // exist, since at() throws for a missing entry.
    void moveSliderToItsEnd(WindowId dialog, std::uint32_t controlId) {
        fake.userMovesSlider(dialog, controlId,
                             fake.dialogs.at(dialog).sliders.at(controlId).maximum);
    }

    void clickCheckBox(WindowId dialog, std::uint32_t controlId) {
        fake.userClicksCheckBox(dialog, controlId);
    }

    void closeDialog(WindowId dialog) { fake.userClosesDialog(dialog); }

private:
    // For messages that need no more than a window and a kind; the other fields keep their
    // defaults.
    void post(WindowId window, MessageKind kind) {
        Message message;
        message.window = window;
        message.kind = kind;
        fake.post(std::move(message));
    }

    FakeWindowSystem fake;
};

// The prefix keeps these cases apart by name from the same contract run on other window systems.
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, WindowSystemContract, FakeAdaptor);

} // namespace tinkerloom::platform::contract
