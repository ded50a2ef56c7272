/*
 * Runs one blocking round of Qt's event handling, bounded by the caller's timer, or sleeps when
 * the timeout is too short for that timer.
 */
#include "qt_event_wait.hpp"

#include "platform/system/sleep.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

namespace tinkerloom::platform {

void waitForQtEvents(std::optional<std::chrono::nanoseconds> timeout, QTimer& wake) {
    constexpr QEventLoop::ProcessEventsFlags waiting =
        QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents;
    if (!timeout) {
        QCoreApplication::processEvents(waiting);
        return;
    }
    // Rounded down, so the timer never asks for more than is left: 5.7 ms gives a 4 ms timer,
    // while 1.9 ms gives 0 and is slept.
    const auto timerPart =
        std::chrono::floor<std::chrono::milliseconds>(*timeout - qtTimerLateness);
    if (timerPart.count() < 1) {
        sleepFor(*timeout);
        return;
    }
    // The timer's event ends the wait when nothing else does first.
    wake.start(timerPart);
    QCoreApplication::processEvents(waiting);
    wake.stop();
}

} // namespace tinkerloom::platform
