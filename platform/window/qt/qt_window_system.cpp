#include "platform/window/qt/qt_window_system.hpp"

#include "platform/system/clock.hpp"
#include "platform/window/qt/qt_key_codes.hpp"
#include "platform/window/qt/qt_main_window.hpp"
#include "platform/window/qt/qt_template_dialog.hpp"
#include "platform/window/window_procedures.hpp"
#include "qt_event_wait.hpp"
#include "qt_thread_settling.hpp"
#include "x11_outer_size.hpp"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QActionGroup>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSlider>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tinkerloom::platform {

namespace {

// Qt's diagnostics. Before the application object exists the first one is kept, as it
// usually names why a fatal failure follows; afterwards they are dropped.
std::string firstStartMessage;
bool applicationStarted = false;

void handleQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        std::string reason = firstStartMessage;
        if (reason.empty()) {
            reason = text.section(QLatin1Char('\n'), 0, 0).toStdString();
        }
        std::fprintf(stderr, "tinkerloom: %s: %s\n",
                     applicationStarted ? "the window system failed"
                                        : "cannot start the window system",
                     reason.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (!applicationStarted && firstStartMessage.empty()) {
        firstStartMessage = text.section(QLatin1Char('\n'), 0, 0).toStdString();
    }
}

bool hasEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

struct QtMainWindowEntry {
    QtMainWindow* widget = nullptr;
    std::map<std::uint32_t, QAction*> menuItems;
    std::unique_ptr<X11OuterSize> outerSize; // from the first show on
};

class QtWindowSystem final : public QObject, public WindowSystem {
public:
    QtWindowSystem(int& argc, char** argv, const QSurfaceFormat& clientSurfaceFormat)
        : application_(argc, argv), clientSurfaceFormat_(clientSurfaceFormat) {
        applicationStarted = true;
        application_.installEventFilter(this);
        waitWake_.setSingleShot(true);
        waitWake_.setTimerType(Qt::PreciseTimer);
        lastPumpTick_ = readClockTicks();
        pumpIntervalTicks_ =
            clockTicksPerSecond() *
            std::chrono::duration_cast<std::chrono::nanoseconds>(qtEventPumpInterval).count() /
            1'000'000'000;
    }

    ~QtWindowSystem() override {
        application_.removeEventFilter(this);
        deleteEndedDialogs();
        for (auto& [id, dialog] : dialogs_) {
            delete dialog;
        }
        for (auto& [id, window] : mainWindows_) {
            delete window.widget;
        }
    }

    WindowId createMainWindow(const MainWindowDescription& description,
                              WindowProcedure procedure) override {
        const WindowId window = registerWindow(windows_, std::move(procedure));
        MainWindowEvents events;
        events.closeRequested = [this, window] { post(window, MessageKind::close); };
        events.filesDropped = [this, window](std::vector<std::string> paths) {
            Message drop;
            drop.window = window;
            drop.kind = MessageKind::dropFiles;
            drop.paths = std::move(paths);
            postMessage(windows_, std::move(drop));
        };
        events.resized = [this, window](int width, int height, bool minimised) {
            Message size;
            size.window = window;
            size.kind = MessageKind::size;
            size.width = width;
            size.height = height;
            size.minimised = minimised;
            deliverWindowChange(std::move(size));
        };
        events.exposed = [this, window] {
            Message paint;
            paint.window = window;
            paint.kind = MessageKind::paint;
            deliverWindowChange(std::move(paint));
        };

        QtMainWindowEntry entry;
        entry.widget = new QtMainWindow(std::move(events));
        QtMainWindow& widget = *entry.widget;
        widget.setWindowTitle(QString::fromStdString(description.title));
        buildMenu(widget, window, description.menu, entry.menuItems);
        widget.surface = new QtClientSurface(widget.events, clientSurfaceFormat_);
        widget.surfaceContainer = QWidget::createWindowContainer(widget.surface, &widget);
        widget.surfaceContainer->setFocusPolicy(Qt::StrongFocus);
        widget.setCentralWidget(widget.surfaceContainer);
        widget.resize(description.outerWidth, description.outerHeight);
        // The window opens with its frame at the top left of the work area (on X the frame's
        // extents are known only later: X11OuterSize keeps the frame there), where the
        // system's default place for a new window is elsewhere; a window manager may still
        // place it by its own rules.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            widget.move(screen->availableGeometry().topLeft());
        }
        outerSizes_[window] = QSize(description.outerWidth, description.outerHeight);
        mainWindows_[window] = std::move(entry);
        return window;
    }

