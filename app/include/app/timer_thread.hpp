// The timer thread: counts the machine's delay and sound timers down every 16 ms, whatever the
// run state, for as long as the TimerThread object lives. Declare it after the Machine it
// counts: on every way out of that scope, an early return or an exception included, it is
// stopped and joined before the Machine is freed.
#pragma once

#include "core/pacing.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tinkerloom {

struct Machine;

class TimerThread {
public:
    // Starts the thread: one pass of the timers at once, then one every `period`.
    explicit TimerThread(Machine& machine, std::chrono::milliseconds period = timerPassPeriod);
    // Asks the thread to stop and joins it. The thread waits for its next pass on a condition
    // that the stop request wakes, so this returns at once rather than after the period.
    ~TimerThread() = default;
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

private:
    void run(std::stop_token stop);

    Machine& machine_;
    const std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    // Last, so that it starts after (and is stopped and joined before) what it uses.
    std::jthread thread_;
};

} // namespace tinkerloom
