// Display memory, the four resolution modes and the block primitive.
#pragma once

#include <cstdint>

namespace tinkerloom {

struct Machine;

// Sets scaleX and scaleY from the three mode flags: 1 x 1 in mega mode, else 2 x 3 in
// extended mode, else 4 x 3 in hires mode, else 4 x 6.
void selectScale(Machine& machine);

// Writes one logical pixel: in mega mode only the texel at (x, y); otherwise the whole
// scaleX x scaleY block from (x, y) in display memory and frame image.
void putBlock(Machine& machine, std::uint16_t x, std::uint16_t y, std::uint8_t value);

inline std::uint8_t& displayByte(Machine& machine, unsigned x, unsigned y);

void clearDisplay(Machine& machine);      // 00E0 and 0230
void enterExtendedMode(Machine& machine); // 00FF
void leaveExtendedMode(Machine& machine); // 00FE
void enterMegaMode(Machine& machine);     // 0011
void leaveMegaMode(Machine& machine);     // 0010
void enterHiresMode(Machine& machine);    // 1260 executed from 0x200

} // namespace tinkerloom

#include "core/machine.hpp"

namespace tinkerloom {
inline std::uint8_t& displayByte(Machine& machine, unsigned x, unsigned y) {
    return machine.display[x * 192u + y];
}
} // namespace tinkerloom
