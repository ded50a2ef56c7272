/*
 * Handlers that each carry out one opcode or a small family of them on the machine's registers,
 * memory and flags. They run with PC already past their own two bytes, which is why the skips
 * inspect the word at PC and the long index load finds its operand there. The conditional skips
 * share one helper, so they agree on how long the next instruction is.
 */
#include "xo_instructions.hpp"

#include "core/instructions.hpp"

#include <algorithm>

namespace tinkerloom {

namespace {

// A skip steps over the whole of the next instruction: four bytes for F000 NNNN.
void skipNextInstruction(Machine& machine) {
    // Only the exact word F000 counts as long: found at 0x300 it sends PC to 0x304, any other word
    // to 0x302. Stopping at 0x302 after F000 would run its operand as an instruction.
    const unsigned length = fetchInstructionWord(machine, machine.PC) == 0xF000 ? 4 : 2;
    machine.PC = static_cast<std::uint16_t>(machine.PC + length);
}

} // namespace

void skipIfEqualImmediateLong(Machine& machine) {
    if (registerX(machine) == opcodeNN(machine)) {
        skipNextInstruction(machine);
    }
}

void skipIfNotEqualImmediateLong(Machine& machine) {
    if (registerX(machine) != opcodeNN(machine)) {
        skipNextInstruction(machine);
    }
}

void skipIfNotEqualRegisterLong(Machine& machine) {
    if (registerX(machine) != registerY(machine)) {
        skipNextInstruction(machine);
    }
}

void skipOnKeyLong(Machine& machine) {
    // Only the low four bits pick the key, so a register holding 0x1A tests key 0xA.
    const unsigned key = registerX(machine) & 0xF;
    const unsigned lowByte = opcodeNN(machine);
    if ((lowByte == 0x9E && machine.keys[key] != 0) ||
        (lowByte == 0xA1 && machine.keys[key] == 0)) {
        skipNextInstruction(machine);
    }
}

// The registers go in the order the instruction names them, so X above Y reverses them.
void registerRangeGroup(Machine& machine) {
    const unsigned x = opcodeX(machine);
    const unsigned y = opcodeY(machine);
    // Both ends count: X = 5 and Y = 3 give count 3 and step -1, so V5, V4 and V3 pair with I, I +
    // 1 and I + 2. X equal to Y moves one register.
    const unsigned count = (x > y ? x - y : y - x) + 1;
    const int step = x > y ? -1 : 1;
    switch (opcodeN(machine)) {
    case 0x0:
        if (registerX(machine) == registerY(machine)) {
            skipNextInstruction(machine);
        }
        break;
    case 0x2:
        for (unsigned k = 0; k < count; ++k) {
            machine.memory[machine.I + k] =
                machine.V[static_cast<unsigned>(static_cast<int>(x) + step * static_cast<int>(k))];
        }
        break;
    case 0x3:
        for (unsigned k = 0; k < count; ++k) {
            machine.V[static_cast<unsigned>(static_cast<int>(x) + step * static_cast<int>(k))] =
                machine.memory[machine.I + k];
        }
        break;
    default:
        break;
    }
}

// The second word is fetched like an instruction, at PC, which then moves past it.
void loadIndexLong(Machine& machine) {
    // With X other than 0, PC stays put and the next word runs as an instruction, in keeping with
    // the skip helper, which counts only F000 as long.
    if (opcodeX(machine) != 0) {
        return;
    }
    machine.I = fetchInstructionWord(machine, machine.PC);
    machine.PC = static_cast<std::uint16_t>(machine.PC + 2);
}

void selectPlanes(Machine& machine) {
    // Two bits are kept, so the mask runs from 0 to 3: X = 5 gives 1.
    machine.planeMask = static_cast<std::uint8_t>(opcodeX(machine) & 0x3);
}

void loadAudioPattern(Machine& machine) {
    if (opcodeX(machine) != 0) {
        return;
    }
    std::copy_n(machine.memory.begin() + machine.I, machine.audioPattern.size(),
                machine.audioPattern.begin());
}

void setPitch(Machine& machine) {
    machine.pitch = registerX(machine);
}

void saveAllFlags(Machine& machine) {
    const unsigned last = opcodeX(machine);
    // X itself is included: X = 3 saves V0 to V3 and leaves the higher flags as they were.
    for (unsigned k = 0; k <= last; ++k) {
        machine.xoFlags[k] = machine.V[k];
    }
}

void restoreAllFlags(Machine& machine) {
    const unsigned last = opcodeX(machine);
    for (unsigned k = 0; k <= last; ++k) {
        machine.V[k] = machine.xoFlags[k];
    }
}

} // namespace tinkerloom
