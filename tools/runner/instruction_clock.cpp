#include "tools/runner/instruction_clock.hpp"

namespace tinkerloom::runner {

namespace {
constexpr std::uint64_t ticksPerSecond = static_cast<std::uint64_t>(machineTicksPerSecond);
} // namespace

// ceil(tick * rate / ticksPerSecond), split into whole seconds and the rest so that neither
// product passes 64 bits.
std::uint64_t InstructionClock::countBefore(std::int64_t tick) const {
    const std::uint64_t ticks = static_cast<std::uint64_t>(tick);
    const std::uint64_t partial = (ticks % ticksPerSecond) * rate;
    return (ticks / ticksPerSecond) * rate + partial / ticksPerSecond +
           (partial % ticksPerSecond != 0 ? 1 : 0);
}

bool InstructionClock::runsAt(std::int64_t tick) const {
    const std::uint64_t ticks = static_cast<std::uint64_t>(tick);
    return (ticks % ticksPerSecond) * rate % ticksPerSecond == 0;
}

// floor(index * ticksPerSecond / rate) + 1
std::int64_t InstructionClock::tickAfter(std::uint64_t index) const {
    const std::uint64_t ticks =
        (index / rate) * ticksPerSecond + (index % rate) * ticksPerSecond / rate;
    return static_cast<std::int64_t>(ticks) + 1;
}

} // namespace tinkerloom::runner
