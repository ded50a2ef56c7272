#include "display/sprites.hpp"

#include "core/display_engine.hpp"
#include "core/machine.hpp"
#include "display/display_modes.hpp"
#include "display/image_upkeep.hpp"
#include "display/mega_sprites.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TINKERLOOM_WIDE_CELL_SPRITE_SSE2 1
#include <emmintrin.h>
#endif

namespace tinkerloom {

namespace {

// What a DXYN outside mega mode draws.
struct BlockSprite {
    unsigned x0 = 0; // VX and VY, read before anything changes
    unsigned y0 = 0;
    unsigned rows = 0;
    unsigned rowWidth = 8; // 16 for the 32-byte sprites of 128 x 64
    bool wideRows = false;
};

BlockSprite blockSpriteOf(const Machine& machine) {
    BlockSprite sprite;
    sprite.x0 = machine.V[opcodeX(machine)];
    sprite.y0 = machine.V[opcodeY(machine)];
    const unsigned n = opcodeN(machine);
    sprite.rows = n == 0 ? 16 : n;
    sprite.wideRows = machine.extendedMode && n == 0;
    sprite.rowWidth = sprite.wideRows ? 16 : 8;
    return sprite;
}

// Row i of the sprite, its leftmost pixel in the highest of rowWidth bits.
unsigned spriteRow(const Machine& machine, const BlockSprite& sprite, unsigned i) {
    if (sprite.wideRows) {
        const std::uint32_t address = machine.I + 2 * i;
        return (machine.memory[address] << 8) | machine.memory[address + 1];
    }
    return machine.memory[machine.I + i];
}

// The same for rows known to be RowWidth wide, from the sprite's bytes.
template <unsigned RowWidth>
unsigned spriteRow(const std::uint8_t* bytes, unsigned i) {
    if constexpr (RowWidth == 16) {
        return (bytes[2 * i] << 8) | bytes[2 * i + 1];
    } else {
        return bytes[i];
    }
}

// Every pixel of the sprite, set or clear, rewrites its whole block through putBlock. This is
// what the rules do; it is needed where a block of this mode may hold several values (after
// drawing in a finer mode, in mega mode, or after an odd scroll in 64 x 32), since there a
// clear bit still spreads the block's top-left value over the block.
void drawEveryPixel(Machine& machine, const BlockSprite& sprite) {
    const unsigned scaleX = machine.scaleX;
    const unsigned scaleY = machine.scaleY;
    const unsigned columnMask = displayWidth / scaleX - 1;
    const unsigned rowMask = displayHeight / scaleY - 1;
    std::uint8_t& flag = machine.V[0xF];
    flag = 0;

    for (unsigned i = 0; i < sprite.rows; ++i) {
        const unsigned rowBits = spriteRow(machine, sprite, i);
        const unsigned displayRow = ((sprite.y0 + i) & rowMask) * scaleY;
        for (unsigned j = 0; j < sprite.rowWidth; ++j) {
            const unsigned displayColumn = ((sprite.x0 + j) & columnMask) * scaleX;
            const unsigned bit = (rowBits >> (sprite.rowWidth - 1 - j)) & 1;
            std::uint8_t& topLeft = displayByte(machine, displayColumn, displayRow);
            if (flag == 0 && bit != 0 && topLeft != 0) {
                flag = 1;
            }
            const auto value = static_cast<std::uint8_t>(topLeft ^ bit);
            topLeft = value;
            putBlock(machine, static_cast<std::uint16_t>(displayColumn),
                     static_cast<std::uint16_t>(displayRow), value);
        }
    }
}

// Turns a block whose bytes all hold one value v into v ^ 1, and returns some of its old bytes
// (0 only where v is 0). The first bytes of a block column, read as one word, are v repeated;
// that word with each byte flipped is what every run of the block's columns becomes.
template <unsigned ScaleX, unsigned ScaleY>
unsigned flipUniformBlock(std::uint8_t* topLeft) {
    using Word = std::conditional_t<(ScaleY >= 4), std::uint32_t, std::uint16_t>;
    Word old;
    std::memcpy(&old, topLeft, sizeof old);
    const auto flipped = static_cast<Word>(old ^ 0x01010101u);
    [&]<std::size_t... column>(std::index_sequence<column...>) {
        ((std::memcpy(topLeft + column * displayHeight, &flipped, sizeof flipped),
          std::memcpy(topLeft + column * displayHeight + sizeof flipped, &flipped,
                      ScaleY - sizeof flipped)),
         ...);
    }
    (std::make_index_sequence<ScaleX>());
    return old;
}

// Where every block of the mode holds one value, a clear bit leaves its block as it is, so
// only the lit bits are drawn: each flips its block, a column of ScaleY display bytes at a
// time. A lit bit collides where its block is not 0. The texels follow at the next
// presentation.
template <unsigned ScaleX, unsigned ScaleY, unsigned RowWidth>
void drawLitPixels(Machine& machine, const BlockSprite& sprite) {
    constexpr unsigned columnMask = displayWidth / ScaleX - 1;
    constexpr unsigned rowMask = displayHeight / ScaleY - 1;
    // Where each bit's block starts in display memory, less its row: bit b of a row is pixel
    // RowWidth - 1 - b from the left.
    std::array<unsigned, RowWidth> columnOfBit{};
    for (unsigned b = 0; b < RowWidth; ++b) {
        columnOfBit[b] = ((sprite.x0 + RowWidth - 1 - b) & columnMask) * ScaleX * displayHeight;
    }
    const std::uint32_t staleGroups =
        staleColumnGroups((sprite.x0 & columnMask) * ScaleX, RowWidth * ScaleX);
    unsigned oldValues = 0; // of the blocks flipped, ORed together
    // Display bytes may alias anything, so nothing is read from the machine inside the loop.
    const std::uint8_t* spriteBytes = machine.memory.data() + machine.I;
    std::uint8_t* display = machine.display.data();
    std::uint32_t* staleImageGroups = machine.staleImageGroups.data();

    for (unsigned i = 0; i < sprite.rows; ++i) {
        unsigned bits = spriteRow<RowWidth>(spriteBytes, i);
        const unsigned logicalRow = (sprite.y0 + i) & rowMask;
        std::uint8_t* row = display + logicalRow * ScaleY;
        for (; bits != 0; bits &= bits - 1) {
            const auto b = static_cast<unsigned>(std::countr_zero(bits));
            oldValues |= flipUniformBlock<ScaleX, ScaleY>(row + columnOfBit[b]);
        }
        const unsigned firstBand = logicalRow * ScaleY / staleGroupHeight;
        const unsigned lastBand = (logicalRow * ScaleY + ScaleY - 1) / staleGroupHeight;
        for (unsigned band = firstBand; band <= lastBand; ++band) {
            staleImageGroups[band] |= staleGroups;
        }
    }
    machine.V[0xF] = oldValues != 0 ? 1 : 0;
    noteBlocksWritten(machine, blockGridOf(ScaleX, ScaleY));
}

#ifdef TINKERLOOM_WIDE_CELL_SPRITE_SSE2
// The 16 x 16 sprites of 128 x 64, where every 2 x 3 cell holds one value, drawn a sprite
// column at a time: a cell column is two display columns whose bytes, from the sprite's top
// row down, are 16 cells of 3 bytes, 48 contiguous bytes, turned over by exclusive or with
// one 48-byte pattern of 0s and 1s in three 128-bit words. A lit bit collides where its cell
// is not 0.

// The 24 bytes of eight cells, from eight bits, the lowest bit the top cell: 1 in each byte of
// a lit cell, 0 elsewhere. Padded to 32 bytes.
struct CellPatterns {
    alignas(32) std::uint8_t bytes[256][32];
};

constexpr CellPatterns makeCellPatterns() {
    CellPatterns patterns{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned cell = 0; cell < 8; ++cell) {
            for (unsigned byte = 0; byte < 3; ++byte) {
                patterns.bytes[bits][cell * 3 + byte] =
                    static_cast<std::uint8_t>((bits >> cell) & 1);
            }
        }
    }
    return patterns;
}

constexpr CellPatterns cellPatterns = makeCellPatterns();

// The sprite's 16 columns, each as 16 bits: bit i of column j is pixel j of row i (j from the
// left). The two bytes of each row are gathered into a left half and a right half, one byte
// per row; the top bit of each byte, taken across a half, is a column, and doubling the bytes
// brings the next column up.
std::array<unsigned, 16> spriteColumns(const std::uint8_t* spriteBytes) {
    const __m128i rows0to7 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(spriteBytes));
    const __m128i rows8to15 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(spriteBytes + 16));
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    __m128i left =
        _mm_packus_epi16(_mm_and_si128(rows0to7, lowBytes), _mm_and_si128(rows8to15, lowBytes));
    __m128i right = _mm_packus_epi16(_mm_srli_epi16(rows0to7, 8), _mm_srli_epi16(rows8to15, 8));
    std::array<unsigned, 16> columns{};
    for (unsigned j = 0; j < 8; ++j) {
        columns[j] = static_cast<unsigned>(_mm_movemask_epi8(left));
        columns[j + 8] = static_cast<unsigned>(_mm_movemask_epi8(right));
        left = _mm_add_epi8(left, left);
        right = _mm_add_epi8(right, right);
    }
    return columns;
}

