// Machine time of a headless run. The counter runs at 1 GHz, as the program's does, and
// instruction k runs at k / rate seconds, so that a run does the same on every machine.
#pragma once

#include <cstdint>

namespace tinkerloom::runner {

inline constexpr std::int64_t machineTicksPerSecond = 1'000'000'000;
// The timer thread counts both timers down once every 16 ms.
inline constexpr std::int64_t timerPassTicks = 16'000'000;

// All arithmetic stays within 64 bits for runs below 2^32 seconds of machine time.
struct InstructionClock {
    std::uint64_t rate = 600; // instructions per second, above 0

    // How many instructions run strictly before counter value `tick` (tick >= 0).
    std::uint64_t countBefore(std::int64_t tick) const;
    // Whether an instruction runs at exactly counter value `tick`.
    bool runsAt(std::int64_t tick) const;
    // The first counter value after instruction `index` has run.
    std::int64_t tickAfter(std::uint64_t index) const;
};

} // namespace tinkerloom::runner
