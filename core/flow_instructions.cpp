#include "core/display_engine.hpp"
#include "core/instructions.hpp"

namespace tinkerloom {

namespace {
void skipNextWord(Machine& machine) {
    machine.PC = static_cast<std::uint16_t>(machine.PC + 2);
}
} // namespace

void jumpToAddress(Machine& machine) {
    // 1260 fetched from 0x200 enters the 64 x 64 mode instead of jumping.
    if (machine.opcode == 0x1260 && machine.PC == programStart + 2) {
        enterHiresMode(machine);
        return;
    }
    machine.PC = static_cast<std::uint16_t>(opcodeNNN(machine));
}

// The return stack has 16 entries; a call increments SP before storing, so 15 calls nest.
// Both ends index it modulo 16, so deeper nesting or a return at SP 0 wraps around inside
// the stack instead of reaching the fields beside it.
void callSubroutine(Machine& machine) {
    machine.SP = static_cast<std::uint8_t>(machine.SP + 1);
    machine.stack[machine.SP & 0xF] = machine.PC;
    machine.PC = static_cast<std::uint16_t>(opcodeNNN(machine));
}

void returnFromSubroutine(Machine& machine) {
    machine.PC = machine.stack[machine.SP & 0xF];
    machine.SP = static_cast<std::uint8_t>(machine.SP - 1);
}

void jumpWithOffset(Machine& machine) {
    machine.PC = static_cast<std::uint16_t>(opcodeNNN(machine) + machine.V[0]);
}

void skipIfEqualImmediate(Machine& machine) {
    if (machine.V[opcodeX(machine)] == opcodeNN(machine)) {
        skipNextWord(machine);
    }
}

void skipIfNotEqualImmediate(Machine& machine) {
    if (machine.V[opcodeX(machine)] != opcodeNN(machine)) {
        skipNextWord(machine);
    }
}

void skipIfEqualRegister(Machine& machine) {
    if (machine.V[opcodeX(machine)] == machine.V[opcodeY(machine)]) {
        skipNextWord(machine);
    }
}

void skipIfNotEqualRegister(Machine& machine) {
    if (machine.V[opcodeX(machine)] != machine.V[opcodeY(machine)]) {
        skipNextWord(machine);
    }
}

void skipOnKey(Machine& machine) {
    const unsigned key = machine.V[opcodeX(machine)] & 0xF;
    const unsigned lowByte = opcodeNN(machine);
    if ((lowByte == 0x9E && machine.keys[key] != 0) ||
        (lowByte == 0xA1 && machine.keys[key] == 0)) {
        skipNextWord(machine);
    }
}

} // namespace tinkerloom
