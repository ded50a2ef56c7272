#include "core/instructions.hpp"

namespace tinkerloom {

void loadIndex(Machine& machine) {
    machine.I = opcodeNNN(machine);
}

// 01NN NNNN: a 24-bit address in mega mode; the second word is fetched like an instruction.
void loadLongIndex(Machine& machine) {
    if (!machine.megaMode) {
        return;
    }
    machine.I = static_cast<std::uint32_t>(opcodeNN(machine)) << 16;
    const std::uint16_t address = machine.PC;
    const std::uint16_t next = static_cast<std::uint16_t>(address + 1);
    machine.opcode =
        static_cast<std::uint16_t>((machine.memory[address] << 8) | machine.memory[next]);
    machine.PC = static_cast<std::uint16_t>(address + 2);
    machine.I |= machine.opcode;
}

// Works in 16 bits; sets VF on passing 0xFFF but never clears it.
void addToIndex(Machine& machine) {
    const std::uint32_t sum = ((machine.I & 0xFFFF) + machine.V[opcodeX(machine)]) & 0xFFFF;
    if (sum > 0xFFF) {
        machine.V[0xF] = 1;
    }
    machine.I = sum;
}

void pointToSmallGlyph(Machine& machine) {
    machine.I = standardFontAddress + machine.V[opcodeX(machine)] * 5u;
}

void pointToBigGlyph(Machine& machine) {
    machine.I = bigFontAddress + machine.V[opcodeX(machine)] * 10u;
}

} // namespace tinkerloom
