// Sprite drawing and the MEGA-CHIP colour instructions.
#pragma once

namespace tinkerloom {

struct Machine;

void drawSprite(Machine& machine);      // DXYN outside mega mode
void drawMegaSprite(Machine& machine);  // DXYN in mega mode
void loadPalette(Machine& machine);     // 02NN
void setSpriteWidth(Machine& machine);  // 03NN
void setSpriteHeight(Machine& machine); // 04NN

} // namespace tinkerloom
