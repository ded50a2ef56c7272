#include "core/pacing.hpp"

#include "core/display_engine.hpp"
#include "core/machine.hpp"

#include <algorithm>

namespace tinkerloom {

void setCpuRate(Machine& machine, std::uint32_t rate) {
    machine.cpuHz = rate;
    machine.cpuPeriod = rate != 0 ? machine.counterFrequency / static_cast<std::int64_t>(rate) : 0;
}

void setFrameRate(Machine& machine, std::uint32_t rate) {
    machine.frameHz = rate;
    machine.framePeriod =
        rate != 0 ? machine.counterFrequency / static_cast<std::int64_t>(rate) : 0;
}

void initialisePacing(Machine& machine, std::int64_t nowTick, std::int64_t counterFrequency) {
    machine.lastCpuTick = nowTick;
    machine.counterFrequency = counterFrequency;
    machine.lastFrameTick = machine.lastCpuTick;
    setCpuRate(machine, defaultCpuHz);
    setFrameRate(machine, defaultFrameHz);
    machine.megaSmooth = 1;
    machine.vsync = 0;
    reset(machine);
}

void initialisePacing(Machine& machine, TickCounter& counter) {
    const std::int64_t nowTick = counter.readTicks();
    initialisePacing(machine, nowTick, counter.ticksPerSecond());
}

bool isSmoothStep(const Machine& machine) {
    return machine.megaMode && machine.megaSmooth;
}

bool runFrameClock(Machine& machine, std::int64_t nowTick, bool smoothAtStepStart) {
    machine.elapsedTicks = nowTick - machine.lastFrameTick;
    if (smoothAtStepStart) {
        return false;
    }
    if (machine.framePeriod != 0 && !(machine.elapsedTicks > machine.framePeriod)) {
        return false;
    }
    // Tested again after the instruction: one that has just entered mega mode with Mega
    // Smooth on leaves presentation to the clear-screen instructions.
    if (!isSmoothStep(machine)) {
        presentFrame(machine, machine.vsync);
    }
    machine.lastFrameTick = nowTick;
    return true;
}

// Strict signed comparisons and no catch-up: a clock that fell due restarts from the step
// that served it.
void stepPacedAt(Machine& machine, std::int64_t nowTick) {
    machine.nowTick = nowTick;
    machine.elapsedTicks = machine.nowTick - machine.lastCpuTick;
    const bool smooth = isSmoothStep(machine);
    if (smooth || machine.cpuPeriod == 0 || machine.elapsedTicks > machine.cpuPeriod) {
        executeInstruction(machine);
        machine.lastCpuTick = machine.nowTick;
    }
    runFrameClock(machine, machine.nowTick, smooth);
}

std::optional<std::int64_t> nextStepDueTick(const Machine& machine) {
    if (isSmoothStep(machine) || machine.cpuPeriod == 0 || machine.framePeriod == 0) {
        return std::nullopt;
    }
    // Both clocks compare strictly: each falls due one tick after its period has passed.
    return std::min(machine.lastCpuTick + machine.cpuPeriod,
                    machine.lastFrameTick + machine.framePeriod) +
           1;
}

void stepPaced(Machine& machine, TickCounter& counter) {
    stepPacedAt(machine, counter.readTicks());
}

void decrementTimer(std::atomic<std::uint8_t>& timer) {
    std::uint8_t value = timer.load(std::memory_order_relaxed);
    if (value != 0) {
        // A failed exchange means the main thread stored a new value meanwhile; the next
        // pass decrements that one.
        timer.compare_exchange_strong(value, static_cast<std::uint8_t>(value - 1),
                                      std::memory_order_relaxed, std::memory_order_relaxed);
    }
}

void countTimersDown(Machine& machine) {
    decrementTimer(machine.delayTimer);
    decrementTimer(machine.soundTimer);
    machine.displayInterrupts.fetch_add(1, std::memory_order_relaxed);
}

} // namespace tinkerloom
