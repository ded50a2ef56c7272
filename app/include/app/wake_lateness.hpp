// How late the run loop's waits come back, so that the wait before a step that falls due ends
// early enough for the step to be met on time by spinning the last stretch.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tinkerloom {

// The lateness of the last 32 wakes. The spin covers all of them but the three that came back
// latest: a system that wakes its threads late every time (one whose timers count in
// milliseconds) is met, while a rare wake that came late because the processor was busy
// elsewhere, which tells nothing of the next one, costs no spinning afterwards.
struct WakeLateness {
    static constexpr std::size_t remembered = 32;
    static constexpr std::size_t leftUncovered = 3;
    std::array<std::int64_t, remembered> lateTicks{};
    std::size_t next = 0;          // where the next wake's lateness goes
    std::int64_t coveredTicks = 0; // the greatest lateness but the `leftUncovered` greatest
    // The due step the last wait was made for, or that was spun for from the start because
    // the spin was longer than the time left: such a step counts as a punctual wake, so that
    // late wakes stop counting after 32 steps even when they leave no time to wait.
    std::int64_t lastDueTick = 0;
};

// The stretch before a due step that is always spun, however punctual the wakes, and the most
// that ever is, however late they come.
inline constexpr std::chrono::microseconds shortestSpin{50};
inline constexpr std::chrono::milliseconds longestSpin{2};

// Takes in how late one wait came back after the counter reading it was asked to end at (0 or
// less: on time, or ended early by a message), in counter ticks.
void noteWake(WakeLateness& lateness, std::int64_t lateTicks);

// How long before a due step the wait for it is to end, in counter ticks: the shortest spin and
// the lateness covered, at most the longest spin.
std::int64_t spinTicks(const WakeLateness& lateness, std::int64_t ticksPerSecond);

} // namespace tinkerloom
