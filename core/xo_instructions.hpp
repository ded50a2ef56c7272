// XO-CHIP's instructions, for the rows that have them (core/platforms.hpp): the long index
// load F000 NNNN and the skips that step over it whole, the register ranges, the planes and
// the audio pattern.
#pragma once

#include "core/machine.hpp"

namespace tinkerloom {

void skipIfEqualImmediateLong(Machine& machine);    // 3XNN
void skipIfNotEqualImmediateLong(Machine& machine); // 4XNN
void skipIfNotEqualRegisterLong(Machine& machine);  // 9XY0
void skipOnKeyLong(Machine& machine);               // EX9E, EXA1
// 5XY0 (skip, stepping over F000), 5XY2 (store VX to VY at I), 5XY3 (load them); I stays.
void registerRangeGroup(Machine& machine);

void loadIndexLong(Machine& machine);    // F000 NNNN: I = NNNN, PC past the second word
void selectPlanes(Machine& machine);     // FN01
void loadAudioPattern(Machine& machine); // F002: 16 bytes from I
void setPitch(Machine& machine);         // FX3A
void saveAllFlags(Machine& machine);     // FX75, up to all sixteen registers
void restoreAllFlags(Machine& machine);  // FX85

} // namespace tinkerloom
