// Runs many instructions in one call, keeping PC in a register between them; the runner and
// the benchmarks use it. The effect is exactly that of calling executeInstruction that often.
#pragma once

#include <cstdint>

namespace tinkerloom {

struct Machine;

enum class IdleState : std::uint8_t {
    running,  // the count was reached
    selfJump, // the last instruction was a 1NNN jumping to its own address, or an 00FD that
              // ended the program
    keyWait,  // the last instruction was an FX0A that found no key held
};

// What an instruction that left PC where it was means for the machine: a key wait with no key
// held (FX0A), a program that has stopped (a jump to itself, 1260 at 0x260 too, or 00FD where
// it ends the program), or neither (a draw waiting for the display runs again). Every loop
// that stops when the machine idles judges by this.
constexpr IdleState idleStateOfRepeated(std::uint16_t word) {
    if ((word & 0xF0FF) == 0xF00A) {
        return IdleState::keyWait;
    }
    if ((word >> 12) == 0x1 || word == 0x00FD) {
        return IdleState::selfJump;
    }
    return IdleState::running;
}

struct BatchResult {
    std::uint64_t executed = 0;
    IdleState idle = IdleState::running;
};

// Executes up to `count` instructions. With `stopWhenIdle`, stops right after an instruction
// that leaves the machine idling (a jump to itself, or a key wait with no key held); that
// instruction counts as executed.
BatchResult executeInstructions(Machine& machine, std::uint64_t count, bool stopWhenIdle);

} // namespace tinkerloom
