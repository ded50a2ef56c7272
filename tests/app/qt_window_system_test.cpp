// The Qt backend in this process, on Qt's offscreen platform: events given to its widgets
// come out of peekMessage as the layer's messages, and dialogs built from a template notify
// their procedure as the layer promises.
#include "platform/window/qt/qt_window_system.hpp"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSlider>
#include <array>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace tinkerloom::platform {
namespace {

// Rows that name the same menu share it, and rows that name the same submenu become one item
// there. The seven rows therefore give one item in File and four in Run: Go, Stop, Pick and Last.
// Go is the one row that starts grayed, and One is the radio item checked at the start.
constexpr std::array<MenuItemTemplate, 7> testMenu{{
    {"&File", "&Open...\tF1", 101, false, false},
    {"&Run", "&Go\tF2", 102, true, false},
    {"&Run", "&Stop", 103, false, false},
    {"&Run", "One", 201, false, false, "&Pick", true, true},
    {"&Run", "Two", 202, false, false, "&Pick", true, false},
    {"&Run", "Three", 203, false, false, "&Pick", true, false},
    {"&Run", "&Last", 104, false, false},
}};

// There is one control of each kind, so the tests can find a widget by its type alone. The ids 11,
// 12 and 13 are the slider, label and check box the tests address.
constexpr std::array<DialogControlTemplate, 4> testControls{{
    {ControlKind::groupBox, 0, "Group", {4, 4, 100, 40}, false, false},
    {ControlKind::slider, 11, nullptr, {10, 10, 80, 12}, false, true},
    {ControlKind::label, 12, "9999", {10, 26, 40, 8}, true, false},
    {ControlKind::checkBox, 13, "Tick", {10, 50, 40, 10}, false, true},
}};
const DialogTemplate testDialog{"Test dialog", {0, 0, 120, 70}, 8, testControls};

// One window system for the whole program, as Qt allows one application object at a time;
// ended before the program returns from main, while Qt can still clean up.
std::unique_ptr<WindowSystem> sharedWindows;

class QtApplicationEnvironment final : public ::testing::Environment {
public:
    void TearDown() override { sharedWindows.reset(); }
};
// The initialiser registers the environment before main runs the tests. GoogleTest takes ownership
// of the object, so it must not be deleted here; the pointer exists only to give the call a place
// to run.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// Starts the window system at the first call and returns the same one afterwards. The platform
// variable has to be set before the start, because Qt reads it when the application object is
// created.
WindowSystem& windowSystem() {
    if (!sharedWindows) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        sharedWindows = startQtWindowSystem("tinkerloom_window_qt_tests", QSurfaceFormat()).windows;
    }
    return *sharedWindows;
}

