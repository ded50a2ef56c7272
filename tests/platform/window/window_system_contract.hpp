// What every window system promises the program, whichever it is: Qt's windows on X, Win32's
// windows, and the fake that the tests of the layers above rely on. Each implementation's
// test program instantiates these cases with an adaptor, which starts its window system and
// acts as the user on it:
//
//   WindowSystem& windows();                 the window system of the current case
//   void retire(WindowId mainWindow);        puts away a main window the case made
//   bool isMainWindowShown(WindowId);
//   void closeMainWindow(WindowId);          the user asks to close it
//   void pressKey(WindowId, UserKey, KeyAction);
//   void pressKeyWithAlt(WindowId, UserKey);  pressed and let go while Alt is held
//   MenuLayout menuLayout(WindowId);         the menu bar as the user sees it
//   ShownMenuItem menuItem(WindowId, const MenuItemTemplate& row);
//   void chooseMenuCommand(WindowId, const MenuItemTemplate& row);
//   std::string titleBar(WindowId);
//   std::vector<std::string> dropSampleFiles(WindowId);   drops files whose names hold
//       characters of two, three and four bytes in UTF-8; their paths as UTF-8, in order
//   ShownDialog dialogState(WindowId dialog, WindowId owner);   of the contract's dialog
//   std::string controlText(WindowId dialog, std::uint32_t controlId);
//   void moveSliderToItsEnd(WindowId dialog, std::uint32_t sliderId);
//   void clickCheckBox(WindowId dialog, std::uint32_t checkBoxId);
//   void closeDialog(WindowId dialog);       the user clicks its close box
//   void focusControl(WindowId dialog, std::uint32_t controlId);   gives it the keyboard focus
//   std::uint32_t focusedControl(WindowId dialog);   the id of the dialog's control that has the
//       keyboard focus, 0 when none has
//   void pressKeyWhereTheFocusIs(UserKey, KeyAction);   a key, as the desktop delivers it to
//       the window that has the keyboard focus
//
// and, as static members: `withoutKeys` and `withoutMenuLayout`, nullptr or the reason the
// implementation cannot do that (its cases are then skipped with the reason), and
// `laterMessagesWaitBehindQuit`, whether messages arriving after a quit was posted come after
// it too.
#pragma once

#include "platform/window/window_system.hpp"
#include "tests/support/temporary_folder.hpp"
#include "window_contract_terms.hpp"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace tinkerloom::platform::contract {

template <typename Adaptor>
class WindowSystemContract : public ::testing::Test {
protected:
    static constexpr std::intptr_t mainProcedureResult = 7;
    static constexpr std::intptr_t dialogProcedureResult = 1;

    void SetUp() override {
        window = createMainWindow();
        ASSERT_NE(window, noWindow);
        windows().showWindow(window);
    }

    void TearDown() override {
        for (const WindowId made : mainWindows) {
            adaptor.retire(made);
        }
    }

    WindowSystem& windows() { return adaptor.windows(); }

    WindowId createMainWindow() {
        const WindowId made = windows().createMainWindow(
            {"Contract main window", 640, 480, contractMenu}, [this](const Message& message) {
                mainProcedureCalls.push_back(message);
                return mainProcedureResult;
            });
        if (made != noWindow) {
            mainWindows.push_back(made);
        }
        return made;
    }

