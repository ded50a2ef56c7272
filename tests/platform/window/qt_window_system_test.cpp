// What only the Qt backend does, in this process on Qt's offscreen platform: keys reach the
// main window from any of its parts but stay with Qt when held with Alt or meant for an open
// menu or a dialog, an open menu holds the run loop, radio items check themselves, and drops
// on the whole window keep only local files. What every window system does is in the
// contract beside it (window_system_contract.hpp).
#include "platform/window/qt/qt_window_system.hpp"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSlider>
#include <array>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tinkerloom::platform {
namespace {

constexpr std::uint32_t markerCommand = 104;
constexpr std::array<MenuItemTemplate, 7> testMenu{{
    {"&File", "&Open...\tF1", 101, false, false},
    {"&Run", "&Go\tF2", 102, true, false},
    {"&Run", "&Stop", 103, false, false},
    {"&Run", "One", 201, false, false, "&Pick", true, true},
    {"&Run", "Two", 202, false, false, "&Pick", true, false},
    {"&Run", "Three", 203, false, false, "&Pick", true, false},
    {"&Run", "&Last", markerCommand, false, false},
}};

constexpr std::array<DialogControlTemplate, 2> testControls{{
    {ControlKind::slider, 11, nullptr, {10, 10, 80, 12}, false, true},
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
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

WindowSystem& windowSystem() {
    if (!sharedWindows) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        sharedWindows = startQtWindowSystem("tinkerloom_window_qt_tests", QSurfaceFormat()).windows;
    }
    return *sharedWindows;
}

std::string describe(const std::vector<Message>& messages) {
    std::string text = std::to_string(messages.size()) + " message(s):";
    for (const Message& message : messages) {
        text += " [kind " + std::to_string(static_cast<int>(message.kind)) + " key " +
                std::to_string(message.key) + " id " + std::to_string(message.id) + "]";
    }
    return text;
}

class QtWindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        windows = &windowSystem();
        window = windows->createMainWindow({"Test main window", 640, 480, testMenu},
                                           [](const Message&) { return std::intptr_t{0}; });
        ASSERT_NE(window, noWindow);
        windows->showWindow(window);
        main = mainWidget();
        ASSERT_NE(main, nullptr);
    }

    // The main windows of earlier tests stay (the layer never destroys one); hidden, they are
    // not found again.
    void TearDown() override {
        if (main != nullptr) {
            main->hide();
        }
    }

    QMainWindow* mainWidget() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = dynamic_cast<QMainWindow*>(widget);
                found != nullptr && found->windowTitle() == "Test main window" &&
                found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }

    QWindow* surface() const {
        return static_cast<QWindow*>(windows->clientSurface(window).native);
    }

    QMenu* menu(int index) const { return main->menuBar()->actions().at(index)->menu(); }

    QAction* item(QMenu* owner, const char* text) const {
        for (QAction* action : owner->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

    // The messages that earlier actions made, without sizes and paints: the user then chooses
    // the marker item "&Last", and whatever came before its command is taken, however long the
    // machine takes to deliver it.
    std::vector<Message> messagesOfTheActions() {
        item(menu(1), "&Last")->trigger();
        std::vector<Message> taken;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        Message message;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!windows->peekMessage(message) || message.kind == MessageKind::size ||
                message.kind == MessageKind::paint) {
                continue;
            }
            if (message.kind == MessageKind::command && message.id == markerCommand) {
                return taken;
            }
            taken.push_back(message);
        }
        ADD_FAILURE() << "waited 120 s for the marker command; took " << describe(taken);
        return taken;
    }

    static void sendKey(QObject* target, QEvent::Type type, int key,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(target, &event);
    }

    WindowSystem* windows = nullptr;
    WindowId window = noWindow;
    QMainWindow* main = nullptr;
};

// The client surface is the contract's; the frame and the menu bar may have the focus too.
TEST_F(QtWindowSystemTest, KeysOfEveryPartOfTheMainWindowBecomeItsMessages) {
    const struct {
        const char* name;
        QObject* target;
    } targets[] = {
        {"main window", main->windowHandle()},
        {"menu bar", main->menuBar()},
    };
    for (const auto& target : targets) {
        SCOPED_TRACE(target.name);
        sendKey(target.target, QEvent::KeyPress, Qt::Key_W);
        sendKey(target.target, QEvent::KeyRelease, Qt::Key_W);
        const std::vector<Message> taken = messagesOfTheActions();
        ASSERT_EQ(taken.size(), 2u) << describe(taken);
        EXPECT_EQ(taken[0].kind, MessageKind::keyDown);
        EXPECT_EQ(taken[0].key, KeyCode{'W'});
        EXPECT_EQ(taken[0].window, window);
        EXPECT_EQ(taken[1].kind, MessageKind::keyUp);
    }
}

TEST_F(QtWindowSystemTest, KeysHeldWithAltStayWithQt) {
    sendKey(surface(), QEvent::KeyPress, Qt::Key_F, Qt::AltModifier);
    sendKey(surface(), QEvent::KeyPress, Qt::Key_Alt);
    const std::vector<Message> taken = messagesOfTheActions();
    EXPECT_TRUE(taken.empty()) << describe(taken);
}

