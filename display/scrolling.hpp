// The SUPER-CHIP scroll instructions, on the 128 x 64 cell grid.
#pragma once

namespace tinkerloom {

struct Machine;

void scrollDown(Machine& machine);  // 00CN
void scrollRight(Machine& machine); // 00FB
void scrollLeft(Machine& machine);  // 00FC

} // namespace tinkerloom
