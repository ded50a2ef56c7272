// Suspending and yielding the calling thread.
#pragma once

namespace tinkerloom::platform {

// Suspends the calling thread for at least `milliseconds`.
void sleepMilliseconds(int milliseconds);

// Gives the rest of the thread's time slice to any other ready thread, else returns at once.
void yieldProcessor();

} // namespace tinkerloom::platform