    void showWindow(WindowId window) override {
        if (auto found = mainWindows_.find(window); found != mainWindows_.end()) {
            QtMainWindow& widget = *found->second.widget;
            // The size given is the outer one: the window manager's frame is taken off, on X
            // whenever the window manager tells it, before the window is mapped or later.
            std::unique_ptr<X11OuterSize>& outerSize = found->second.outerSize;
            if (!outerSize) {
                outerSize = std::make_unique<X11OuterSize>(
                    widget, QRect(widget.pos(), outerSizes_[window]));
            }
            widget.show();
            widget.surfaceContainer->setFocus();
            QCoreApplication::processEvents();
            if (!outerSize->active()) {
                // Elsewhere, what Qt knows of the frame by now.
                const QSize frame = widget.frameGeometry().size() - widget.size();
                if (!frame.isEmpty()) {
                    widget.resize(outerSizes_[window] - frame);
                }
            }
            return;
        }
        if (auto found = dialogs_.find(window); found != dialogs_.end()) {
            found->second->show();
            found->second->raise();
            found->second->activateWindow();
        }
    }

    void acceptDroppedFiles(WindowId window, bool accept) override {
        if (auto found = mainWindows_.find(window); found != mainWindows_.end()) {
            found->second.widget->setAcceptDrops(accept);
            found->second.widget->surface->acceptsDrops = accept;
        }
    }

    WindowHandle clientSurface(WindowId window) override {
        if (auto found = mainWindows_.find(window); found != mainWindows_.end()) {
            return WindowHandle{static_cast<QWindow*>(found->second.widget->surface)};
        }
        return WindowHandle{};
    }

    void enableMenuItem(WindowId window, std::uint32_t commandId, bool enabled) override {
        if (auto found = mainWindows_.find(window); found != mainWindows_.end()) {
            if (auto item = found->second.menuItems.find(commandId);
                item != found->second.menuItems.end()) {
                item->second->setEnabled(enabled);
            }
        }
    }

    void checkMenuRadioItem(WindowId window, std::uint32_t commandId) override {
        if (auto found = mainWindows_.find(window); found != mainWindows_.end()) {
            if (auto item = found->second.menuItems.find(commandId);
                item != found->second.menuItems.end() && item->second->isCheckable()) {
                item->second->setChecked(true); // its group unchecks the others
            }
        }
    }

    void setWindowTitle(WindowId window, std::string_view title) override {
        if (auto found = mainWindows_.find(window); found != mainWindows_.end()) {
            found->second.widget->setWindowTitle(
                QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
        }
    }

    bool setApplicationIcon(const std::string& imagePath) override {
        const QString path = QFile::decodeName(imagePath.c_str());
        if (!QFileInfo(path).isFile()) {
            return false;
        }
        const QIcon icon(path);
        if (icon.isNull() || icon.pixmap(32).isNull()) {
            return false;
        }
        QApplication::setWindowIcon(icon);
        return true;
    }

    bool peekMessage(Message& message) override {
        // Pumping Qt's events costs far more than an iteration of the run loop, so it is done
        // only when the queue has run dry and the pump interval has passed: no event waits
        // longer than that interval plus one pump.
        if (windows_.queue.empty()) {
            const std::int64_t now = readClockTicks();
            if (now - lastPumpTick_ >= pumpIntervalTicks_) {
                lastPumpTick_ = now;
                deleteEndedDialogs();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                holdWhileAMenuIsOpen();
            }
        }
        return takeMessage(windows_, message);
    }

    void waitForMessage(std::optional<std::chrono::nanoseconds> timeout) override {
        if (!windows_.queue.empty()) {
            return;
        }
        deleteEndedDialogs();
        waitForQtEvents(timeout, waitWake_);
        holdWhileAMenuIsOpen();
        lastPumpTick_ = readClockTicks();
    }

    std::intptr_t dispatchMessage(const Message& message) override {
        return callProcedure(windows_, message);
    }

    std::intptr_t sendMessage(const Message& message) override {
        return callProcedure(windows_, message);
    }

    void postQuitMessage(int exitCode) override {
        Message quit;
        quit.kind = MessageKind::quit;
        quit.exitCode = exitCode;
        postMessage(windows_, std::move(quit));
    }

    std::optional<std::string> chooseFileToOpen(WindowId owner,
                                                const OpenFileRequest& request) override {
        QFileDialog dialog(ownerWidget(owner), QString::fromStdString(request.title),
                           QFile::decodeName(request.initialFolder.c_str()));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        ++modalLoops_;
        const int result = dialog.exec();
        --modalLoops_;
        if (result != QDialog::Accepted) {
            return std::nullopt;
        }
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty() || chosen.front().isEmpty()) {
            return std::nullopt;
        }
        return QFile::encodeName(chosen.front()).toStdString();
    }

