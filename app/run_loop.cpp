/*
 * Drives the program until a quit message arrives. Each iteration takes at most one window
 * message, steps the machine if a program is loaded and not paused, then yields the processor.
 */
#include "app/run_loop.hpp"

#include "core/pacing.hpp"
#include "platform/system/sleep.hpp"

namespace tinkerloom {

bool runLoopIteration(Application& app) {
    bool quit = false;
    platform::Message message;
    if (app.windows->peekMessage(message)) {
        app.windows->dispatchMessage(message);
        quit = message.kind == platform::MessageKind::quit;
    }
    if (app.romLoaded != 0 && app.paused == 0) {
        stepPaced(*app.machine, *app.counter);
    }
    platform::yieldProcessor();
    return quit;
}

void runMainLoop(Application& app) {
    while (!runLoopIteration(app)) {
    }
}

} // namespace tinkerloom
