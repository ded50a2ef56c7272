/*
 * Reads std::chrono's steady clock as raw tick counts, together with their rate.
 */
#include "platform/system/clock.hpp"

#include <chrono>

namespace tinkerloom::platform {

using SteadyClock = std::chrono::steady_clock;

std::int64_t readClockTicks() {
    return static_cast<std::int64_t>(SteadyClock::now().time_since_epoch().count());
}

// A period of 1/1000000000 second gives 1000000000.
std::int64_t clockTicksPerSecond() {
    return static_cast<std::int64_t>(SteadyClock::period::den / SteadyClock::period::num);
}

} // namespace tinkerloom::platform
