// Suspending and yielding the calling thread.
#pragma once

#include <chrono>

namespace tinkerloom::platform {

// Suspends the calling thread for at least `milliseconds`.
void sleepMilliseconds(int milliseconds);

// Suspends the calling thread for at least `duration`, waking as soon after it as the system
// can: on a high-resolution timer, with no slack of its own added (on Linux, the thread's timer
// slack is made as small as it goes at its first call). Returns at once for a duration of zero
// or less.
void sleepFor(std::chrono::nanoseconds duration);

// Gives the rest of the thread's time slice to any other ready thread, else returns at once.
void yieldProcessor();

} // namespace tinkerloom::platform
