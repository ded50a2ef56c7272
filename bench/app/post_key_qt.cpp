// A key press for the Qt backend: a key event posted to the client surface's QWindow.
#include "bench/app/main_loop_measure.hpp"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>

namespace tinkerloom::bench {

void postKeyPress(Application& app) {
    auto* surface = static_cast<QWindow*>(app.windows->clientSurface(app.mainWindow).native);
    QCoreApplication::postEvent(surface,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier));
}

} // namespace tinkerloom::bench
