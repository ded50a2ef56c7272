// A monotonic high-resolution clock in its own ticks.
#pragma once

#include <cstdint>

namespace tinkerloom::platform {

// The current reading of the monotonic clock; never goes backwards while the process runs.
std::int64_t readClockTicks();

// Ticks of readClockTicks per second, constant for the life of the process.
std::int64_t clockTicksPerSecond();

} // namespace tinkerloom::platform
