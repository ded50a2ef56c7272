/*
 * Supplies the application's tick counter by forwarding both the reading and its rate to the
 * platform clock.
 */
#include "app/platform_tick_counter.hpp"

#include "platform/system/clock.hpp"

namespace tinkerloom {

std::int64_t PlatformTickCounter::readTicks() {
    return platform::readClockTicks();
}

std::int64_t PlatformTickCounter::ticksPerSecond() {
    return platform::clockTicksPerSecond();
}

} // namespace tinkerloom
