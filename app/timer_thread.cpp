#include "app/timer_thread.hpp"

#include "core/pacing.hpp"

namespace tinkerloom {

TimerThread::TimerThread(Machine& machine, std::chrono::milliseconds period)
    : machine_(machine), period_(period),
      thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

void TimerThread::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        countTimersDown(machine_);
        // Nothing notifies but the stop request: this is the sleep between two passes.
        wake_.wait_for(lock, stop, period_, [] { return false; });
    }
}

} // namespace tinkerloom