TEST_F(QtWindowSystemTest, WhileAMenuIsOpenKeysGoToTheMenuAndEscClosesOnlyIt) {
    QMenu* run = menu(1);
    run->popup(main->mapToGlobal(QPoint(40, 20)));
    ASSERT_EQ(QApplication::activePopupWidget(), run);
    // X delivers the keys to the focused main window when the menu has not taken the keyboard.
    sendKey(main->windowHandle(), QEvent::KeyPress, Qt::Key_W);
    sendKey(main->windowHandle(), QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(run->isVisible()) << "Esc closes the menu";
    std::vector<Message> taken = messagesOfTheActions();
    EXPECT_TRUE(taken.empty()) << describe(taken);

    sendKey(main->windowHandle(), QEvent::KeyPress, Qt::Key_Escape); // the menu is closed
    taken = messagesOfTheActions();
    ASSERT_EQ(taken.size(), 1u) << describe(taken);
    EXPECT_EQ(taken.front().kind, MessageKind::keyDown);
    EXPECT_EQ(taken.front().key, keyEscape);
}

// An open menu holds the run loop: peekMessage does not come back while the menu is open, and
// the command chosen in it is the message it then returns.
TEST_F(QtWindowSystemTest, AnOpenMenuHoldsTheLoopUntilItClosesWithItsCommand) {
    messagesOfTheActions(); // nothing waits in the queue when the menu opens
    QMenu* run = menu(1);
    run->popup(main->mapToGlobal(QPoint(40, 20)));
    ASSERT_EQ(QApplication::activePopupWidget(), run);
    QAction* stop = item(run, "&Stop");
    ASSERT_NE(stop, nullptr);
    QTimer::singleShot(std::chrono::milliseconds(300), run, [run, stop] {
        stop->trigger(); // id 103
        run->hide();
    });

    int returnsWhileOpen = 0;
    Message message;
    bool taken = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!taken && std::chrono::steady_clock::now() < deadline) {
        const bool returned = windows->peekMessage(message);
        returnsWhileOpen += run->isVisible() ? 1 : 0;
        taken = returned && message.kind == MessageKind::command; // sizes and paints may come
    }
    EXPECT_EQ(returnsWhileOpen, 0) << "the loop went on while the menu was open";
    ASSERT_TRUE(taken) << "the menu's command never came";
    EXPECT_EQ(message.kind, MessageKind::command);
    EXPECT_EQ(message.id, 103u);
}

TEST_F(QtWindowSystemTest, TheKeyNameAfterATabIsShownButMakesNoShortcut) {
    QAction* open = item(menu(0), "&Open...\tF1");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->shortcut().isEmpty()) << "F1 reaches the program as a key";
}

// Qt's exclusive group checks a triggered radio item itself; the procedure's
// checkMenuRadioItem then finds it checked already.
TEST_F(QtWindowSystemTest, ChoosingARadioItemChecksItAndUnchecksTheRestOfItsGroup) {
    QAction* pickMenu = item(menu(1), "&Pick");
    ASSERT_NE(pickMenu, nullptr);
    ASSERT_NE(pickMenu->menu(), nullptr);
    QAction* two = item(pickMenu->menu(), "Two");
    ASSERT_NE(two, nullptr);
    two->trigger();
    std::vector<QString> checked;
    for (QAction* action : pickMenu->menu()->actions()) {
        if (action->isChecked()) {
            checked.push_back(action->text());
        }
    }
    EXPECT_EQ(checked, std::vector<QString>{"Two"});
    const std::vector<Message> taken = messagesOfTheActions();
    ASSERT_EQ(taken.size(), 1u) << describe(taken);
    EXPECT_EQ(taken[0].id, 202u);
}

// The client surface's drops are the contract's; the rest of the window takes them too, and
// only the local files of a drag count.
TEST_F(QtWindowSystemTest, DropsOnTheWholeWindowKeepOnlyItsLocalFiles) {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/one.ch8"), QUrl("https://example.invalid/x"),
                   QUrl::fromLocalFile("/tmp/two.ch8")});
    windows->acceptDroppedFiles(window, true);
    // A drop goes to whoever accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main, &drop);
    const std::vector<Message> taken = messagesOfTheActions();
    ASSERT_EQ(taken.size(), 1u) << describe(taken);
    EXPECT_EQ(taken[0].kind, MessageKind::dropFiles);
    EXPECT_EQ(taken[0].paths, (std::vector<std::string>{"/tmp/one.ch8", "/tmp/two.ch8"}));
}

TEST_F(QtWindowSystemTest, KeysInsideADialogStayThereAndEscapeDoesNotCloseIt) {
    std::vector<Message> dialogMessages;
    const WindowId dialog = windows->createDialog(testDialog, window, [&](const Message& message) {
        dialogMessages.push_back(message);
        if (message.kind == MessageKind::initDialog) {
            windows->showWindow(message.window);
        }
        return std::intptr_t{1};
    });
    QDialog* widget = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (auto* found = dynamic_cast<QDialog*>(candidate);
            found != nullptr && found->windowTitle() == "Test dialog" && found->isVisible()) {
            widget = found;
        }
    }
    ASSERT_NE(widget, nullptr);
    dialogMessages.clear();
    QSlider* slider = widget->findChild<QSlider*>();
    sendKey(slider, QEvent::KeyPress, Qt::Key_W);
    sendKey(slider, QEvent::KeyPress, Qt::Key_Escape);
    sendKey(widget, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(dialogMessages.empty()) << describe(dialogMessages);
    const std::vector<Message> taken = messagesOfTheActions();
    EXPECT_TRUE(taken.empty()) << "not the main window's keys: " << describe(taken);
    windows->endDialog(dialog, 0);
}

} // namespace
} // namespace tinkerloom::platform