    // Takes messages, leaving out sizes and paints, which the desktop sends whenever it likes,
    // until `done` holds for those taken; a failure names what it waited for and what came.
    template <typename Done>
    std::vector<Message> takeMessagesUntil(const std::string& waitedFor, Done done) {
        std::vector<Message> taken;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        Message message;
        while (!done(taken)) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "waited " << patience.count() << " s for " << waitedFor
                              << "; took " << describe(taken);
                break;
            }
            if (!windows().peekMessage(message)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (message.kind != MessageKind::size && message.kind != MessageKind::paint) {
                taken.push_back(message);
            }
        }
        return taken;
    }

    // The messages a user action made: the user then chooses the marker item "&Last", and
    // what came before its command belongs to the action, whatever the desktop's pace.
    std::vector<Message> takeMessagesOfTheAction(const std::string& action) {
        adaptor.chooseMenuCommand(window, lastItem);
        std::vector<Message> taken =
            takeMessagesUntil("the messages of " + action + " and the marker command " +
                                  std::to_string(lastItem.commandId),
                              [](const std::vector<Message>& messages) {
                                  return !messages.empty() &&
                                         messages.back().kind == MessageKind::command &&
                                         messages.back().id == lastItem.commandId;
                              });
        if (!taken.empty()) {
            taken.pop_back();
        }
        return taken;
    }

    // The contract's dialog, owned by the main window. Its procedure records every message,
    // sets the slider's range to 5..61 and its position to 20 on initDialog, and shows it.
    WindowId openDialog() {
        return windows().createDialog(contractDialog, window, [this](const Message& message) {
            dialogMessages.push_back(message);
            if (message.kind == MessageKind::initDialog) {
                shownAtInitDialog = adaptor.dialogState(message.window, window).shown;
                windows().setSliderRange(message.window, sliderId, 5, 61);
                windows().setSliderPosition(message.window, sliderId, 20);
                windows().showWindow(message.window);
            }
            return dialogProcedureResult;
        });
    }

    Adaptor adaptor;
    WindowId window = noWindow;
    std::vector<WindowId> mainWindows;
    std::vector<Message> mainProcedureCalls;
    std::vector<Message> dialogMessages;
    bool shownAtInitDialog = false;
};

TYPED_TEST_SUITE_P(WindowSystemContract);

TYPED_TEST_P(WindowSystemContract, AMainWindowIsHiddenUntilShown) {
    const WindowId second = this->createMainWindow();
    ASSERT_NE(second, noWindow);
    EXPECT_NE(second, this->window) << "every window has an identifier of its own";
    EXPECT_FALSE(this->adaptor.isMainWindowShown(second));
    this->windows().showWindow(second);
    EXPECT_TRUE(this->adaptor.isMainWindowShown(second));
    EXPECT_TRUE(this->adaptor.isMainWindowShown(this->window));
}

TYPED_TEST_P(WindowSystemContract, OnlyAMainWindowHasAClientSurface) {
    EXPECT_NE(this->windows().clientSurface(this->window).native, nullptr);
    EXPECT_EQ(this->windows().clientSurface(noWindow).native, nullptr);
    const WindowId dialog = this->openDialog();
    ASSERT_NE(dialog, noWindow);
    EXPECT_EQ(this->windows().clientSurface(dialog).native, nullptr) << "a dialog has none";
    this->windows().endDialog(dialog, 0);
}

TYPED_TEST_P(WindowSystemContract, TheIconIsTakenFromAnImageFileAndFromNothingElse) {
    const support::TemporaryFolder folder;
    EXPECT_FALSE(this->windows().setApplicationIcon((folder / "missing.ico").string()));
    EXPECT_FALSE(this->windows().setApplicationIcon(folder.write("notes.ico", "no image here\n")))
        << "a file that is no image";
    EXPECT_FALSE(this->windows().setApplicationIcon(folder.path().string())) << "a folder";
    EXPECT_TRUE(this->windows().setApplicationIcon(folder.write("icon.ico", iconFileBytes())));
}

TYPED_TEST_P(WindowSystemContract, ClosingTheMainWindowIsAMessageAndTheWindowStays) {
    this->adaptor.closeMainWindow(this->window);
    const std::vector<Message> taken = this->takeMessagesOfTheAction("closing the main window");
    ASSERT_EQ(kindsOf(taken), std::vector<MessageKind>{MessageKind::close}) << describe(taken);
    EXPECT_EQ(taken[0].window, this->window);
    EXPECT_TRUE(this->adaptor.isMainWindowShown(this->window)) << "the program decides";
}

