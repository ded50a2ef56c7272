/*
 * Remembers how late recent waits ended and turns that into the time to spin before a due step.
 */
#include "app/wake_lateness.hpp"

#include <algorithm>
#include <functional>

namespace tinkerloom {

namespace {

std::int64_t ticksOf(std::chrono::nanoseconds duration, std::int64_t ticksPerSecond) {
    return static_cast<std::int64_t>(static_cast<double>(duration.count()) *
                                     static_cast<double>(ticksPerSecond) / 1e9);
}

} // namespace

void noteWake(WakeLateness& lateness, std::int64_t lateTicks) {
    lateness.lateTicks[lateness.next] = std::max<std::int64_t>(lateTicks, 0);
    lateness.next = (lateness.next + 1) % WakeLateness::remembered;
    // A copy, since nth_element reorders and the ring must stay in order of age. Latenesses of
    // 900, 700, 500, 40 and otherwise 0 leave 40 at index 3, the fourth greatest.
    std::array<std::int64_t, WakeLateness::remembered> latestFirst = lateness.lateTicks;
    const auto covered = latestFirst.begin() + WakeLateness::leftUncovered;
    std::nth_element(latestFirst.begin(), covered, latestFirst.end(), std::greater<>());
    lateness.coveredTicks = *covered;
}

std::int64_t spinTicks(const WakeLateness& lateness, std::int64_t ticksPerSecond) {
    return std::min(ticksOf(shortestSpin, ticksPerSecond) + lateness.coveredTicks,
                    ticksOf(longestSpin, ticksPerSecond));
}

} // namespace tinkerloom
