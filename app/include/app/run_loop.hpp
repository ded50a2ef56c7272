// The main loop: each iteration takes at most one message and hands it to its window, steps
// the machine once while a program is loaded and running, and then, when it took no message,
// waits for what comes next. With no program, or paused, that is the next message, however
// long it takes (an open menu or Open dialog holds the loop in the window system meanwhile).
// While a program runs at finite rates it is the next message or the next step that runs an
// instruction or presents a frame, whichever comes first: the wait ends a little before that
// step is due (longer before when the system's wakes have come late lately) and the loop spins
// the rest, so that the step runs on time. At an unlimited rate, or in smooth mega mode, every
// step is due and the loop only yields the processor.
#pragma once

#include "app/application.hpp"

namespace tinkerloom {

// One iteration. Returns true when it took the quit message: the loop then ends, after this
// iteration's step, without waiting.
bool runLoopIteration(Application& app);

// Iterates until the quit message has been taken.
void runMainLoop(Application& app);

} // namespace tinkerloom
