/*
 * Turns Qt events of the main window and its client surface into calls of the MainWindowEvents
 * callbacks. The window holds its own set of callbacks, while the surface keeps only a reference,
 * so the set it is given must outlive it. Drops can reach either of the two, and both read the
 * paths through localFilesOf; the surface also consults acceptsDrops. The callbacks are called
 * without a check for empty ones, so each must be set before its event can arrive.
 */
#include "platform/window/qt/qt_main_window.hpp"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QExposeEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QWindowStateChangeEvent>

namespace tinkerloom::platform {

std::vector<std::string> localFilesOf(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        // File names are bytes, not always UTF-8: take them from the percent-encoded path,
        // since decoding it as text would replace the bytes that are not UTF-8.
        std::string path;
        // Without a host, "/a%20b" becomes "/a b" and "%FF" stays the single byte 0xFF. With a
        // host, the path alone would lose the host's name, so toLocalFile builds the full name.
        if (url.host().isEmpty()) {
            path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                       .toStdString();
        } else {
            path = QFile::encodeName(url.toLocalFile()).toStdString();
        }
        if (!path.empty()) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

namespace {

// Accepts a drag that carries at least one local file.
template <typename DragEvent>
void acceptFileDrag(DragEvent* event) {
    if (!localFilesOf(event->mimeData()).empty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

} // namespace

QtClientSurface::QtClientSurface(MainWindowEvents& events, const QSurfaceFormat& format)
    : events_(events) {
    // Type and format take effect when the native window is created, so they are set here, before
    // that.
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(format);
}

bool QtClientSurface::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (acceptsDrops) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            acceptFileDrag(static_cast<QDragMoveEvent*>(event));
        } else {
            event->ignore();
        }
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        std::vector<std::string> paths = localFilesOf(drop->mimeData());
        // A drop is checked again even after its drag was accepted, so filesDropped does not
        // receive an empty list from here.
        if (!acceptsDrops || paths.empty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        events_.filesDropped(std::move(paths));
        return true;
    }
    default:
        return QWindow::event(event);
    }
}

void QtClientSurface::exposeEvent(QExposeEvent*) {
    events_.exposed();
}

void QtClientSurface::resizeEvent(QResizeEvent* event) {
    // The size event carries no window state, so minimised is false here; changeEvent reports the
    // real state.
    events_.resized(event->size().width(), event->size().height(), false);
}

QtMainWindow::QtMainWindow(MainWindowEvents windowEvents) : events(std::move(windowEvents)) {}

void QtMainWindow::closeEvent(QCloseEvent* event) {
    // The window stays; the program decides what a close request means.
    event->ignore();
    events.closeRequested();
}

void QtMainWindow::changeEvent(QEvent* event) {
    // A state change may come while surface is still null. Otherwise the surface's current size
    // goes out with the flag, so minimising is told by the flag, whatever the size.
    if (event->type() == QEvent::WindowStateChange && surface != nullptr) {
        events.resized(surface->width(), surface->height(), isMinimized());
    }
    QMainWindow::changeEvent(event);
}

void QtMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    acceptFileDrag(event);
}

void QtMainWindow::dragMoveEvent(QDragMoveEvent* event) {
    acceptFileDrag(event);
}

void QtMainWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = localFilesOf(event->mimeData());
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    events.filesDropped(std::move(paths));
}

} // namespace tinkerloom::platform
