// Machine time of a headless run. The counter runs at 1 GHz, as the program's does, and
// instruction k runs at k / rate seconds, so that a run does the same on every machine.
#pragma once

#include "core/pacing.hpp"

#include <chrono>
#include <cstdint>

namespace tinkerloom::runner {

inline constexpr std::int64_t machineTicksPerSecond = 1'000'000'000;
// The timers' passes in counter ticks.
inline constexpr std::int64_t timerPassTicks =
    std::chrono::duration_cast<std::chrono::nanoseconds>(timerPassPeriod).count();
static_assert(machineTicksPerSecond == std::nano::den);

// All arithmetic stays within 64 bits for runs below 2^32 seconds of machine time: ticks are
// split into whole seconds and the rest, so that no product passes 64 bits.
struct InstructionClock {
    static constexpr std::uint64_t ticksPerSecond =
        static_cast<std::uint64_t>(machineTicksPerSecond);

    std::uint64_t rate = 600; // instructions per second, above 0

    // How many instructions run strictly before counter value `tick` (tick >= 0):
    // ceil(tick * rate / ticksPerSecond).
    std::uint64_t countBefore(std::int64_t tick) const {
        const auto ticks = static_cast<std::uint64_t>(tick);
        const std::uint64_t partial = (ticks % ticksPerSecond) * rate;
        return (ticks / ticksPerSecond) * rate + partial / ticksPerSecond +
               (partial % ticksPerSecond != 0 ? 1 : 0);
    }

    // Whether an instruction runs at exactly counter value `tick`.
    bool runsAt(std::int64_t tick) const {
        const auto ticks = static_cast<std::uint64_t>(tick);
        return (ticks % ticksPerSecond) * rate % ticksPerSecond == 0;
    }

    // The first counter value after instruction `index` has run:
    // floor(index * ticksPerSecond / rate) + 1.
    std::int64_t tickAfter(std::uint64_t index) const {
        const std::uint64_t ticks =
            (index / rate) * ticksPerSecond + (index % rate) * ticksPerSecond / rate;
        return static_cast<std::int64_t>(ticks) + 1;
    }
};

// Counter values t0, t0 + step, t0 + 2 step, ... and, for each, how many instructions run
// strictly before it, worked out by additions only: tick * rate is kept as a quotient and a
// remainder of ticksPerSecond and grows by step * rate at each advance.
struct TickSchedule {
    std::int64_t tick = 0;
    std::int64_t step = 0;
    std::uint64_t quotient = 0; // tick * rate = quotient * ticksPerSecond + remainder
    std::uint64_t remainder = 0;
    std::uint64_t stepQuotient = 0;
    std::uint64_t stepRemainder = 0;

    TickSchedule() = default;
    TickSchedule(const InstructionClock& clock, std::int64_t firstTick, std::int64_t tickStep) {
        constexpr std::uint64_t second = InstructionClock::ticksPerSecond;
        tick = firstTick;
        step = tickStep;
        const auto ticks = static_cast<std::uint64_t>(firstTick);
        const std::uint64_t partial = (ticks % second) * clock.rate;
        quotient = (ticks / second) * clock.rate + partial / second;
        remainder = partial % second;
        const std::uint64_t stepProduct = static_cast<std::uint64_t>(tickStep) * clock.rate;
        stepQuotient = stepProduct / second;
        stepRemainder = stepProduct % second;
    }

    // InstructionClock::countBefore(tick).
    std::uint64_t countBefore() const { return quotient + (remainder != 0 ? 1 : 0); }
    // InstructionClock::runsAt(tick).
    bool instructionRunsAt() const { return remainder == 0; }

    void advance() {
        tick += step;
        quotient += stepQuotient;
        remainder += stepRemainder;
        if (remainder >= InstructionClock::ticksPerSecond) {
            remainder -= InstructionClock::ticksPerSecond;
            ++quotient;
        }
    }
};

} // namespace tinkerloom::runner