// Gives each test a visible main window of its own in the shared window system. Tests of that
// window read its messages from peekMessage through the helpers below.
class QtWindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        windows = &windowSystem();
        window = windows->createMainWindow({"Test main window", 640, 480, testMenu},
                                           [this](const Message& message) {
                                               received.push_back(message);
                                               return std::intptr_t{0};
                                           });
        ASSERT_NE(window, noWindow);
        windows->showWindow(window);
        // Showing a window can produce messages of its own. They are thrown away here so that a
        // test counts only what it causes.
        drainMessages();
        received.clear();
    }

    // The main windows of earlier tests stay (the layer never destroys one); hidden, they are
    // not found again.
    void TearDown() override {
        if (QMainWindow* main = mainWidget()) {
            main->hide();
        }
        // The queue is shared by all tests, so whatever is left in it must go before the next one
        // starts.
        drainMessages();
    }

    // Takes every message the backend has, pumping Qt's events for a while.
    std::vector<Message> drainMessages() {
        std::vector<Message> taken;
        // An empty queue does not mean that Qt has nothing more to deliver, so the loop keeps
        // peeking until 20 ms have passed. The call takes that long even when nothing comes, and
        // returns the messages in the order they arrived.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        Message message;
        while (std::chrono::steady_clock::now() < end) {
            while (windows->peekMessage(message)) {
                taken.push_back(message);
            }
        }
        return taken;
    }

    // Drains the whole queue and drops the messages of other kinds. Two calls in a row cannot look
    // at the same batch, so a test that needs several kinds must call drainMessages once.
    std::vector<Message> messagesOfKind(MessageKind kind) {
        std::vector<Message> matching;
        for (const Message& message : drainMessages()) {
            if (message.kind == kind) {
                matching.push_back(message);
            }
        }
        return matching;
    }

    // The layer hands out only an id, so the widget is found through Qt by title and visibility.
    // The windows of earlier tests have the same title and are told apart only by being hidden.
    // Returns null when none matches.
    QMainWindow* mainWidget() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* main = dynamic_cast<QMainWindow*>(widget);
                main != nullptr && main->windowTitle() == "Test main window" && main->isVisible()) {
                return main;
            }
        }
        return nullptr;
    }

    QWindow* surface() const {
        // The cast relies on the Qt backend giving a QWindow as its native surface handle.
        return static_cast<QWindow*>(windows->clientSurface(window).native);
    }

    // Sends the event straight to the target, whatever has the focus. sendEvent returns only after
    // the target has handled it, so the event can live on the stack. The three native codes are 0,
    // which means the backend has to work from the Qt key.
    static void sendKey(QObject* target, QEvent::Type type, int key, bool autoRepeat = false,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(type, key, modifiers, 0, 0, 0, QString(), autoRepeat);
        QCoreApplication::sendEvent(target, &event);
    }

    // Borrowed from sharedWindows; the fixture must not delete it.
    WindowSystem* windows = nullptr;
    WindowId window = noWindow;
    std::vector<Message> received;
};

TEST_F(QtWindowSystemTest, KeysOfEveryPartOfTheMainWindowBecomeItsMessages) {
    QMainWindow* main = mainWidget();
    ASSERT_NE(main, nullptr);
    const struct {
        const char* name;
        QObject* target;
    } targets[] = {
        {"client surface", surface()},
        {"main window", main->windowHandle()},
        {"menu bar", main->menuBar()},
    };
    for (const auto& target : targets) {
        SCOPED_TRACE(target.name);
        sendKey(target.target, QEvent::KeyPress, Qt::Key_W);
        sendKey(target.target, QEvent::KeyRelease, Qt::Key_W);
        const std::vector<Message> taken = drainMessages();
        // The exact count matters: an event passed on from one part of the window to another must
        // not be reported twice.
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(taken[0].kind, MessageKind::keyDown);
        EXPECT_EQ(taken[0].key, KeyCode{'W'});
        EXPECT_EQ(taken[0].window, window);
        EXPECT_EQ(taken[1].kind, MessageKind::keyUp);
    }
}

// A held key reaches Qt as pairs of release and press, both marked as auto-repeat. The layer drops
// the marked releases and keeps the presses, so one press and three repeats give four key downs,
// and only the real release gives a key up.
TEST_F(QtWindowSystemTest, AutoRepeatIsARunOfKeyDownsAndTheKeyUpComesOnRelease) {
    QWindow* target = surface();
    sendKey(target, QEvent::KeyPress, Qt::Key_F2);
    for (int repeat = 0; repeat < 3; ++repeat) {
        sendKey(target, QEvent::KeyRelease, Qt::Key_F2, true);
        sendKey(target, QEvent::KeyPress, Qt::Key_F2, true);
    }
    sendKey(target, QEvent::KeyRelease, Qt::Key_F2);
    std::vector<MessageKind> kinds;
    for (const Message& message : drainMessages()) {
        EXPECT_EQ(message.key, keyF2);
        kinds.push_back(message.kind);
    }
    EXPECT_EQ(kinds, (std::vector<MessageKind>{MessageKind::keyDown, MessageKind::keyDown,
                                               MessageKind::keyDown, MessageKind::keyDown,
                                               MessageKind::keyUp}));
}

