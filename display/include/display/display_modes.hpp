// Display memory, the four resolution modes and the block primitive.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tinkerloom {

struct Machine;
enum class BlockGrid : std::uint8_t;

// Sets scaleX and scaleY from the three mode flags: 1 x 1 in mega mode, else 2 x 3 in
// extended mode, else 4 x 3 in hires mode, else 4 x 6.
void selectScale(Machine& machine);

// Writes one logical pixel: in mega mode only the texel at (x, y); otherwise the whole
// scaleX x scaleY block from (x, y) in display memory and frame image (the texels at the next
// presentation, see image_upkeep.hpp).
void putBlock(Machine& machine, std::uint16_t x, std::uint16_t y, std::uint8_t value);

inline std::uint8_t& displayByte(Machine& machine, unsigned x, unsigned y);

// The grid whose blocks are scaleX x scaleY display pixels (pixel for any other size).
constexpr BlockGrid blockGridOf(unsigned scaleX, unsigned scaleY);

// After whole blocks of `grid` were written: blocks of a coarser grid may now hold several
// values.
inline void noteBlocksWritten(Machine& machine, BlockGrid grid);

// Writes a block of display memory from its top-left byte: ScaleX columns of ScaleY bytes,
// each column one contiguous run.
template <unsigned ScaleX, unsigned ScaleY>
void fillBlock(std::uint8_t* topLeft, std::uint8_t value);

} // namespace tinkerloom

// The mode instructions themselves (clearDisplay, enterExtendedMode, ...) are declared with
// the rest of what the machine asks of the display.
#include "core/display_engine.hpp"
#include "core/machine.hpp"

namespace tinkerloom {

inline std::uint8_t& displayByte(Machine& machine, unsigned x, unsigned y) {
    return machine.display[x * 192u + y];
}

constexpr BlockGrid blockGridOf(unsigned scaleX, unsigned scaleY) {
    switch ((scaleX << 8) | scaleY) {
    case (4 << 8) | 6:
        return BlockGrid::lores;
    case (4 << 8) | 3:
        return BlockGrid::hires;
    case (2 << 8) | 3:
        return BlockGrid::cell;
    default:
        return BlockGrid::pixel;
    }
}

inline void noteBlocksWritten(Machine& machine, BlockGrid grid) {
    machine.uniformGrid = std::min(machine.uniformGrid, grid);
}

template <unsigned ScaleX, unsigned ScaleY>
void fillBlock(std::uint8_t* topLeft, std::uint8_t value) {
    [&]<std::size_t... column>(std::index_sequence<column...>) {
        (std::memset(topLeft + column * displayHeight, value, ScaleY), ...);
    }
    (std::make_index_sequence<ScaleX>());
}

} // namespace tinkerloom
