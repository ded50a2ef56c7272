// Handlers of the instructions that do not draw, and the group handlers of the dispatch (the
// display's are in core/display_engine.hpp).
#pragma once

#include "core/machine.hpp"

namespace tinkerloom {

// The registers named by the X and Y fields of the opcode.
inline std::uint8_t& registerX(Machine& machine) {
    return machine.V[opcodeX(machine)];
}
inline std::uint8_t& registerY(Machine& machine) {
    return machine.V[opcodeY(machine)];
}

// Fills the four dispatch tables; called by the machine's construction.
void fillDispatchTables(Machine& machine);

void ignoreInstruction(Machine& machine);

// Group handlers.
void dispatchZeroGroup(Machine& machine); // 0NNN (0230 clears the screen in every mode)
void decodeZeroZero(Machine& machine);    // 00NN
void dispatchEightGroup(Machine& machine);
void dispatchFGroup(Machine& machine);

// Flow control.
void jumpToAddress(Machine& machine);        // 1NNN, and the hires entry for 1260 at 0x200
void callSubroutine(Machine& machine);       // 2NNN
void returnFromSubroutine(Machine& machine); // 00EE
void jumpWithOffset(Machine& machine);       // BNNN

// Skips.
void skipIfEqualImmediate(Machine& machine);    // 3XNN
void skipIfNotEqualImmediate(Machine& machine); // 4XNN
void skipIfEqualRegister(Machine& machine);     // 5XYN
void skipIfNotEqualRegister(Machine& machine);  // 9XYN
void skipOnKey(Machine& machine);               // EX9E, EXA1

// Registers.
void loadImmediate(Machine& machine);            // 6XNN
void addImmediate(Machine& machine);             // 7XNN
void copyRegister(Machine& machine);             // 8XY0
void orRegister(Machine& machine);               // 8XY1
void andRegister(Machine& machine);              // 8XY2
void xorRegister(Machine& machine);              // 8XY3
void addRegister(Machine& machine);              // 8XY4
void subtractRegister(Machine& machine);         // 8XY5
void shiftRight(Machine& machine);               // 8XY6
void subtractReversedRegister(Machine& machine); // 8XY7
void shiftLeft(Machine& machine);                // 8XYE
void loadRandom(Machine& machine);               // CXNN

// Index register.
void loadIndex(Machine& machine);         // ANNN
void loadLongIndex(Machine& machine);     // 01NN
void addToIndex(Machine& machine);        // FX1E
void pointToSmallGlyph(Machine& machine); // FX29
void pointToBigGlyph(Machine& machine);   // FX30

// Timers and keys.
void readDelayTimer(Machine& machine); // FX07
void waitForKey(Machine& machine);     // FX0A
void setDelayTimer(Machine& machine);  // FX15
void setSoundTimer(Machine& machine);  // FX18

// Memory transfers.
void storeDecimalDigits(Machine& machine); // FX33
void storeRegisters(Machine& machine);     // FX55
void loadRegisters(Machine& machine);      // FX65
void saveFlags(Machine& machine);          // FX75
void restoreFlags(Machine& machine);       // FX85

// The next value of the generator behind CXNN, and reseeding it.
std::uint32_t nextRandom(Machine& machine);
void seedRandom(Machine& machine, std::int64_t seed);

} // namespace tinkerloom
