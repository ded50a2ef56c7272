// The window system contract on Qt's windows: real X windows on the display that DISPLAY
// names. The user's keys, drops and clicks are Qt's own events given to the widgets that X
// would give them to.
#include "platform/system/keep_driver_loaded.hpp"
#include "platform/window/qt/qt_main_window.hpp"
#include "platform/window/qt/qt_template_dialog.hpp"
#include "platform/window/qt/qt_window_system.hpp"
#include "window_system_contract.hpp"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QActionGroup>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSlider>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace tinkerloom::platform::contract {
namespace {

// One window system for the whole program, as Qt allows one application object at a time;
// ended before the program returns from main, while Qt can still clean up. Its main windows'
// surfaces load the OpenGL driver, which would be unloaded with the display: it is kept, as
// the program keeps it, so that a leak checker can still name the blocks it never frees.
std::unique_ptr<WindowSystem> sharedWindows;

class QtApplicationEnvironment final : public ::testing::Environment {
public:
    void TearDown() override {
        keepGraphicsDriverLoaded();
        sharedWindows.reset();
    }
};
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// A user's key as X delivers it: the Qt key the layout makes of it, and its X keycode (the
// event's native scan code).
struct QtUserKey {
    int qtKey = Qt::Key_unknown;
    quint32 xKeycode = 0;
};

QtUserKey qtKeyOf(UserKey key) {
    switch (key) {
    case UserKey::letterQ:
        return {Qt::Key_Q, 24};
    case UserKey::digit7:
        return {Qt::Key_7, 16};
    case UserKey::frenchAWhereQIs:
        return {Qt::Key_A, 24};
    case UserKey::germanZWhereYIs:
        return {Qt::Key_Z, 29};
    case UserKey::f1:
        return {Qt::Key_F1, 67};
    case UserKey::f2:
        return {Qt::Key_F2, 68};
    case UserKey::f4:
        return {Qt::Key_F4, 70};
    case UserKey::escape:
        return {Qt::Key_Escape, 9};
    case UserKey::space:
        return {Qt::Key_Space, 65};
    case UserKey::tab:
        return {Qt::Key_Tab, 23};
    case UserKey::right:
        return {Qt::Key_Right, 114};
    }
    return {};
}

void sendKey(QObject* target, QEvent::Type type, QtUserKey key, bool autoRepeat,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(type, key.qtKey, modifiers, key.xKeycode, 0, 0, QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &event);
}

void sendUserKey(QObject* target, UserKey key, KeyAction action) {
    const QtUserKey qtKey = qtKeyOf(key);
    switch (action) {
    case KeyAction::press:
        sendKey(target, QEvent::KeyPress, qtKey, false);
        break;
    case KeyAction::repeat: // X repeats a held key as a release and a press
        sendKey(target, QEvent::KeyRelease, qtKey, true);
        sendKey(target, QEvent::KeyPress, qtKey, true);
        break;
    case KeyAction::release:
        sendKey(target, QEvent::KeyRelease, qtKey, false);
        break;
    }
}

void addMenuLines(const QMenu& menu, const QString& indent, MenuLayout& layout) {
    for (const QAction* item : menu.actions()) {
        layout.push_back(
            (indent + (item->isSeparator() ? QString("-") : item->text())).toUtf8().toStdString());
        if (item->menu() != nullptr) {
            addMenuLines(*item->menu(), indent + "  ", layout);
        }
    }
}

QAction* findItem(const QList<QAction*>& items, const char* text) {
    for (QAction* item : items) {
        if (item->text() == QString::fromUtf8(text)) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

class QtAdaptor {
public:
    static constexpr const char* withoutKeys = nullptr;
    static constexpr const char* withoutMenuLayout = nullptr;
    static constexpr bool laterMessagesWaitBehindQuit = true;

    WindowSystem& windows() {
        if (!sharedWindows) {
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            QtWindowSystemStart start =
                startQtWindowSystem("tinkerloom_window_contract_qt_tests", QSurfaceFormat());
            if (!start.windows) {
                throw std::runtime_error("Qt's window system did not start: " + start.failure);
            }
            sharedWindows = std::move(start.windows);
        }
        return *sharedWindows;
    }

    // The layer never destroys a main window; hidden, it is out of the later cases' way.
    void retire(WindowId window) {
        if (QtMainWindow* main = findMainWidget(window)) {
            main->hide();
        }
    }

    bool isMainWindowShown(WindowId window) {
        const QtMainWindow* main = findMainWidget(window);
        return main != nullptr && main->isVisible();
    }

    // As the window manager's close button does, through the widget's close event.
    void closeMainWindow(WindowId window) { mainWidget(window).close(); }

    void pressKey(WindowId window, UserKey key, KeyAction action) {
        sendUserKey(mainWidget(window).surface, key, action);
    }

    void pressKeyWithAlt(WindowId window, UserKey key) {
        QObject* surface = mainWidget(window).surface;
        const QtUserKey alt{Qt::Key_Alt, 64};
        sendKey(surface, QEvent::KeyPress, alt, false, Qt::AltModifier);
        sendKey(surface, QEvent::KeyPress, qtKeyOf(key), false, Qt::AltModifier);
        sendKey(surface, QEvent::KeyRelease, qtKeyOf(key), false, Qt::AltModifier);
        sendKey(surface, QEvent::KeyRelease, alt, false);
    }

    MenuLayout menuLayout(WindowId window) {
        MenuLayout layout;
        for (const QAction* menu : mainWidget(window).menuBar()->actions()) {
            layout.push_back(menu->text().toUtf8().toStdString());
            if (menu->menu() != nullptr) {
                addMenuLines(*menu->menu(), "  ", layout);
            }
        }
        return layout;
    }

    ShownMenuItem menuItem(WindowId window, const MenuItemTemplate& row) {
        ShownMenuItem shown;
        if (QAction* item = action(window, row)) {
            shown.found = true;
            shown.enabled = item->isEnabled();
            shown.radio = item->isCheckable() && item->actionGroup() != nullptr &&
                          item->actionGroup()->isExclusive();
            shown.checked = item->isChecked();
        }
        return shown;
    }

    // What a click on the item does: its action is triggered.
    void chooseMenuCommand(WindowId window, const MenuItemTemplate& row) {
        QAction* item = action(window, row);
        if (item == nullptr) {
            throw std::runtime_error(std::string("no menu item ") + row.text);
        }
        item->trigger();
    }

    std::string titleBar(WindowId window) {
        return mainWidget(window).windowTitle().toUtf8().toStdString();
    }

    // A drag from a file manager enters the client area and drops there: local files, named
    // with characters of two, three and four bytes in UTF-8.
    std::vector<std::string> dropSampleFiles(WindowId window) {
        const std::vector<std::string> paths = {
            "/tmp/games/ufo.ch8",
            "/tmp/Programme f\xC3\xBCr CHIP-8/\xE9\x9B\xAA \xE2\x98\x83.sc8",
            "/tmp/roms/\xF0\x9F\x8E\xAE.mc8",
        };
        QList<QUrl> urls;
        for (const std::string& path : paths) {
            urls.push_back(QUrl::fromLocalFile(QString::fromUtf8(path.c_str())));
        }
        QMimeData files;
        files.setUrls(urls);
        QObject* surface = mainWidget(window).surface;
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &enter);
        EXPECT_TRUE(enter.isAccepted()) << "the client area takes a drag of local files";
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &drop);
        return paths;
    }

    ShownDialog dialogState(WindowId, WindowId owner) {
        ShownDialog state;
        if (const QtTemplateDialog* dialog = findShownDialog()) {
            state.shown = true;
            state.ownedByTheMainWindow = dialog->parentWidget() == findMainWidget(owner);
            state.modeless = !dialog->isModal();
        }
        return state;
    }

    std::string controlText(WindowId, std::uint32_t controlId) {
        const auto* label = qobject_cast<const QLabel*>(shownDialog().control(controlId));
        return label != nullptr ? label->text().toUtf8().toStdString() : std::string();
    }

    // The End key on the focused slider, as a user moves it all the way.
    void moveSliderToItsEnd(WindowId, std::uint32_t controlId) {
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QCoreApplication::sendEvent(shownDialog().slider(controlId), &end);
    }

    void clickCheckBox(WindowId, std::uint32_t controlId) {
        shownDialog().checkBox(controlId)->click();
    }

    void closeDialog(WindowId) { shownDialog().close(); }

    // As a click on the control does: its window becomes the active one, and the control takes
    // the focus once it is.
    void focusControl(WindowId, std::uint32_t controlId) {
        QtTemplateDialog& dialog = shownDialog();
        dialog.activateWindow();
        dialog.control(controlId)->setFocus(Qt::MouseFocusReason);
    }

    // The control that takes the keys X delivers now, if it is one of the dialog's.
    std::uint32_t focusedControl(WindowId) {
        const QtTemplateDialog* dialog = findShownDialog();
        const QWidget* focus = QApplication::focusWidget();
        if (dialog == nullptr || focus == nullptr) {
            return 0;
        }
        for (const DialogControlTemplate& control : contractDialog.controls) {
            if (control.id != 0 && dialog->control(control.id) == focus) {
                return control.id;
            }
        }
        return 0;
    }

    // To the widget with the focus, as Qt hands on the key events that X delivers; they reach
    // none while no window of the program is active.
    void pressKeyWhereTheFocusIs(UserKey key, KeyAction action) {
        if (QWidget* focus = QApplication::focusWidget()) {
            sendUserKey(focus, key, action);
        }
    }

private:
    QtMainWindow* findMainWidget(WindowId window) {
        const auto* surface = static_cast<const QWindow*>(windows().clientSurface(window).native);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* main = dynamic_cast<QtMainWindow*>(widget);
                main != nullptr && surface != nullptr && main->surface == surface) {
                return main;
            }
        }
        return nullptr;
    }

    QtMainWindow& mainWidget(WindowId window) {
        QtMainWindow* main = findMainWidget(window);
        if (main == nullptr) {
            throw std::runtime_error("no main window " + std::to_string(window));
        }
        return *main;
    }

    QAction* action(WindowId window, const MenuItemTemplate& row) {
        const QAction* menu = findItem(mainWidget(window).menuBar()->actions(), row.menuTitle);
        if (menu == nullptr || menu->menu() == nullptr) {
            return nullptr;
        }
        QList<QAction*> items = menu->menu()->actions();
        if (row.submenuTitle != nullptr) {
            const QAction* submenu = findItem(items, row.submenuTitle);
            if (submenu == nullptr || submenu->menu() == nullptr) {
                return nullptr;
            }
            items = submenu->menu()->actions();
        }
        return findItem(items, row.text);
    }

    // The contract's dialog, while it is shown; an ended one is hidden until Qt deletes it.
    static QtTemplateDialog* findShownDialog() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = dynamic_cast<QtTemplateDialog*>(widget);
                dialog != nullptr && dialog->isVisible() &&
                dialog->windowTitle() == QString::fromUtf8(contractDialog.title)) {
                return dialog;
            }
        }
        return nullptr;
    }

    static QtTemplateDialog& shownDialog() {
        QtTemplateDialog* dialog = findShownDialog();
        if (dialog == nullptr) {
            throw std::runtime_error("the contract's dialog is not shown");
        }
        return *dialog;
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, WindowSystemContract, QtAdaptor);

} // namespace tinkerloom::platform::contract