TEST_F(QtWindowSystemTest, KeysHeldWithAltStayWithQt) {
    sendKey(surface(), QEvent::KeyPress, Qt::Key_F, false, Qt::AltModifier);
    // The Alt key itself is sent without a modifier, so a check of the modifiers alone would let
    // it through.
    sendKey(surface(), QEvent::KeyPress, Qt::Key_Alt);
    EXPECT_TRUE(messagesOfKind(MessageKind::keyDown).empty());
}

TEST_F(QtWindowSystemTest, WhileAMenuIsOpenKeysGoToTheMenuAndEscClosesOnlyIt) {
    QMainWindow* main = mainWidget();
    ASSERT_NE(main, nullptr);
    QMenu* run = main->menuBar()->actions().at(1)->menu();
    ASSERT_NE(run, nullptr);
    // popup opens the menu and returns at once, so the test can go on sending keys while it is
    // open.
    run->popup(main->mapToGlobal(QPoint(40, 20)));
    ASSERT_EQ(QApplication::activePopupWidget(), run);
    // X delivers the keys to the focused main window when the menu has not taken the keyboard.
    sendKey(main->windowHandle(), QEvent::KeyPress, Qt::Key_W);
    sendKey(main->windowHandle(), QEvent::KeyPress, Qt::Key_Escape);
    // Neither key may arrive: W is no item's letter in this menu, and the Escape is used up by
    // closing it. Had the Escape come through as well, the program would also have acted on it.
    EXPECT_TRUE(messagesOfKind(MessageKind::keyDown).empty());
    EXPECT_FALSE(run->isVisible()) << "Esc closes the menu";

    sendKey(main->windowHandle(), QEvent::KeyPress, Qt::Key_Escape); // the menu is closed
    const std::vector<Message> keys = messagesOfKind(MessageKind::keyDown);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.front().key, keyEscape);
}

// An open menu holds the run loop: peekMessage does not come back while the menu is open, and
// the command chosen in it is the message it then returns.
TEST_F(QtWindowSystemTest, AnOpenMenuHoldsTheLoopUntilItClosesWithItsCommand) {
    QMainWindow* main = mainWidget();
    ASSERT_NE(main, nullptr);
    QMenu* run = main->menuBar()->actions().at(1)->menu();
    ASSERT_NE(run, nullptr);
    run->popup(main->mapToGlobal(QPoint(40, 20)));
    ASSERT_EQ(QApplication::activePopupWidget(), run);
    QAction* stop = nullptr;
    for (QAction* item : run->actions()) {
        // Keeps the last match, or null if the item is not there, which the assertion below
        // reports.
        stop = item->text() == "&Stop" ? item : stop;
    }
    ASSERT_NE(stop, nullptr);
    // The timer fires from Qt's event handling inside peekMessage, the only thing that runs while
    // the menu is held open.
    QTimer::singleShot(std::chrono::milliseconds(300), run, [run, stop] {
        // Triggered before the menu is hidden, so the command already exists while the menu is
        // open and still must not be returned until it closes.
        stop->trigger(); // id 103
        run->hide();
    });

    int returnsWhileOpen = 0;
    Message message;
    bool taken = false;
    // The limit ends the loop if peekMessage keeps returning without the command. It cannot
    // interrupt a call that does not return.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!taken && std::chrono::steady_clock::now() < deadline) {
        taken = windows->peekMessage(message);
        // Counts the returns that happen with the menu still visible; a correct loop has none.
        returnsWhileOpen += run->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(returnsWhileOpen, 0) << "the loop went on while the menu was open";
    ASSERT_TRUE(taken) << "the menu's command never came";
    EXPECT_EQ(message.kind, MessageKind::command);
    EXPECT_EQ(message.id, 103u);
}

