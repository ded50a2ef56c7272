// The 16 x 16 sprites of 128 x 64 drawn a sprite column at a time with SSE2, where every 2 x 3
// cell of display memory holds one value. Where SSE2 is missing, the callers draw pixel by
// pixel instead.
#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TINKERLOOM_WIDE_CELL_SPRITE_SSE2 1
#endif

namespace tinkerloom {

struct Machine;

#ifdef TINKERLOOM_WIDE_CELL_SPRITE_SSE2
// Flips planeBit in the cells of the 32-byte sprite at spriteBytes, its top-left pixel at cell
// (x, y), each taken modulo the 128 x 64 screen. Pixels past the right or bottom edge continue
// on the other side, or are dropped when Clip. Returns whether a lit pixel met a cell whose
// value had a bit of collisionMask set. Marks the cells drawn stale in the frame image.
template <bool Clip>
bool flipWideSpriteOnCells(Machine& machine, unsigned x, unsigned y,
                           const std::uint8_t* spriteBytes, std::uint8_t planeBit,
                           std::uint8_t collisionMask);
#endif

} // namespace tinkerloom
