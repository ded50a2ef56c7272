// The clock on Windows: the performance counter in its own ticks.
#include "platform/system/clock.hpp"

#include <windows.h>

namespace tinkerloom::platform {

std::int64_t readClockTicks() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<std::int64_t>(counter.QuadPart);
}

std::int64_t clockTicksPerSecond() {
    // Fixed at boot; read once.
    static const std::int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return static_cast<std::int64_t>(value.QuadPart);
    }();
    return frequency;
}

} // namespace tinkerloom::platform
