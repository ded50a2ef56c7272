// The 16 x 16 sprites of 128 x 64 drawn a sprite column at a time with SSE2, where every 2 x 3
// cell of display memory holds one value. Both targets (x86-64 Linux and Windows) have SSE2,
// and the sprite drawing has no other way for these sprites.
#pragma once

#include <cstdint>

#if !(defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#error "Tinkerloom's sprite drawing requires SSE2 (display/wide_cell_sprites.cpp)"
#endif

namespace tinkerloom {

struct Machine;

// Flips planeBit in the cells of the 32-byte sprite at spriteBytes, its top-left pixel at cell
// (x, y), each taken modulo the 128 x 64 screen. Pixels past the right or bottom edge continue
// on the other side, or are dropped when Clip. Returns whether a lit pixel met a cell whose
// value had a bit of collisionMask set. Marks the cells drawn stale in the frame image.
template <bool Clip>
bool flipWideSpriteOnCells(Machine& machine, unsigned x, unsigned y,
                           const std::uint8_t* spriteBytes, std::uint8_t planeBit,
                           std::uint8_t collisionMask);

} // namespace tinkerloom
