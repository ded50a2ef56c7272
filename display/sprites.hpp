// Sprite drawing outside mega mode: one-bit pixels on the block modes' logical screens.
#pragma once

namespace tinkerloom {

struct Machine;

void drawSprite(Machine& machine); // DXYN outside mega mode

} // namespace tinkerloom