TYPED_TEST_P(WindowSystemContract, KeysBecomeMessagesOfTheMainWindowWithTheLayersKeyCodes) {
    if (const char* missing = TypeParam::withoutKeys) {
        GTEST_SKIP() << missing;
    }
    for (const KeyCase& key : keyCases) {
        SCOPED_TRACE(key.name);
        this->adaptor.pressKey(this->window, key.key, KeyAction::press);
        this->adaptor.pressKey(this->window, key.key, KeyAction::release);
        const std::vector<Message> taken = this->takeMessagesOfTheAction(key.name);
        ASSERT_EQ(kindsOf(taken),
                  (std::vector<MessageKind>{MessageKind::keyDown, MessageKind::keyUp}))
            << describe(taken);
        for (const Message& message : taken) {
            EXPECT_EQ(message.key, key.code) << kindName(message.kind);
            EXPECT_EQ(message.window, this->window) << kindName(message.kind);
        }
    }
}

TYPED_TEST_P(WindowSystemContract, AutoRepeatIsARunOfKeyDownsAndTheKeyUpComesOnRelease) {
    if (const char* missing = TypeParam::withoutKeys) {
        GTEST_SKIP() << missing;
    }
    this->adaptor.pressKey(this->window, UserKey::f2, KeyAction::press);
    for (int repeat = 0; repeat < 3; ++repeat) {
        this->adaptor.pressKey(this->window, UserKey::f2, KeyAction::repeat);
    }
    this->adaptor.pressKey(this->window, UserKey::f2, KeyAction::release);
    const std::vector<Message> taken = this->takeMessagesOfTheAction("F2 held down and let go");
    EXPECT_EQ(kindsOf(taken), (std::vector<MessageKind>{MessageKind::keyDown, MessageKind::keyDown,
                                                        MessageKind::keyDown, MessageKind::keyDown,
                                                        MessageKind::keyUp}))
        << describe(taken);
    for (const Message& message : taken) {
        EXPECT_EQ(message.key, keyF2);
    }
}

// Alt with a key belongs to the system (menu mnemonics and the like), never to the program.
TYPED_TEST_P(WindowSystemContract, KeysHeldWithAltStayWithTheSystem) {
    if (const char* missing = TypeParam::withoutKeys) {
        GTEST_SKIP() << missing;
    }
    this->adaptor.pressKeyWithAlt(this->window, UserKey::letterQ);
    const std::vector<Message> taken = this->takeMessagesOfTheAction("Alt+Q");
    EXPECT_TRUE(taken.empty()) << describe(taken);
}

TYPED_TEST_P(WindowSystemContract, TheMenuBarFollowsItsTable) {
    if (const char* missing = TypeParam::withoutMenuLayout) {
        GTEST_SKIP() << missing;
    }
    // The key name after a tab is shown with the item; items after a submenu stay in the menu.
    EXPECT_EQ(this->adaptor.menuLayout(this->window),
              (MenuLayout{"&File", "  &Open...\tF1", "&Run", "  &Go\tF2", "  &Stop", "  &Pick",
                          "    One", "    Two", "    Three", "  &Last"}));
}

TYPED_TEST_P(WindowSystemContract, MenuItemsStartAsTheTableSaysAndCanBeEnabledAndGrayed) {
    for (const MenuItemTemplate& row : contractMenu) {
        const ShownMenuItem item = this->adaptor.menuItem(this->window, row);
        ASSERT_TRUE(item.found) << row.text;
        EXPECT_EQ(item.enabled, !row.grayed) << row.text;
        EXPECT_EQ(item.radio, row.radio) << row.text;
        EXPECT_EQ(item.checked, row.checked) << row.text;
    }
    this->windows().enableMenuItem(this->window, goItem.commandId, true);
    EXPECT_TRUE(this->adaptor.menuItem(this->window, goItem).enabled);
    this->windows().enableMenuItem(this->window, stopItem.commandId, false);
    EXPECT_FALSE(this->adaptor.menuItem(this->window, stopItem).enabled);
    this->windows().enableMenuItem(this->window, twoItem.commandId, false);
    EXPECT_FALSE(this->adaptor.menuItem(this->window, twoItem).enabled) << "in the submenu";
    EXPECT_TRUE(this->adaptor.menuItem(this->window, openItem).enabled) << "the others stay";
    EXPECT_TRUE(this->adaptor.menuItem(this->window, oneItem).enabled) << "the others stay";
}

