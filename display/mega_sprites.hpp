// MEGA-CHIP sprites and the instructions that prepare them.
#pragma once

namespace tinkerloom {

struct Machine;

void drawMegaSprite(Machine& machine);  // DXYN in mega mode
void loadPalette(Machine& machine);     // 02NN
void setSpriteWidth(Machine& machine);  // 03NN
void setSpriteHeight(Machine& machine); // 04NN

} // namespace tinkerloom
