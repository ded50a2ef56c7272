// The main loop: each iteration takes at most one message and hands it to its window, steps
// the machine once while a program is loaded and running, and yields the processor. It never
// waits for a message.
#pragma once

#include "app/application.hpp"

namespace tinkerloom {

// One iteration. Returns true when it took the quit message: the loop then ends, after this
// iteration's step and yield.
bool runLoopIteration(Application& app);

// Iterates until the quit message has been taken.
void runMainLoop(Application& app);

} // namespace tinkerloom
