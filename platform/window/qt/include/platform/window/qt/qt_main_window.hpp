// The Qt widgets of the main window: the window with its menu bar, and its client area, a
// native OpenGL surface embedded as the central widget.
#pragma once

#include <QtGui/QSurfaceFormat>
#include <QtGui/QWindow>
#include <QtWidgets/QMainWindow>
#include <functional>
#include <string>
#include <vector>

class QMimeData;

namespace tinkerloom::platform {

// What the widgets report; the window system turns each into a message.
struct MainWindowEvents {
    std::function<void()> closeRequested;
    std::function<void(std::vector<std::string>)> filesDropped;
    std::function<void(int width, int height, bool minimised)> resized;
    std::function<void()> exposed;
};

// The local files a drag carries, in order; empty when it carries none.
std::vector<std::string> localFilesOf(const QMimeData* data);

class QtClientSurface final : public QWindow {
public:
    // `format` is the graphics layer's, which draws into the surface.
    QtClientSurface(MainWindowEvents& events, const QSurfaceFormat& format);
    bool acceptsDrops = false;

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MainWindowEvents& events_;
};

class QtMainWindow final : public QMainWindow {
public:
    explicit QtMainWindow(MainWindowEvents events);
    MainWindowEvents events;
    QtClientSurface* surface = nullptr;
    QWidget* surfaceContainer = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace tinkerloom::platform
