#include "core/instructions.hpp"

#include <algorithm>

namespace tinkerloom {

// I never exceeds 0xFFFFFF, so I plus an offset of at most 15 lies inside memory.

void storeDecimalDigits(Machine& machine) {
    const unsigned value = machine.V[opcodeX(machine)];
    // 254 is stored as 2, 5, 4; leading zeros are kept, so 7 becomes 0, 0, 7.
    machine.memory[machine.I] = static_cast<std::uint8_t>(value / 100);
    machine.memory[machine.I + 1] = static_cast<std::uint8_t>((value % 100) / 10);
    machine.memory[machine.I + 2] = static_cast<std::uint8_t>(value % 10);
}

void storeRegisters(Machine& machine) {
    const unsigned last = opcodeX(machine);
    for (unsigned k = 0; k <= last; ++k) {
        machine.memory[machine.I + k] = machine.V[k];
    }
}

void loadRegisters(Machine& machine) {
    const unsigned last = opcodeX(machine);
    for (unsigned k = 0; k <= last; ++k) {
        machine.V[k] = machine.memory[machine.I + k];
    }
}

void saveFlags(Machine& machine) {
    // rplFlags has eight entries, so X above 7 counts as 7.
    const unsigned last = std::min(opcodeX(machine), 7u);
    for (unsigned k = 0; k <= last; ++k) {
        machine.rplFlags[k] = machine.V[k];
    }
}

void restoreFlags(Machine& machine) {
    const unsigned last = std::min(opcodeX(machine), 7u);
    for (unsigned k = 0; k <= last; ++k) {
        machine.V[k] = machine.rplFlags[k];
    }
}

} // namespace tinkerloom
