// A small CHIP-8 program that the tests and benchmarks of the real program run: it draws one
// pixel after another, left to right and row by row, four instructions each, for ever (by
// exclusive or, wrapping at the edges). The count of lit pixels tells how far it has run, and
// the picture changes between any two frames.
#pragma once

#include <cstdint>
#include <vector>

namespace tinkerloom::support {

inline const std::vector<std::uint8_t> fillProgram = {
    0xA2, 0x10, // I = sprite
    0xD0, 0x11, // draw one row at V0, V1
    0x70, 0x01, // V0 += 1
    0x30, 0x40, // skip when V0 == 64
    0x12, 0x02, // next pixel
    0x60, 0x00, // V0 = 0
    0x71, 0x01, // V1 += 1
    0x12, 0x02, // next row
    0x80,       // sprite: one pixel
};

} // namespace tinkerloom::support