    void showErrorBox(WindowId owner, std::string_view title, std::string_view text) override {
        QMessageBox box(QMessageBox::Critical,
                        QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                        QMessageBox::Ok, ownerWidget(owner));
        ++modalLoops_;
        box.exec();
        --modalLoops_;
    }

    WindowId createDialog(const DialogTemplate& dialogTemplate, WindowId owner,
                          WindowProcedure procedure) override {
        const WindowId dialog = registerWindow(windows_, std::move(procedure));
        DialogEvents events;
        events.sliderMoved = [this, dialog](std::uint32_t id) {
            send(dialog, MessageKind::horizontalScroll, id);
        };
        events.checkBoxClicked = [this, dialog](std::uint32_t id) {
            send(dialog, MessageKind::command, id);
        };
        events.closeRequested = [this, dialog] { send(dialog, MessageKind::close, 0); };
        auto* widget = new QtTemplateDialog(dialogTemplate, ownerWidget(owner), std::move(events));
        const auto ownerEntry = mainWindows_.find(owner);
        widget->placeAt(ownerEntry != mainWindows_.end()
                            ? ownerEntry->second.widget->surfaceContainer
                            : nullptr);
        dialogs_[dialog] = widget;
        send(dialog, MessageKind::initDialog, 0);
        if (auto* focus = firstFocusableControl(dialogTemplate, *widget)) {
            focus->setFocus();
        }
        return dialog;
    }

    void endDialog(WindowId dialog, std::intptr_t) override {
        const auto found = dialogs_.find(dialog);
        if (found == dialogs_.end()) {
            return;
        }
        found->second->hide();
        // Deleted later, outside Qt's handling of whatever event led here.
        endedDialogs_.push_back(found->second);
        dialogs_.erase(found);
        unregisterWindow(windows_, dialog);
    }

    void setSliderRange(WindowId dialog, std::uint32_t controlId, int minimum,
                        int maximum) override {
        if (QSlider* slider = findSlider(dialog, controlId)) {
            const QSignalBlocker quiet(slider);
            slider->setRange(minimum, maximum);
            // A page is a fifth of the range, as on the usual track bar.
            slider->setPageStep(std::max(1, (maximum - minimum) / 5));
        }
    }

    void setSliderPosition(WindowId dialog, std::uint32_t controlId, int position) override {
        if (QSlider* slider = findSlider(dialog, controlId)) {
            const QSignalBlocker quiet(slider);
            slider->setValue(position); // clamped to the range by the slider
        }
    }

    int sliderPosition(WindowId dialog, std::uint32_t controlId) override {
        if (QSlider* slider = findSlider(dialog, controlId)) {
            return slider->value();
        }
        return 0;
    }

    void setCheckBox(WindowId dialog, std::uint32_t controlId, bool checked) override {
        if (QCheckBox* box = findCheckBox(dialog, controlId)) {
            box->setChecked(checked);
        }
    }

    bool isCheckBoxChecked(WindowId dialog, std::uint32_t controlId) override {
        if (QCheckBox* box = findCheckBox(dialog, controlId)) {
            return box->isChecked();
        }
        return false;
    }

