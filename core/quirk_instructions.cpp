/*
 * Carries out the instruction variants that a rule set can select in place of the defaults. Each
 * handler reads its operands from the current opcode and runs after PC has moved past the
 * instruction, so a jump just overwrites PC. Arithmetic and shifts come in flag-last and
 * flag-first forms, which differ only when X is F.
 */
#include "quirk_instructions.hpp"

#include "core/instructions.hpp"

namespace tinkerloom {

namespace {

// Writes the result, then the flag, so that with X = F the flag is what VF holds.
void writeResultThenFlag(Machine& machine, unsigned result, unsigned flag) {
    registerX(machine) = static_cast<std::uint8_t>(result);
    machine.V[0xF] = static_cast<std::uint8_t>(flag);
}

} // namespace

void orRegisterClearingFlag(Machine& machine) {
    registerX(machine) = static_cast<std::uint8_t>(registerX(machine) | registerY(machine));
    // With X = F this also wipes the result.
    machine.V[0xF] = 0;
}

void andRegisterClearingFlag(Machine& machine) {
    registerX(machine) = static_cast<std::uint8_t>(registerX(machine) & registerY(machine));
    machine.V[0xF] = 0;
}

void xorRegisterClearingFlag(Machine& machine) {
    registerX(machine) = static_cast<std::uint8_t>(registerX(machine) ^ registerY(machine));
    machine.V[0xF] = 0;
}

// Both operands are read before anything is written.
void addRegisterFlagLast(Machine& machine) {
    const unsigned sum = registerX(machine) + registerY(machine);
    writeResultThenFlag(machine, sum, sum > 0xFF ? 1 : 0);
}

void subtractRegisterFlagLast(Machine& machine) {
    const unsigned x = registerX(machine);
    const unsigned y = registerY(machine);
    // The unsigned difference wraps and the cast keeps its low byte: 3 - 5 stores 0xFE with flag
    // 0, while equal operands store 0 with flag 1.
    writeResultThenFlag(machine, x - y, x >= y ? 1 : 0);
}

void subtractReversedRegisterFlagLast(Machine& machine) {
    const unsigned x = registerX(machine);
    const unsigned y = registerY(machine);
    writeResultThenFlag(machine, y - x, y >= x ? 1 : 0);
}

void shiftRightVxFlagLast(Machine& machine) {
    const unsigned value = registerX(machine);
    writeResultThenFlag(machine, value >> 1, value & 0x1);
}

void shiftRightVyFlagLast(Machine& machine) {
    const unsigned value = registerY(machine);
    writeResultThenFlag(machine, value >> 1, value & 0x1);
}

void shiftRightVyFlagFirst(Machine& machine) {
    // VY is read before VF is written, since Y may be F. With X = F the result then replaces the
    // flag.
    const unsigned value = registerY(machine);
    machine.V[0xF] = static_cast<std::uint8_t>(value & 0x1);
    registerX(machine) = static_cast<std::uint8_t>(value >> 1);
}

void shiftLeftVxFlagLast(Machine& machine) {
    const unsigned value = registerX(machine);
    // 0x81 gives 0x102, stored as 0x02, and the flag is the bit shifted out, 1.
    writeResultThenFlag(machine, value << 1, value >> 7);
}

void shiftLeftVyFlagLast(Machine& machine) {
    const unsigned value = registerY(machine);
    writeResultThenFlag(machine, value << 1, value >> 7);
}

void shiftLeftVyFlagFirst(Machine& machine) {
    const unsigned value = registerY(machine);
    machine.V[0xF] = static_cast<std::uint8_t>(value >> 7);
    registerX(machine) = static_cast<std::uint8_t>(value << 1);
}

void jumpWithRegisterOffset(Machine& machine) {
    // X is also the top digit of the address: B210 with V2 = 5 goes to 0x215.
    machine.PC = static_cast<std::uint16_t>(opcodeNNN(machine) + registerX(machine));
}

void jumpPlain(Machine& machine) {
    // executeInstruction takes other 1NNN jumps itself, so from there only 1260 arrives here.
    machine.PC = static_cast<std::uint16_t>(opcodeNNN(machine));
}

void haltProgram(Machine& machine) {
    // executeInstruction has already added 2, so this points PC back at the same word.
    machine.PC = static_cast<std::uint16_t>(machine.PC - 2);
}

namespace {

// I is kept within 16 bits, so I plus an offset of at most 16 stays inside memory however
// often a program stores or loads.
template <unsigned ExtraStep>
void storeAndAdvance(Machine& machine) {
    const unsigned last = opcodeX(machine);
    for (unsigned k = 0; k <= last; ++k) {
        machine.memory[machine.I + k] = machine.V[k];
    }
    machine.I = (machine.I + last + ExtraStep) & 0xFFFF;
}

template <unsigned ExtraStep>
void loadAndAdvance(Machine& machine) {
    const unsigned last = opcodeX(machine);
    for (unsigned k = 0; k <= last; ++k) {
        machine.V[k] = machine.memory[machine.I + k];
    }
    machine.I = (machine.I + last + ExtraStep) & 0xFFFF;
}

} // namespace

void storeRegistersAdvancing(Machine& machine) {
    storeAndAdvance<1>(machine);
}

void loadRegistersAdvancing(Machine& machine) {
    loadAndAdvance<1>(machine);
}

void storeRegistersAdvancingByX(Machine& machine) {
    storeAndAdvance<0>(machine);
}

void loadRegistersAdvancingByX(Machine& machine) {
    loadAndAdvance<0>(machine);
}

void addToIndexQuietly(Machine& machine) {
    machine.I = ((machine.I & 0xFFFF) + registerX(machine)) & 0xFFFF;
}

void dispatchZeroGroupWithoutMega(Machine& machine) {
    if (opcodeX(machine) == 0) {
        machine.zeroGroupTable[0](machine);
    }
}

} // namespace tinkerloom