// Turns over the 16 cells from cell row `top` of a cell column whose 16 bits `cells` are set
// (bit i for cell row top + i), in both its display columns; returns, in some byte not 0, that
// a lit cell was not 0 before.
inline __m128i flipCells(std::uint8_t* leftColumn, unsigned top, unsigned cells) {
    const std::uint8_t* upper = cellPatterns.bytes[cells & 0xFF];
    const std::uint8_t* lower = cellPatterns.bytes[cells >> 8];
    const __m128i pattern[3] = {
        _mm_load_si128(reinterpret_cast<const __m128i*>(upper)),
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + 16)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 8)),
    };
    std::uint8_t* left = leftColumn + top * 3;
    std::uint8_t* right = left + displayHeight;
    const __m128i zero = _mm_setzero_si128();
    __m128i collided = zero;
    for (unsigned k = 0; k < 3; ++k) {
        // Both display columns of a cell column hold the same bytes, so the left one is read
        // for both.
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + 16 * k));
        collided = _mm_or_si128(collided, _mm_andnot_si128(_mm_cmpeq_epi8(old, zero), pattern[k]));
        const __m128i flipped = _mm_xor_si128(old, pattern[k]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(left + 16 * k), flipped);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right + 16 * k), flipped);
    }
    return collided;
}