TEST_F(QtWindowSystemTest, MenuItemsFollowTheTableAndTheirCommandsArePosted) {
    QMainWindow* main = mainWidget();
    ASSERT_NE(main, nullptr);
    std::vector<QAction*> items;
    std::vector<QString> titles;
    for (QAction* menu : main->menuBar()->actions()) {
        titles.push_back(menu->text());
        for (QAction* item : menu->menu()->actions()) {
            // Flattens both menus into one list, so the indexes below are 0 for Open, 1 for Go, 2
            // for Stop, 3 for the submenu and 4 for Last.
            items.push_back(item);
        }
    }
    EXPECT_EQ(titles, (std::vector<QString>{"&File", "&Run"}));
    ASSERT_EQ(items.size(), 5u) << "Open, Go, Stop, the submenu Pick, Last";
    EXPECT_EQ(items[0]->text(), "&Open...\tF1");
    // A real shortcut would let Qt take F1 for the menu item, and the key would not come out as a
    // key message.
    EXPECT_TRUE(items[0]->shortcut().isEmpty()) << "the key name is only shown";
    EXPECT_FALSE(items[1]->isEnabled());
    windows->enableMenuItem(window, 102, true);
    EXPECT_TRUE(items[1]->isEnabled());

    items[2]->trigger();
    const std::vector<Message> commands = messagesOfKind(MessageKind::command);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, 103u);
}

TEST_F(QtWindowSystemTest, ASubmenuHoldsItsRadioGroupWhichTheProcedureChecks) {
    QMainWindow* main = mainWidget();
    ASSERT_NE(main, nullptr);
    const QList<QAction*> run = main->menuBar()->actions().at(1)->menu()->actions();
    ASSERT_EQ(run.size(), 4);
    EXPECT_EQ(run[2]->text(), "&Pick");
    EXPECT_EQ(run[3]->text(), "&Last") << "items after a submenu stay in the menu";
    ASSERT_NE(run[2]->menu(), nullptr);
    const QList<QAction*> pick = run[2]->menu()->actions();
    ASSERT_EQ(pick.size(), 3);
    // Reads the items anew at each call and returns all that are checked, so no check and two
    // checks both show up as a wrong list.
    const auto checked = [&] {
        std::vector<QString> texts;
        for (QAction* item : pick) {
            EXPECT_TRUE(item->isCheckable()) << item->text().toStdString();
            if (item->isChecked()) {
                texts.push_back(item->text());
            }
        }
        return texts;
    };
    EXPECT_EQ(checked(), std::vector<QString>{"One"}) << "as the table says";

    windows->checkMenuRadioItem(window, 203);
    EXPECT_EQ(checked(), std::vector<QString>{"Three"});
    windows->checkMenuRadioItem(window, 104); // not a radio item: nothing changes
    EXPECT_FALSE(run[3]->isChecked());
    EXPECT_EQ(checked(), std::vector<QString>{"Three"});

    // Choosing an item moves the check without a call to checkMenuRadioItem, and its command is
    // posted as for any other item.
    pick[1]->trigger();
    const std::vector<Message> commands = messagesOfKind(MessageKind::command);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, 202u);
    EXPECT_EQ(checked(), std::vector<QString>{"Two"}) << "one of the group at a time";
}

TEST_F(QtWindowSystemTest, TheTitleBarShowsTheTitleSet) {
    QMainWindow* main = mainWidget();
    ASSERT_NE(main, nullptr);
    // The title is UTF-8: the bytes C3 84 are one letter, which a conversion byte by byte would
    // turn into two. The second escape ends at the r, which is no hex digit.
    windows->setWindowTitle(window, "Tinkerloom - \xC3\x84rger (XO-CHIP)");
    EXPECT_EQ(main->windowTitle(), QString::fromUtf8("Tinkerloom - \xC3\x84rger (XO-CHIP)"));
    // TearDown finds the window by this title as well; under another one it would not be hidden.
    windows->setWindowTitle(window, "Test main window"); // as the other tests find it
    EXPECT_EQ(main->windowTitle(), "Test main window");
}

