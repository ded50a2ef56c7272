// XO-CHIP's display instructions: clears and scrolls that work on the selected planes only,
// scrolls by the pixels of the mode in force, and mode changes that clear the screen.
#pragma once

namespace tinkerloom {

struct Machine;

void clearPlanes(Machine& machine);               // 00E0
void scrollPlanesDown(Machine& machine);          // 00CN: N pixels
void scrollPlanesUp(Machine& machine);            // 00DN: N pixels
void scrollPlanesRight(Machine& machine);         // 00FB: 4 pixels
void scrollPlanesLeft(Machine& machine);          // 00FC: 4 pixels
void enterExtendedModeClearing(Machine& machine); // 00FF
void leaveExtendedModeClearing(Machine& machine); // 00FE

} // namespace tinkerloom
