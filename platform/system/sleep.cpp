#include "platform/system/sleep.hpp"

#include <cerrno>
#include <sys/prctl.h>
#include <thread>
#include <time.h>

namespace tinkerloom::platform {

namespace {

constexpr long nanosecondsPerSecond = 1'000'000'000;

// Linux lets a sleep end up to the thread's timer slack late (50 us unless set) so that wakes
// can be grouped; a paced loop wants its wake as early as it can get it.
void takeTheSmallestTimerSlack() {
    thread_local const bool taken = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    static_cast<void>(taken);
}

} // namespace

void sleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void sleepFor(std::chrono::nanoseconds duration) {
    if (duration.count() <= 0) {
        return;
    }
    takeTheSmallestTimerSlack();
    // An end on the monotonic clock (std::chrono::steady_clock's), so that a signal that wakes
    // the sleep early does not stretch it when the sleep starts again.
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    const long long total = static_cast<long long>(end.tv_nsec) + duration.count();
    end.tv_sec += static_cast<time_t>(total / nanosecondsPerSecond);
    end.tv_nsec = static_cast<long>(total % nanosecondsPerSecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) == EINTR) {
    }
}

void yieldProcessor() {
    std::this_thread::yield();
}

} // namespace tinkerloom::platform
