// The calling thread's waitable timer, for waits that must end on time: Sleep and the timeouts
// of the wait functions count in the system's timer ticks (15.6 ms unless a program asks for
// finer), a high-resolution waitable timer does not.
#pragma once

#include <chrono>

namespace tinkerloom::platform {

// The calling thread's timer (high-resolution where the system has them, else an ordinary
// waitable timer), set to be signalled once after `duration`: a HANDLE to wait on. nullptr when
// no timer could be made or set.
void* armThreadWaitTimer(std::chrono::nanoseconds duration);

// Whether the calling thread's timer is a high-resolution one. An ordinary one may be signalled
// up to a timer tick late (under Wine, up to a millisecond).
bool threadWaitTimerIsPrecise();

} // namespace tinkerloom::platform