TYPED_TEST_P(WindowSystemContract, CheckMenuRadioItemChecksOneItemOfItsGroup) {
    const auto checked = [this] {
        std::vector<std::uint32_t> ids;
        for (const MenuItemTemplate* row : {&oneItem, &twoItem, &threeItem, &lastItem}) {
            if (this->adaptor.menuItem(this->window, *row).checked) {
                ids.push_back(row->commandId);
            }
        }
        return ids;
    };
    EXPECT_EQ(checked(), std::vector<std::uint32_t>{oneItem.commandId}) << "as the table says";
    this->windows().checkMenuRadioItem(this->window, threeItem.commandId);
    EXPECT_EQ(checked(), std::vector<std::uint32_t>{threeItem.commandId});
    this->windows().checkMenuRadioItem(this->window, lastItem.commandId); // not a radio item
    EXPECT_EQ(checked(), std::vector<std::uint32_t>{threeItem.commandId}) << "nothing changes";
}

TYPED_TEST_P(WindowSystemContract, AChosenMenuCommandArrivesAsAMessage) {
    for (const MenuItemTemplate* row : {&stopItem, &twoItem}) {
        SCOPED_TRACE(row->text);
        this->adaptor.chooseMenuCommand(this->window, *row);
        const std::vector<Message> taken = this->takeMessagesOfTheAction(row->text);
        ASSERT_EQ(kindsOf(taken), std::vector<MessageKind>{MessageKind::command})
            << describe(taken);
        EXPECT_EQ(taken[0].id, row->commandId);
        EXPECT_EQ(taken[0].window, this->window);
    }
}

TYPED_TEST_P(WindowSystemContract, TheTitleBarShowsTheTitleSet) {
    EXPECT_EQ(this->adaptor.titleBar(this->window), "Contract main window");
    const char* const title = "Tinkerloom - \xC3\x84rger \xE2\x98\x83 (XO-CHIP)";
    this->windows().setWindowTitle(this->window, title);
    EXPECT_EQ(this->adaptor.titleBar(this->window), title);
}

TYPED_TEST_P(WindowSystemContract, DroppedFilesArriveInOrderAsUtf8Paths) {
    this->windows().acceptDroppedFiles(this->window, true);
    const std::vector<std::string> dropped = this->adaptor.dropSampleFiles(this->window);
    ASSERT_GE(dropped.size(), 2u);
    const std::vector<Message> taken = this->takeMessagesOfTheAction("a drop of files");
    ASSERT_EQ(kindsOf(taken), std::vector<MessageKind>{MessageKind::dropFiles}) << describe(taken);
    EXPECT_EQ(taken[0].window, this->window);
    EXPECT_EQ(taken[0].paths, dropped);
}

TYPED_TEST_P(WindowSystemContract, QuitIsQueuedAfterTheMessagesBeforeIt) {
    this->adaptor.chooseMenuCommand(this->window, openItem);
    this->adaptor.chooseMenuCommand(this->window, stopItem);
    this->windows().postQuitMessage(3);
    this->adaptor.chooseMenuCommand(this->window, lastItem);
    const std::vector<Message> taken = this->takeMessagesUntil(
        "commands 101, 103, quit and command 104",
        [](const std::vector<Message>& messages) { return messages.size() >= 4; });
    ASSERT_EQ(taken.size(), 4u) << describe(taken);
    EXPECT_EQ(taken[0].id, openItem.commandId) << describe(taken);
    EXPECT_EQ(taken[1].id, stopItem.commandId) << describe(taken);
    const auto quit = std::find_if(taken.begin(), taken.end(), [](const Message& message) {
        return message.kind == MessageKind::quit;
    });
    ASSERT_NE(quit, taken.end()) << describe(taken);
    EXPECT_EQ(quit->exitCode, 3);
    EXPECT_EQ(quit->window, noWindow);
    if (TypeParam::laterMessagesWaitBehindQuit) {
        EXPECT_EQ(kindsOf(taken),
                  (std::vector<MessageKind>{MessageKind::command, MessageKind::command,
                                            MessageKind::quit, MessageKind::command}))
            << describe(taken);
    }
}