void drawWideSpriteOnCells(Machine& machine, const BlockSprite& sprite) {
    constexpr unsigned cellColumns = displayWidth / 2;
    constexpr unsigned cellRows = displayHeight / 3;
    const unsigned left = sprite.x0 & (cellColumns - 1);
    const unsigned top = sprite.y0 & (cellRows - 1);
    const std::array<unsigned, 16> columns = spriteColumns(machine.memory.data() + machine.I);
    // A sprite that runs over the bottom edge is two runs of 16 cells: the bottom 16 of the
    // column, with the rows above the edge, and the top 16, with the rows below it. Cells of a
    // run that the sprite does not cover are 0 in its bits and stay as they are.
    const bool wraps = top > cellRows - 16;
    const unsigned rowsAboveEdge = cellRows - top;
    std::uint8_t* display = machine.display.data();
    __m128i collided = _mm_setzero_si128();
    for (unsigned j = 0; j < 16; ++j) {
        const unsigned cells = columns[j];
        if (cells == 0) {
            continue;
        }
        std::uint8_t* column = display + ((left + j) & (cellColumns - 1)) * 2 * displayHeight;
        if (!wraps) {
            collided = _mm_or_si128(collided, flipCells(column, top, cells));
        } else {
            const unsigned aboveEdge = (cells << (16 - rowsAboveEdge)) & 0xFFFF;
            const unsigned belowEdge = cells >> rowsAboveEdge;
            collided = _mm_or_si128(collided, flipCells(column, cellRows - 16, aboveEdge));
            collided = _mm_or_si128(collided, flipCells(column, 0, belowEdge));
        }
    }
    const __m128i nothing = _mm_cmpeq_epi8(collided, _mm_setzero_si128());
    machine.V[0xF] = _mm_movemask_epi8(nothing) != 0xFFFF ? 1 : 0;
    markImageStale(machine, left * 2, 32, top * 3, 48);
    noteBlocksWritten(machine, BlockGrid::cell);
}
#endif

} // namespace

// Exclusive-or sprite of one-bit pixels on the logical screen of the block mode in force.
// Sprites wrap around both edges. Only the top-left display byte of a block is tested and
// combined; the whole block then holds the result, set bit or not.
void drawSprite(Machine& machine) {
    const BlockSprite sprite = blockSpriteOf(machine);
    const BlockGrid grid = blockGridOf(machine.scaleX, machine.scaleY);
    if (machine.uniformGrid >= grid) {
        switch (grid) {
        case BlockGrid::lores:
            drawLitPixels<4, 6, 8>(machine, sprite);
            return;
        case BlockGrid::hires:
            drawLitPixels<4, 3, 8>(machine, sprite);
            return;
        case BlockGrid::cell:
            if (sprite.wideRows) {
#ifdef TINKERLOOM_WIDE_CELL_SPRITE_SSE2
                drawWideSpriteOnCells(machine, sprite);
#else
                drawLitPixels<2, 3, 16>(machine, sprite);
#endif
            } else {
                drawLitPixels<2, 3, 8>(machine, sprite);
            }
            return;
        case BlockGrid::pixel:
            break;
        }
    }
    drawEveryPixel(machine, sprite);
}

void dispatchDraw(Machine& machine) {
    if (machine.megaMode) {
        drawMegaSprite(machine);
    } else {
        drawSprite(machine);
    }
}

} // namespace tinkerloom