    void setControlText(WindowId dialog, std::uint32_t controlId, std::string_view text) override {
        const auto found = dialogs_.find(dialog);
        if (found == dialogs_.end()) {
            return;
        }
        if (auto* label = dynamic_cast<QLabel*>(found->second->control(controlId))) {
            label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
    }

protected:
    // Key events meant for the main window, whichever of its parts has the focus, become
    // messages of the main window. Keys held with Alt stay with Qt (menu mnemonics), and so
    // does every key while a menu is open: X may deliver them to the main window, and Qt hands
    // them to the menu only after this filter (Esc closes the menu, not the program).
    bool eventFilter(QObject* target, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
            return false;
        }
        if (QApplication::activePopupWidget() != nullptr) {
            return false;
        }
        const WindowId window = mainWindowOf(target);
        if (window == noWindow) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers().testFlag(Qt::AltModifier) || key->key() == Qt::Key_Alt) {
            return false;
        }
        if (type == QEvent::KeyRelease && key->isAutoRepeat()) {
            return true; // auto-repeat is a run of key-downs; the key-up comes on release
        }
        Message message;
        message.window = window;
        message.kind = type == QEvent::KeyPress ? MessageKind::keyDown : MessageKind::keyUp;
        message.key = keyCodeFromQtKey(key->key(), key->modifiers(), key->nativeScanCode());
        postMessage(windows_, std::move(message));
        return true;
    }