// The run loop waits here between its steps: a wait comes back when its timeout has passed,
// and at once when a message waits already, whether the system's queue holds it (a command)
// or the layer's own (a quit). A wait that stays longer than `patience` has missed it.
TYPED_TEST_P(WindowSystemContract, AWaitEndsAtItsTimeoutOrWhenAMessageWaits) {
    using namespace std::chrono;
    const auto waitedFor = [this](nanoseconds timeout) {
        const auto start = steady_clock::now();
        this->windows().waitForMessage(timeout);
        return duration_cast<milliseconds>(steady_clock::now() - start);
    };
    const nanoseconds longerThanPatience = 2 * patience;
    EXPECT_LT(waitedFor(milliseconds(50)), patience) << "a wait of 50 ms with nothing to take";
    EXPECT_LT(waitedFor(microseconds(300)), patience) << "a wait of 300 us with nothing to take";

    this->adaptor.chooseMenuCommand(this->window, stopItem);
    const auto forCommand = waitedFor(longerThanPatience);
    EXPECT_LT(forCommand, patience) << "with a chosen command waiting";
    const std::vector<Message> taken = this->takeMessagesUntil(
        "command 103", [](const std::vector<Message>& messages) { return !messages.empty(); });
    ASSERT_EQ(kindsOf(taken), std::vector<MessageKind>{MessageKind::command}) << describe(taken);

    this->windows().postQuitMessage(0);
    EXPECT_LT(waitedFor(longerThanPatience), patience) << "with a quit waiting";
    const std::vector<Message> quit = this->takeMessagesUntil(
        "quit", [](const std::vector<Message>& messages) { return !messages.empty(); });
    ASSERT_EQ(kindsOf(quit), std::vector<MessageKind>{MessageKind::quit}) << describe(quit);
}

TYPED_TEST_P(WindowSystemContract, MessagesGoToTheProcedureOfTheirWindow) {
    this->adaptor.chooseMenuCommand(this->window, stopItem);
    const std::vector<Message> taken = this->takeMessagesUntil(
        "command 103", [](const std::vector<Message>& messages) { return !messages.empty(); });
    ASSERT_EQ(taken.size(), 1u) << describe(taken);
    EXPECT_TRUE(this->mainProcedureCalls.empty()) << "taking a message does not dispatch it";
    EXPECT_EQ(this->windows().dispatchMessage(taken[0]), this->mainProcedureResult);
    ASSERT_EQ(this->mainProcedureCalls.size(), 1u);
    EXPECT_EQ(this->mainProcedureCalls[0].id, stopItem.commandId);

    Message paint;
    paint.window = this->window;
    paint.kind = MessageKind::paint;
    EXPECT_EQ(this->windows().sendMessage(paint), this->mainProcedureResult);
    ASSERT_EQ(this->mainProcedureCalls.size(), 2u) << "sent at once";
    EXPECT_EQ(this->mainProcedureCalls[1].kind, MessageKind::paint);

    Message quit;
    quit.kind = MessageKind::quit;
    EXPECT_EQ(this->windows().dispatchMessage(quit), 0) << "quit has no window";
    EXPECT_EQ(this->mainProcedureCalls.size(), 2u);
}

