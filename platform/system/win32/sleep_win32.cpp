#include "platform/system/sleep.hpp"
#include "platform/system/win32/wait_timer.hpp"

#include <windows.h>
#include <algorithm>

namespace tinkerloom::platform {

namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

HMODULE ntdll() {
    static const HMODULE module = GetModuleHandleW(L"ntdll.dll");
    return module;
}

// Wine accepts the flag of high-resolution timers but ignores it: its timers, kept by its
// server, count in milliseconds.
bool runsUnderWine() {
    static const bool wine =
        ntdll() != nullptr && GetProcAddress(ntdll(), "wine_get_version") != nullptr;
    return wine;
}

// Closed when its thread ends.
struct ThreadTimer {
    ThreadTimer() {
        handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
        precise = handle != nullptr && !runsUnderWine();
        if (handle == nullptr) {
            // Before Windows 10 1803 there are no high-resolution timers.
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
    bool precise = false;
};

ThreadTimer& threadTimer() {
    thread_local ThreadTimer timer;
    return timer;
}

// Negative: a time relative to now, in units of 100 ns; at least one unit.
LARGE_INTEGER relativeDueTime(std::chrono::nanoseconds duration) {
    LARGE_INTEGER due;
    due.QuadPart = -std::max<LONGLONG>(1, static_cast<LONGLONG>((duration.count() + 99) / 100));
    return due;
}

// NtDelayExecution sleeps in units of 100 ns. Windows rounds its sleep to the timer tick, as
// Sleep does; Wine sleeps on the host's clock, to the microsecond, where its waitable timers
// count in milliseconds.
using DelayExecution = LONG(WINAPI*)(BOOLEAN alertable, const LARGE_INTEGER* interval);

DelayExecution delayExecution() {
    static const DelayExecution function =
        ntdll() != nullptr ? reinterpret_cast<DelayExecution>(reinterpret_cast<void*>(
                                 GetProcAddress(ntdll(), "NtDelayExecution")))
                           : nullptr;
    return function;
}

} // namespace

void* armThreadWaitTimer(std::chrono::nanoseconds duration) {
    const ThreadTimer& timer = threadTimer();
    if (timer.handle == nullptr) {
        return nullptr;
    }
    const LARGE_INTEGER due = relativeDueTime(duration);
    if (!SetWaitableTimer(timer.handle, &due, 0, nullptr, nullptr, FALSE)) {
        return nullptr;
    }
    return timer.handle;
}

bool threadWaitTimerIsPrecise() {
    return threadTimer().precise;
}

void sleepMilliseconds(int milliseconds) {
    Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
}

void sleepFor(std::chrono::nanoseconds duration) {
    if (duration.count() <= 0) {
        return;
    }
    if (threadWaitTimerIsPrecise()) {
        if (void* timer = armThreadWaitTimer(duration)) {
            WaitForSingleObject(static_cast<HANDLE>(timer), INFINITE);
            return;
        }
    }
    if (const DelayExecution delay = delayExecution()) {
        const LARGE_INTEGER interval = relativeDueTime(duration);
        delay(FALSE, &interval);
        return;
    }
    Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(duration).count()));
}

void yieldProcessor() {
    SwitchToThread();
}

} // namespace tinkerloom::platform
