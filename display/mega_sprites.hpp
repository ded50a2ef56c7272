// MEGA-CHIP sprites; the instructions that prepare them are in core/display_engine.hpp.
#pragma once

namespace tinkerloom {

struct Machine;

void drawMegaSprite(Machine& machine); // DXYN in mega mode

} // namespace tinkerloom