TYPED_TEST_P(WindowSystemContract, ADialogIsBuiltHiddenAndItsProcedureHearsInitDialogFirst) {
    const WindowId dialog = this->openDialog();
    ASSERT_NE(dialog, noWindow);
    ASSERT_EQ(this->dialogMessages.size(), 1u)
        << "initDialog before createDialog returns, and setting the slider notifies nobody";
    EXPECT_EQ(this->dialogMessages[0].kind, MessageKind::initDialog);
    EXPECT_EQ(this->dialogMessages[0].window, dialog);
    EXPECT_FALSE(this->shownAtInitDialog) << "built hidden";
    const ShownDialog state = this->adaptor.dialogState(dialog, this->window);
    EXPECT_TRUE(state.shown) << "shown by its procedure";
    EXPECT_TRUE(state.ownedByTheMainWindow);
    EXPECT_TRUE(state.modeless);
    EXPECT_EQ(this->windows().sliderPosition(dialog, sliderId), 20);
    EXPECT_EQ(this->adaptor.controlText(dialog, labelId), "9999") << "the template's text";
    EXPECT_FALSE(this->windows().isCheckBoxChecked(dialog, checkBoxId));
    this->windows().endDialog(dialog, 0);
}

TYPED_TEST_P(WindowSystemContract, SliderPositionsOutsideTheRangeAreClampedToTheNearerEnd) {
    const WindowId dialog = this->openDialog();
    ASSERT_NE(dialog, noWindow);
    const struct {
        int set;
        int expected;
    } cases[] = {{0, 5}, {61, 61}, {1000, 61}, {-3, 5}, {5, 5}, {33, 33}};
    for (const auto& entry : cases) {
        this->windows().setSliderPosition(dialog, sliderId, entry.set);
        EXPECT_EQ(this->windows().sliderPosition(dialog, sliderId), entry.expected)
            << "set to " << entry.set << " in 5..61";
    }
    this->windows().setSliderPosition(dialog, sliderId, 50);
    this->windows().setSliderRange(dialog, sliderId, 0, 40);
    EXPECT_EQ(this->windows().sliderPosition(dialog, sliderId), 40) << "a new range clamps too";
    EXPECT_EQ(this->dialogMessages.size(), 1u) << "nobody was notified";
    this->windows().endDialog(dialog, 0);
}

TYPED_TEST_P(WindowSystemContract, CheckBoxesAndLabelsAnswerTheLayer) {
    const WindowId dialog = this->openDialog();
    ASSERT_NE(dialog, noWindow);
    this->windows().setCheckBox(dialog, checkBoxId, true);
    EXPECT_TRUE(this->windows().isCheckBoxChecked(dialog, checkBoxId));
    this->windows().setCheckBox(dialog, checkBoxId, false);
    EXPECT_FALSE(this->windows().isCheckBoxChecked(dialog, checkBoxId));
    const char* const text = "1.0 KHz \xC2\xB7 576 \xE2\x80\x93 \xF0\x9F\x8E\xAE";
    this->windows().setControlText(dialog, labelId, text);
    EXPECT_EQ(this->adaptor.controlText(dialog, labelId), text);
    this->windows().endDialog(dialog, 0);
}

TYPED_TEST_P(WindowSystemContract, TheUsersControlsTellTheProcedureAtOnce) {
    const WindowId dialog = this->openDialog();
    ASSERT_NE(dialog, noWindow);
    this->dialogMessages.clear();
    this->adaptor.moveSliderToItsEnd(dialog, sliderId);
    ASSERT_FALSE(this->dialogMessages.empty()) << "sent, not queued";
    for (const Message& message : this->dialogMessages) {
        EXPECT_EQ(message.kind, MessageKind::horizontalScroll) << describe(this->dialogMessages);
        EXPECT_EQ(message.id, sliderId);
        EXPECT_EQ(message.window, dialog);
    }
    EXPECT_EQ(this->windows().sliderPosition(dialog, sliderId), 61);

    this->dialogMessages.clear();
    this->adaptor.clickCheckBox(dialog, checkBoxId);
    ASSERT_EQ(kindsOf(this->dialogMessages), std::vector<MessageKind>{MessageKind::command})
        << describe(this->dialogMessages);
    EXPECT_EQ(this->dialogMessages[0].id, checkBoxId);
    EXPECT_TRUE(this->windows().isCheckBoxChecked(dialog, checkBoxId));
    this->adaptor.clickCheckBox(dialog, checkBoxId);
    EXPECT_FALSE(this->windows().isCheckBoxChecked(dialog, checkBoxId));
    this->windows().endDialog(dialog, 0);
}

