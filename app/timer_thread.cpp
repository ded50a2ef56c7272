#include "app/timer_thread.hpp"

#include "app/pacing.hpp"
#include "platform/system/sleep.hpp"

namespace tinkerloom {

void timerThreadMain(Machine* machine, std::atomic<bool>& stopRequested, SleepFunction sleep) {
    if (machine == nullptr) {
        return;
    }
    while (!stopRequested.load(std::memory_order_acquire)) {
        countTimersDown(*machine);
        sleep(timerPassMilliseconds);
    }
}

void startPacing(Machine& machine, TimerThread& timerThread, TickCounter& counter,
                 SleepFunction sleep) {
    timerThread.stopRequested.store(false, std::memory_order_release);
    timerThread.thread =
        std::thread(timerThreadMain, &machine, std::ref(timerThread.stopRequested), sleep);
    initialisePacing(machine, counter);
}

void startPacing(Machine& machine, TimerThread& timerThread, TickCounter& counter) {
    startPacing(machine, timerThread, counter, &platform::sleepMilliseconds);
}

void stopTimerThread(TimerThread& timerThread) {
    timerThread.stopRequested.store(true, std::memory_order_release);
    if (timerThread.thread.joinable()) {
        timerThread.thread.join();
    }
}

} // namespace tinkerloom