private:
    void post(WindowId window, MessageKind kind) {
        Message message;
        message.window = window;
        message.kind = kind;
        postMessage(windows_, std::move(message));
    }

    // A size or exposure of a main window. While a modal dialog's loop runs, the run loop does
    // not take messages: these go to the window procedure at once, as a system's modal loop
    // dispatches them, so that the window shows its picture again under the dialog.
    void deliverWindowChange(Message message) {
        if (modalLoops_ > 0) {
            callProcedure(windows_, message);
        } else {
            postMessage(windows_, std::move(message));
        }
    }

    static bool aMenuIsOpen() {
        return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    }

    // An open menu holds the run loop, as the modal loop that runs a menu elsewhere does: no
    // instruction runs and no frame is presented until it closes, while the timers count on.
    // Qt's menus have no loop of their own, so the pump keeps handling Qt's events here until
    // none is open (going from one menu of the bar to the next included); sizes and exposures
    // meanwhile reach the window procedure at once, and the chosen command waits in the queue.
    // A timer wakes the wait now and then, so that a menu closed without an event of its own is
    // noticed.
    void holdWhileAMenuIsOpen() {
        if (!aMenuIsOpen()) {
            return;
        }
        ++modalLoops_;
        QTimer wake;
        wake.start(menuHoldWakeInterval);
        while (aMenuIsOpen()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        --modalLoops_;
        lastPumpTick_ = readClockTicks();
    }

    void send(WindowId window, MessageKind kind, std::uint32_t id) {
        Message message;
        message.window = window;
        message.kind = kind;
        message.id = id;
        callProcedure(windows_, message);
    }

    void buildMenu(QtMainWindow& widget, WindowId window, MenuTemplate menu,
                   std::map<std::uint32_t, QAction*>& items) {
        std::map<std::string, QMenu*> menus;
        std::map<std::pair<std::string, std::string>, QMenu*> submenus;
        const MenuItemTemplate* previous = nullptr;
        QActionGroup* radioGroup = nullptr;
        for (const MenuItemTemplate& item : menu) {
            QMenu*& owner = menus[item.menuTitle];
            if (owner == nullptr) {
                owner = widget.menuBar()->addMenu(QString::fromUtf8(item.menuTitle));
            }
            QMenu* target = owner;
            if (item.submenuTitle != nullptr) {
                QMenu*& submenu = submenus[{item.menuTitle, item.submenuTitle}];
                if (submenu == nullptr) {
                    submenu = owner->addMenu(QString::fromUtf8(item.submenuTitle));
                }
                target = submenu;
            }
            const bool groupGoesOn = previous != nullptr && previous->radio &&
                                     !previous->separator && sameMenu(*previous, item);
            previous = &item;
            if (item.separator) {
                target->addSeparator();
                continue;
            }
            // The text after the tab is shown as the key name; no shortcut is made of it.
            QAction* action = target->addAction(QString::fromUtf8(item.text));
            action->setEnabled(!item.grayed);
            if (item.radio) {
                if (!groupGoesOn || radioGroup == nullptr) {
                    radioGroup = new QActionGroup(target);
                    radioGroup->setExclusive(true);
                }
                action->setCheckable(true);
                action->setChecked(item.checked);
                radioGroup->addAction(action);
            }
            const std::uint32_t id = item.commandId;
            QObject::connect(action, &QAction::triggered, this, [this, window, id] {
                Message command;
                command.window = window;
                command.kind = MessageKind::command;
                command.id = id;
                postMessage(windows_, std::move(command));
            });
            items[id] = action;
        }
    }

    WindowId mainWindowOf(QObject* target) const {
        for (const auto& [id, entry] : mainWindows_) {
            QtMainWindow* widget = entry.widget;
            if (target == widget->surface || target == widget->windowHandle()) {
                return id;
            }
            if (auto* targetWidget = qobject_cast<QWidget*>(target);
                targetWidget != nullptr && targetWidget->window() == widget) {
                return id;
            }
        }
        return noWindow;
    }

    QWidget* ownerWidget(WindowId owner) const {
        const auto found = mainWindows_.find(owner);
        return found != mainWindows_.end() ? found->second.widget : nullptr;
    }

    QSlider* findSlider(WindowId dialog, std::uint32_t controlId) const {
        const auto found = dialogs_.find(dialog);
        return found != dialogs_.end() ? found->second->slider(controlId) : nullptr;
    }

    QCheckBox* findCheckBox(WindowId dialog, std::uint32_t controlId) const {
        const auto found = dialogs_.find(dialog);
        return found != dialogs_.end() ? found->second->checkBox(controlId) : nullptr;
    }

    static QWidget* firstFocusableControl(const DialogTemplate& dialogTemplate,
                                          const QtTemplateDialog& dialog) {
        for (const DialogControlTemplate& control : dialogTemplate.controls) {
            if (control.tabStop && control.id != 0) {
                return dialog.control(control.id);
            }
        }
        return nullptr;
    }

    void deleteEndedDialogs() {
        for (QtTemplateDialog* dialog : endedDialogs_) {
            delete dialog;
        }
        endedDialogs_.clear();
    }

    QApplication application_;
    QSurfaceFormat clientSurfaceFormat_; // the graphics layer's, for every main window
    WindowProcedures windows_;
    std::map<WindowId, QtMainWindowEntry> mainWindows_;
    std::map<WindowId, QSize> outerSizes_;
    std::map<WindowId, QtTemplateDialog*> dialogs_;
    std::vector<QtTemplateDialog*> endedDialogs_;
    QTimer waitWake_; // ends a timed waitForMessage
    std::int64_t lastPumpTick_ = 0;
    std::int64_t pumpIntervalTicks_ = 0;
    int modalLoops_ = 0; // modal dialogs and held menus whose loop runs now
};

// Qt keeps references to these for the life of the application object.
int qtArgumentCount = 1;
char* qtArguments[2] = {nullptr, nullptr};

} // namespace

QtWindowSystemStart startQtWindowSystem(const char* programName,
                                        const QSurfaceFormat& clientSurfaceFormat) {
    QtWindowSystemStart start;
    if (!hasEnvironment("DISPLAY") && !hasEnvironment("WAYLAND_DISPLAY") &&
        !hasEnvironment("QT_QPA_PLATFORM")) {
        start.failure = "no display to open a window on (DISPLAY is not set)";
        return start;
    }
    qInstallMessageHandler(handleQtMessage);
    static std::string name = programName != nullptr ? programName : "tinkerloom";
    qtArguments[0] = name.data();
    // Qt takes the windows' class from the application's name, which otherwise follows the
    // program file's name.
    QCoreApplication::setApplicationName(QString::fromLatin1(windowClassName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopEntryName));
    settleQtThreadsAtExit();
    start.windows =
        std::make_unique<QtWindowSystem>(qtArgumentCount, qtArguments, clientSurfaceFormat);
    return start;
}

} // namespace tinkerloom::platform