TYPED_TEST_P(WindowSystemContract, ItsCloseBoxAsksTheProcedureAndOnlyEndDialogClosesIt) {
    const WindowId dialog = this->openDialog();
    ASSERT_NE(dialog, noWindow);
    this->dialogMessages.clear();
    this->adaptor.closeDialog(dialog);
    ASSERT_EQ(kindsOf(this->dialogMessages), std::vector<MessageKind>{MessageKind::close})
        << describe(this->dialogMessages);
    EXPECT_TRUE(this->adaptor.dialogState(dialog, this->window).shown) << "the procedure decides";
    Message close;
    close.window = dialog;
    close.kind = MessageKind::close;
    EXPECT_EQ(this->windows().sendMessage(close), this->dialogProcedureResult);
    EXPECT_EQ(this->dialogMessages.size(), 2u) << "sent at once";

    this->windows().endDialog(dialog, 0);
    EXPECT_FALSE(this->adaptor.dialogState(dialog, this->window).shown);
    // An ended dialog names nothing.
    this->dialogMessages.clear();
    EXPECT_EQ(this->windows().sendMessage(close), 0);
    EXPECT_TRUE(this->dialogMessages.empty());
    this->windows().setSliderPosition(dialog, sliderId, 30);
    EXPECT_EQ(this->windows().sliderPosition(dialog, sliderId), 0);
    this->windows().endDialog(dialog, 0);
    this->windows().endDialog(noWindow, 0);

    const WindowId next = this->openDialog();
    EXPECT_NE(next, noWindow);
    EXPECT_NE(next, dialog) << "identifiers are never reused";
    this->windows().endDialog(next, 0);
}

