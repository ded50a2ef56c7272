// XO-CHIP's own instructions, and its skips, which step over the four-byte F000 NNNN.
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
