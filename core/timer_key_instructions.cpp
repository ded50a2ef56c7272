#include "core/instructions.hpp"

namespace tinkerloom {

void readDelayTimer(Machine& machine) {
    machine.V[opcodeX(machine)] = machine.delayTimer.load(std::memory_order_relaxed);
}

void setDelayTimer(Machine& machine) {
    machine.delayTimer.store(machine.V[opcodeX(machine)], std::memory_order_relaxed);
}

void setSoundTimer(Machine& machine) {
    machine.soundTimer.store(machine.V[opcodeX(machine)], std::memory_order_relaxed);
}

// Takes the lowest pressed key and marks it released; with none pressed the instruction runs
// again as the next one, so waiting never blocks the loop.
void waitForKey(Machine& machine) {
    for (unsigned key = 0; key < machine.keys.size(); ++key) {
        if (machine.keys[key] != 0) {
            machine.V[opcodeX(machine)] = static_cast<std::uint8_t>(key);
            machine.keys[key] = 0;
            return;
        }
    }
    machine.PC = static_cast<std::uint16_t>(machine.PC - 2);
}

} // namespace tinkerloom