// A dialog leaves the keyboard to its controls: Tab moves the focus to no other control, and Esc
// neither closes the dialog nor reaches its procedure as a cancel command, while the keys a
// control answers itself still reach it through the same loop (the arrows on a slider, Space on
// a check box).
TYPED_TEST_P(WindowSystemContract, TabAndEscInADialogChangeNothing) {
    if (const char* missing = TypeParam::withoutKeys) {
        GTEST_SKIP() << missing;
    }
    const WindowId dialog = this->openDialog();
    ASSERT_NE(dialog, noWindow);
    this->adaptor.focusControl(dialog, sliderId);
    this->takeMessagesUntil("the slider to take the keyboard focus",
                            [this, dialog](const std::vector<Message>&) {
                                return this->adaptor.focusedControl(dialog) == sliderId;
                            });
    ASSERT_EQ(this->adaptor.focusedControl(dialog), sliderId) << "the control with the focus";
    // The keys of a user, and with them what the desktop makes of them; a desktop may turn a key
    // into a character that it queues behind the marker, which a second marker lets through.
    const auto press = [this](UserKey key, const std::string& name) {
        this->adaptor.pressKeyWhereTheFocusIs(key, KeyAction::press);
        this->adaptor.pressKeyWhereTheFocusIs(key, KeyAction::release);
        std::vector<Message> taken = this->takeMessagesOfTheAction(name + " in the dialog");
        const std::vector<Message> later =
            this->takeMessagesOfTheAction("what " + name + " in the dialog left behind");
        taken.insert(taken.end(), later.begin(), later.end());
        return taken;
    };

    this->dialogMessages.clear();
    std::vector<Message> taken = press(UserKey::tab, "Tab");
    const std::vector<Message> ofEscape = press(UserKey::escape, "Esc");
    taken.insert(taken.end(), ofEscape.begin(), ofEscape.end());
    EXPECT_TRUE(this->dialogMessages.empty())
        << "the dialog's procedure heard of the keys: " << describe(this->dialogMessages);
    EXPECT_TRUE(taken.empty()) << "the main window heard of the keys: " << describe(taken);
    ASSERT_TRUE(this->adaptor.dialogState(dialog, this->window).shown) << "Esc closed the dialog";
    ASSERT_EQ(this->adaptor.focusedControl(dialog), sliderId)
        << "Tab moved the keyboard focus from the slider to control "
        << this->adaptor.focusedControl(dialog);

    this->dialogMessages.clear();
    taken = press(UserKey::right, "the right arrow");
    EXPECT_EQ(this->windows().sliderPosition(dialog, sliderId), 21) << "one step up from 20";
    ASSERT_FALSE(this->dialogMessages.empty()) << "the slider tells the procedure";
    for (const Message& message : this->dialogMessages) {
        EXPECT_EQ(message.kind, MessageKind::horizontalScroll) << describe(this->dialogMessages);
        EXPECT_EQ(message.id, sliderId);
    }
    EXPECT_TRUE(taken.empty()) << "the main window heard of the key: " << describe(taken);

    this->adaptor.focusControl(dialog, checkBoxId);
    this->takeMessagesUntil("the check box to take the keyboard focus",
                            [this, dialog](const std::vector<Message>&) {
                                return this->adaptor.focusedControl(dialog) == checkBoxId;
                            });
    ASSERT_EQ(this->adaptor.focusedControl(dialog), checkBoxId) << "the control with the focus";
    this->dialogMessages.clear();
    taken = press(UserKey::space, "Space");
    EXPECT_TRUE(this->windows().isCheckBoxChecked(dialog, checkBoxId));
    ASSERT_EQ(kindsOf(this->dialogMessages), std::vector<MessageKind>{MessageKind::command})
        << describe(this->dialogMessages);
    EXPECT_EQ(this->dialogMessages[0].id, checkBoxId);
    EXPECT_TRUE(taken.empty()) << "the main window heard of the key: " << describe(taken);
    this->windows().endDialog(dialog, 0);
}

REGISTER_TYPED_TEST_SUITE_P(
    WindowSystemContract, AMainWindowIsHiddenUntilShown, OnlyAMainWindowHasAClientSurface,
    TheIconIsTakenFromAnImageFileAndFromNothingElse,
    ClosingTheMainWindowIsAMessageAndTheWindowStays,
    KeysBecomeMessagesOfTheMainWindowWithTheLayersKeyCodes,
    AutoRepeatIsARunOfKeyDownsAndTheKeyUpComesOnRelease, KeysHeldWithAltStayWithTheSystem,
    TheMenuBarFollowsItsTable, MenuItemsStartAsTheTableSaysAndCanBeEnabledAndGrayed,
    CheckMenuRadioItemChecksOneItemOfItsGroup, AChosenMenuCommandArrivesAsAMessage,
    TheTitleBarShowsTheTitleSet, DroppedFilesArriveInOrderAsUtf8Paths,
    QuitIsQueuedAfterTheMessagesBeforeIt, AWaitEndsAtItsTimeoutOrWhenAMessageWaits,
    MessagesGoToTheProcedureOfTheirWindow, ADialogIsBuiltHiddenAndItsProcedureHearsInitDialogFirst,
    SliderPositionsOutsideTheRangeAreClampedToTheNearerEnd, CheckBoxesAndLabelsAnswerTheLayer,
    TheUsersControlsTellTheProcedureAtOnce, ItsCloseBoxAsksTheProcedureAndOnlyEndDialogClosesIt,
    TabAndEscInADialogChangeNothing);

} // namespace tinkerloom::platform::contract
