#include "platform/system/sleep.hpp"
#include "platform/system/win32/wait_timer.hpp"

#include <windows.h>
#include <algorithm>

namespace tinkerloom::platform {

namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// Closed when its thread ends.
struct ThreadTimer {
    ThreadTimer() {
        handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
        if (handle == nullptr) {
            // Before Windows 10 1803 (and under Wine) there are no high-resolution timers.
            handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        }
    }
    ~ThreadTimer() {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;
    HANDLE handle = nullptr;
};

} // namespace

void* armThreadWaitTimer(std::chrono::nanoseconds duration) {
    thread_local const ThreadTimer timer;
    if (timer.handle == nullptr) {
        return nullptr;
    }
    // Negative: a time relative to now, in units of 100 ns; at least one unit.
    LARGE_INTEGER due;
    due.QuadPart = -std::max<LONGLONG>(1, static_cast<LONGLONG>((duration.count() + 99) / 100));
    if (!SetWaitableTimer(timer.handle, &due, 0, nullptr, nullptr, FALSE)) {
        return nullptr;
    }
    return timer.handle;
}

void sleepMilliseconds(int milliseconds) {
    Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
}

void sleepFor(std::chrono::nanoseconds duration) {
    if (duration.count() <= 0) {
        return;
    }
    if (void* timer = armThreadWaitTimer(duration)) {
        WaitForSingleObject(static_cast<HANDLE>(timer), INFINITE);
        return;
    }
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration);
    Sleep(static_cast<DWORD>(milliseconds.count()));
}

void yieldProcessor() {
    SwitchToThread();
}

} // namespace tinkerloom::platform
