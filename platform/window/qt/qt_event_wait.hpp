// Waiting for Qt's events with a timeout that is met to well under a millisecond.
#pragma once

#include <chrono>
#include <optional>

class QTimer;

namespace tinkerloom::platform {

// Qt's timers count in whole milliseconds and its wait may end up to one late: a timed wait
// stops this much short of its end, and the rest of it is slept on the system's clock.
inline constexpr std::chrono::milliseconds qtTimerLateness{1};

// Waits until Qt has handled at least one event and handles what came, for at most `timeout`
// when one is given. A timeout too short for Qt's timers is slept instead, without Qt's events,
// which then wait at most that long. `wake` is a single-shot precise timer the caller keeps.
void waitForQtEvents(std::optional<std::chrono::nanoseconds> timeout, QTimer& wake);

} // namespace tinkerloom::platform