TEST_F(QtWindowSystemTest, DroppedLocalFilesArriveInOrder) {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/one.ch8"), QUrl("https://example.invalid/x"),
                   QUrl::fromLocalFile("/tmp/two.ch8")});
    windows->acceptDroppedFiles(window, true);
    const struct {
        const char* name;
        QObject* target;
    } targets[] = {{"client surface", surface()}, {"main window", mainWidget()}};
    for (const auto& target : targets) {
        SCOPED_TRACE(target.name);
        // A drop goes to whoever accepted the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target.target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target.target, &drop);
        const std::vector<Message> drops = messagesOfKind(MessageKind::dropFiles);
        // One drop gives one message with all its paths. Of the three URLs the web address is left
        // out, and the two local files keep their order.
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].paths, (std::vector<std::string>{"/tmp/one.ch8", "/tmp/two.ch8"}));
    }
}

// The backend refuses Qt's close event and reports it as a message, so it is up to the program
// whether closing ends anything.
TEST_F(QtWindowSystemTest, ClosingTheMainWindowIsAMessageAndTheWindowStays) {
    QMainWindow* main = mainWidget();
    ASSERT_NE(main, nullptr);
    main->close();
    EXPECT_EQ(messagesOfKind(MessageKind::close).size(), 1u);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(QtWindowSystemTest, QuitIsQueuedAfterTheMessagesBeforeIt) {
    sendKey(surface(), QEvent::KeyPress, Qt::Key_1);
    // Takes the first key out, so that the next message to arrive can only be caused by the
    // second.
    drainMessages();
    sendKey(surface(), QEvent::KeyPress, Qt::Key_2);
    Message first;
    // The key waits in Qt until a pump; quit goes behind it once it is in the queue.
    while (!windows->peekMessage(first)) {
    }
    windows->postQuitMessage(3);
    sendKey(surface(), QEvent::KeyPress, Qt::Key_3);
    const std::vector<Message> rest = drainMessages();
    EXPECT_EQ(first.key, KeyCode{'2'});
    ASSERT_GE(rest.size(), 2u);
    EXPECT_EQ(rest[0].kind, MessageKind::quit);
    EXPECT_EQ(rest[0].exitCode, 3);
    // Quit does not end the queue: a key sent after it still comes out, behind it.
    EXPECT_EQ(rest[1].key, KeyCode{'3'});
}

// Adds a dialog built from the template, owned by the test's main window. Its procedure records
// each message, so dialog tests read dialogMessages and not the queue.
class QtTemplateDialogTest : public QtWindowSystemTest {
protected:
    void SetUp() override {
        QtWindowSystemTest::SetUp();
        dialog = windows->createDialog(testDialog, window, [this](const Message& message) {
            dialogMessages.push_back(message);
            if (message.kind == MessageKind::initDialog) {
                // The procedure runs inside createDialog, before the dialog member is assigned, so
                // it has to use the window id in the message. The range is set before the position
                // because positions are clamped to it.
                windows->setSliderRange(message.window, 11, 5, 61);
                windows->setSliderPosition(message.window, 11, 20);
                windows->showWindow(message.window);
            }
            return std::intptr_t{1};
        });
        // The search accepts only a visible dialog, so it succeeds only if initDialog was handled,
        // and the dialog shown, before createDialog returned.
        widget = findDialog();
        ASSERT_NE(widget, nullptr);
    }
    void TearDown() override {
        // Ending a dialog twice does nothing, so tests may end it themselves.
        windows->endDialog(dialog, 0);
        QtWindowSystemTest::TearDown();
    }

    QDialog* findDialog() const {
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (auto* found = dynamic_cast<QDialog*>(candidate);
                found != nullptr && found->windowTitle() == "Test dialog" && found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }
    QSlider* slider() const { return widget->findChild<QSlider*>(); }

    WindowId dialog = noWindow;
    // Belongs to Qt. After endDialog the tests search again with findDialog and leave this pointer
    // alone.
    QDialog* widget = nullptr;
    std::vector<Message> dialogMessages;
};

TEST_F(QtTemplateDialogTest, BuiltHiddenTheProcedureGetsInitDialogFirstAndShowsIt) {
    ASSERT_FALSE(dialogMessages.empty());
    EXPECT_EQ(dialogMessages[0].kind, MessageKind::initDialog);
    EXPECT_EQ(dialogMessages[0].window, dialog);
    EXPECT_EQ(dialogMessages.size(), 1u) << "setting range and position notifies nobody";
    EXPECT_EQ(windows->sliderPosition(dialog, 11), 20);
    EXPECT_EQ(widget->parentWidget(), mainWidget()) << "owned by the main window";
    EXPECT_FALSE(widget->isModal());
}

// Values below 5 become 5 and values above 61 become 61, so -3 gives 5 and 1000 gives 61; the
// upper end itself and 33 are kept.
TEST_F(QtTemplateDialogTest, SliderPositionsOutsideTheRangeAreClamped) {
    const struct {
        int set;
        int expected;
    } cases[] = {{0, 5}, {61, 61}, {1000, 61}, {-3, 5}, {33, 33}};
    for (const auto& entry : cases) {
        windows->setSliderPosition(dialog, 11, entry.set);
        EXPECT_EQ(windows->sliderPosition(dialog, 11), entry.expected) << entry.set;
    }
}

// The three actions stand for a user's input, which notifies the procedure, unlike the calls that
// set a position. No message is pumped between them and the count, so the procedure must have been
// called directly. End moves the slider to the top of its range, 61.
TEST_F(QtTemplateDialogTest, ControlsTellTheProcedureAtOnce) {
    dialogMessages.clear();
    slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(slider(), &end);
    widget->findChild<QCheckBox*>()->click();
    ASSERT_EQ(dialogMessages.size(), 3u);
    EXPECT_EQ(dialogMessages[0].kind, MessageKind::horizontalScroll);
    EXPECT_EQ(dialogMessages[0].id, 11u);
    EXPECT_EQ(dialogMessages[1].kind, MessageKind::horizontalScroll);
    EXPECT_EQ(windows->sliderPosition(dialog, 11), 61);
    EXPECT_EQ(dialogMessages[2].kind, MessageKind::command);
    EXPECT_EQ(dialogMessages[2].id, 13u);
    EXPECT_TRUE(windows->isCheckBoxChecked(dialog, 13));
}

// A QDialog normally closes on Escape, so the backend has to stop that, both for a control with
// the focus and for the dialog itself.
TEST_F(QtTemplateDialogTest, EscapeInsideTheDialogDoesNothingAndItsCloseBoxAsksTheProcedure) {
    dialogMessages.clear();
    sendKey(slider(), QEvent::KeyPress, Qt::Key_Escape);
    sendKey(widget, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(dialogMessages.empty());

    // The procedure only records the close message and does not call endDialog, so the dialog has
    // to stay.
    widget->close();
    ASSERT_EQ(dialogMessages.size(), 1u);
    EXPECT_EQ(dialogMessages[0].kind, MessageKind::close);
    EXPECT_TRUE(widget->isVisible()) << "only endDialog closes it";
    windows->endDialog(dialog, 0);
    EXPECT_EQ(findDialog(), nullptr);
    windows->endDialog(dialog, 0); // already ended: nothing
}

TEST_F(QtTemplateDialogTest, LabelsTakeTheirTextAndKeysInTheDialogStayThere) {
    windows->setControlText(dialog, 12, "576.0 Hz");
    EXPECT_EQ(widget->findChild<QLabel*>()->text(), "576.0 Hz");
    // W is a key the main window would report, so a dialog that passed its unused keys on to its
    // owner would show up in the queue.
    sendKey(slider(), QEvent::KeyPress, Qt::Key_W);
    EXPECT_TRUE(messagesOfKind(MessageKind::keyDown).empty()) << "not the main window's key";
}

} // namespace
} // namespace tinkerloom::platform
