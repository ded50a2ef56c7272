// The instruction and frame clocks, the rate settings and one pass of the timers. Free of
// any platform: the clock is read by the caller (or through a TickCounter), so the program,
// the headless runner and the tests share these rules.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace tinkerloom {

struct Machine;

// A monotonic counter in its own ticks.
class TickCounter {
public:
    virtual ~TickCounter() = default;
    virtual std::int64_t readTicks() = 0;
    virtual std::int64_t ticksPerSecond() = 0;
};

inline constexpr std::uint32_t defaultCpuHz = 600;
inline constexpr std::uint32_t defaultFrameHz = 60;

// The timers are counted down once per pass, one pass every 16 ms.
inline constexpr std::chrono::milliseconds timerPassPeriod{16};

// The pacing as the program starts: reads the counter into lastCpuTick and lastFrameTick,
// stores its frequency, sets the default settings and resets the machine (which presents one
// blank frame).
void initialisePacing(Machine& machine, std::int64_t nowTick, std::int64_t counterFrequency);
void initialisePacing(Machine& machine, TickCounter& counter);

// One paced step at the counter value `nowTick`: runs one instruction when the instruction
// clock is due (or the step is smooth) and presents one frame when the frame clock is due.
void stepPacedAt(Machine& machine, std::int64_t nowTick);
// Reads the counter once and runs stepPacedAt.
void stepPaced(Machine& machine, TickCounter& counter);

// The first counter reading at which a step would run an instruction or present a frame, from
// the clocks as they stand: a caller with nothing else to do may wait until then. Empty when
// every step does something (an unlimited rate, or a smooth step).
std::optional<std::int64_t> nextStepDueTick(const Machine& machine);

// True while mega mode and Mega Smooth are both on: the instruction clock is ignored and
// frames come from the clear-screen instructions.
bool isSmoothStep(const Machine& machine);

// The frame half of a step: given whether the step began smooth, presents when the frame
// clock is due and moves lastFrameTick. Returns true when the frame
// clock fell due.
bool runFrameClock(Machine& machine, std::int64_t nowTick, bool smoothAtStepStart);

// Rates in instructions or frames per second; 0 means unlimited.
void setCpuRate(Machine& machine, std::uint32_t rate);
void setFrameRate(Machine& machine, std::uint32_t rate);

// Decrements a non-zero timer by one with a compare-and-exchange, so that a value stored by
// the main thread meanwhile is never overwritten by a decrement of the older value.
void decrementTimer(std::atomic<std::uint8_t>& timer);
// One pass of the timers: both, each only when not zero; the pass is also the display
// interrupt for which a draw may wait (Machine::displayInterrupts).
void countTimersDown(Machine& machine);

} // namespace tinkerloom
