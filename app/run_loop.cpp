/*
 * Drives the program: each iteration takes at most one message, steps the machine if a program is
 * loaded and not paused, then waits or yields unless it is quitting. Dispatch comes before the
 * step, so a command handled there takes effect in the same iteration. With no message taken, the
 * wait ends shortly before the next due step, and later iterations spin through the rest.
 */
#include "app/run_loop.hpp"

#include "core/pacing.hpp"
#include "platform/system/sleep.hpp"

namespace tinkerloom {

namespace {

std::chrono::nanoseconds durationOf(std::int64_t ticks, std::int64_t ticksPerSecond) {
    return std::chrono::nanoseconds(static_cast<std::int64_t>(static_cast<double>(ticks) * 1e9 /
                                                              static_cast<double>(ticksPerSecond)));
}

// Waits for the next message, or for a little before the next due step when a program runs.
void waitForWhatComesNext(Application& app, bool running) {
    if (!running) {
        app.windows->waitForMessage(std::nullopt);
        return;
    }
    const std::optional<std::int64_t> due = nextStepDueTick(*app.machine);
    if (!due) {
        platform::yieldProcessor();
        return;
    }
    TickCounter& counter = *app.counter;
    const std::int64_t frequency = counter.ticksPerSecond();
    const std::int64_t now = counter.readTicks();
    WakeLateness& lateness = app.wakeLateness;
    const std::int64_t waitEnd = *due - spinTicks(lateness, frequency);
    if (waitEnd <= now) {
        // Spinning brings the loop here many times for one due step; without this test each pass
        // would note a punctual wake and push the real ones out of the 32 remembered.
        if (lateness.lastDueTick != *due) {
            lateness.lastDueTick = *due;
            noteWake(lateness, 0);
        }
        platform::yieldProcessor(); // the last stretch is spun
        return;
    }
    lateness.lastDueTick = *due;
    app.windows->waitForMessage(durationOf(waitEnd - now, frequency));
    const std::int64_t woken = counter.readTicks();
    // A message that ends the wait early gives a negative number, which noteWake counts as 0.
    noteWake(lateness, woken - waitEnd);
}

} // namespace

bool runLoopIteration(Application& app) {
    bool quit = false;
    platform::Message message;
    const bool tookMessage = app.windows->peekMessage(message);
    if (tookMessage) {
        app.windows->dispatchMessage(message);
        quit = message.kind == platform::MessageKind::quit;
    }
    const bool running = app.romLoaded != 0 && app.paused == 0;
    if (running) {
        stepPaced(*app.machine, *app.counter);
    }
    if (quit) {
        return true;
    }
    if (tookMessage) {
        // More may be waiting behind it.
        platform::yieldProcessor();
    } else {
        waitForWhatComesNext(app, running);
    }
    return false;
}

void runMainLoop(Application& app) {
    while (!runLoopIteration(app)) {
    }
}

} // namespace tinkerloom
