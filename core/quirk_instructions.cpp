#include "quirk_instructions.hpp"

#include "core/instructions.hpp"

namespace tinkerloom {

void jumpWithRegisterOffset(Machine& machine) {
    machine.PC = static_cast<std::uint16_t>(opcodeNNN(machine) + registerX(machine));
}

void jumpPlain(Machine& machine) {
    machine.PC = static_cast<std::uint16_t>(opcodeNNN(machine));
}

void haltProgram(Machine& machine) {
    // PC is already past this two-byte instruction, so stepping back makes it run again.
    machine.PC = static_cast<std::uint16_t>(machine.PC - 2);
}

void addToIndexQuietly(Machine& machine) {
    machine.I = ((machine.I & 0xFFFF) + registerX(machine)) & 0xFFFF;
}

void pointToSmallGlyphOfLowNibble(Machine& machine) {
    // VX = 0x1A selects glyph A, 50 bytes into the font.
    machine.I = standardFontAddress + (registerX(machine) & 0xFu) * 5u;
}

void dispatchZeroGroupWithoutMega(Machine& machine) {
    if (opcodeX(machine) == 0) {
        machine.zeroGroupTable[0](machine);
    }
}

} // namespace tinkerloom
