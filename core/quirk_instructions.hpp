// The handlers by which the rule sets differ from the default: the answers to the known
// differences between interpreters (shift source, where the flag is written, VF reset by the
// logic instructions, BNNN or BXNN, how FX55 and FX65 leave I) and the instructions that only
// some platforms have. applyRuleSet puts them in the dispatch tables.
#pragma once

#include "core/machine.hpp"

namespace tinkerloom {

// 8XY1 to 8XY3 that set VF to 0 afterwards.
void orRegisterClearingFlag(Machine& machine);
void andRegisterClearingFlag(Machine& machine);
void xorRegisterClearingFlag(Machine& machine);

// 8XY4, 8XY5 and 8XY7 that write the flag after the result: with X = F the flag stays.
void addRegisterFlagLast(Machine& machine);
void subtractRegisterFlagLast(Machine& machine);
void subtractReversedRegisterFlagLast(Machine& machine);

// 8XY6 and 8XYE: the shifted value from VX or VY, the flag written first or last.
void shiftRightVxFlagLast(Machine& machine);
void shiftRightVyFlagLast(Machine& machine);
void shiftRightVyFlagFirst(Machine& machine);
void shiftLeftVxFlagLast(Machine& machine);
void shiftLeftVyFlagLast(Machine& machine);
void shiftLeftVyFlagFirst(Machine& machine);

// BXNN: to XNN + VX.
void jumpWithRegisterOffset(Machine& machine);
// 1NNN on platforms without the 64 x 64 entry: 1260 at 0x200 is a jump like any other.
void jumpPlain(Machine& machine);
// 00FD: the program has ended; the machine stays on this instruction.
void haltProgram(Machine& machine);

// FX55 and FX65 that move I on by X + 1 or by X. I stays within 16 bits.
void storeRegistersAdvancing(Machine& machine);
void loadRegistersAdvancing(Machine& machine);
void storeRegistersAdvancingByX(Machine& machine);
void loadRegistersAdvancingByX(Machine& machine);

// FX1E as the platforms have it: I = I + VX within 16 bits, VF untouched.
void addToIndexQuietly(Machine& machine);

// 0NNN on platforms without MEGA-CHIP: 00NN goes to zeroGroupTable[0], the rest (machine-code
// calls of the original interpreter) does nothing. 0230 is not a clear there.
void dispatchZeroGroupWithoutMega(Machine& machine);

// 00NN as each platform family decodes it.
void decodeZeroZeroChip8(Machine& machine);       // 00E0, 00EE
void decodeZeroZeroSuperChip10(Machine& machine); // and 00FD, 00FE, 00FF
void decodeZeroZeroSuperChip11(Machine& machine); // and 00CN, 00FB, 00FC
void decodeZeroZeroXoChip(Machine& machine);      // and 00DN, on the selected planes

} // namespace tinkerloom
