// The timer thread: counts the delay and sound timers down every 16 ms until it is asked to
// stop, whatever the run state, and startPacing, which starts it and sets the clocks.
#pragma once

#include <atomic>
#include <thread>

namespace tinkerloom {

struct Machine;
class TickCounter;

// Suspends the calling thread for the given milliseconds.
using SleepFunction = void (*)(int milliseconds);

inline constexpr int timerPassMilliseconds = 16;

struct TimerThread {
    std::thread thread;
    std::atomic<bool> stopRequested{false};
};

// The thread's body: with no machine it ends at once; otherwise, until a stop is requested,
// one pass of the timers (each non-zero timer down by one) followed by a 16 ms sleep.
void timerThreadMain(Machine* machine, std::atomic<bool>& stopRequested, SleepFunction sleep);

// Starts the timer thread on the machine's timers, then reads the counter into both clocks,
// sets the default settings and resets the machine.
void startPacing(Machine& machine, TimerThread& timerThread, TickCounter& counter,
                 SleepFunction sleep);
void startPacing(Machine& machine, TimerThread& timerThread, TickCounter& counter);

// Asks the thread to stop and waits until it has; a thread never started is left alone.
void stopTimerThread(TimerThread& timerThread);

} // namespace tinkerloom
