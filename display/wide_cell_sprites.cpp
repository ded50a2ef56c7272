#include "wide_cell_sprites.hpp"

#include "core/machine.hpp"
#include "display/display_modes.hpp"
#include "display/image_upkeep.hpp"

#include <algorithm>
#include <array>
#include <emmintrin.h>

namespace tinkerloom {

namespace {

// A cell column is two display columns whose bytes, from the sprite's top row down, are 16
// cells of 3 bytes, 48 contiguous bytes, turned over by exclusive or with one 48-byte pattern
// of 0s and planeBits in three 128-bit words.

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

// How a column's cells are turned over: the plane bit as a shift of the patterns' 1s, and the
// bits of a cell's old value that make a collision.
struct Flip {
    __m128i planeShift;
    __m128i collisionMask;
};

// Turns over the 16 cells from cell row `top` of a cell column whose 16 bits `cells` are set
// (bit i for cell row top + i), in both its display columns; returns, in some byte not 0, that
// a lit cell had a bit of the collision mask set before.
inline __m128i flipCells(std::uint8_t* leftColumn, unsigned top, unsigned cells, const Flip& flip) {
    const std::uint8_t* upper = cellPatterns.bytes[cells & 0xFF];
    const std::uint8_t* lower = cellPatterns.bytes[cells >> 8];
    // The patterns hold only 0s and 1s, so a shift of the 64-bit lanes moves no bit across a
    // byte.
    const __m128i pattern[3] = {
        _mm_sll_epi64(_mm_load_si128(reinterpret_cast<const __m128i*>(upper)), flip.planeShift),
        _mm_sll_epi64(
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + 16)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower))),
            flip.planeShift),
        _mm_sll_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 8)),
                      flip.planeShift),
    };
    std::uint8_t* left = leftColumn + top * 3;
    std::uint8_t* right = left + displayHeight;
    const __m128i zero = _mm_setzero_si128();
    __m128i collided = zero;
    for (unsigned k = 0; k < 3; ++k) {
        // Both display columns of a cell column hold the same bytes, so the left one is read
        // for both.
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + 16 * k));
        const __m128i clear = _mm_cmpeq_epi8(_mm_and_si128(old, flip.collisionMask), zero);
        collided = _mm_or_si128(collided, _mm_andnot_si128(clear, pattern[k]));
        const __m128i flipped = _mm_xor_si128(old, pattern[k]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(left + 16 * k), flipped);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right + 16 * k), flipped);
    }
    return collided;
}

} // namespace

template <bool Clip>
bool flipWideSpriteOnCells(Machine& machine, unsigned x, unsigned y,
                           const std::uint8_t* spriteBytes, std::uint8_t planeBit,
                           std::uint8_t collisionMask) {
    constexpr unsigned cellColumns = displayWidth / 2;
    constexpr unsigned cellRows = displayHeight / 3;
    const unsigned left = x & (cellColumns - 1);
    const unsigned top = y & (cellRows - 1);
    const std::array<unsigned, 16> columns = spriteColumns(spriteBytes);
    const Flip flip{_mm_cvtsi32_si128(planeBit == 2 ? 1 : 0),
                    _mm_set1_epi8(static_cast<char>(collisionMask))};
    // A sprite that runs over the bottom edge is two runs of 16 cells: the bottom 16 of the
    // column, with the rows above the edge, and the top 16, with the rows below it (none when
    // the sprite is clipped). Cells of a run that the sprite does not cover are 0 in its bits
    // and stay as they are.
    const bool crossesBottom = top > cellRows - 16;
    const unsigned rowsAboveEdge = cellRows - top;
    // Under clipping, the columns past the right edge are not drawn.
    const unsigned shownColumns = Clip ? std::min(16u, cellColumns - left) : 16u;
    std::uint8_t* display = machine.display.data();
    __m128i collided = _mm_setzero_si128();
    for (unsigned j = 0; j < shownColumns; ++j) {
        const unsigned cells = columns[j];
        if (cells == 0) {
            continue;
        }
        std::uint8_t* column = display + ((left + j) & (cellColumns - 1)) * 2 * displayHeight;
        if (!crossesBottom) {
            collided = _mm_or_si128(collided, flipCells(column, top, cells, flip));
            continue;
        }
        const unsigned aboveEdge = (cells << (16 - rowsAboveEdge)) & 0xFFFF;
        collided = _mm_or_si128(collided, flipCells(column, cellRows - 16, aboveEdge, flip));
        if constexpr (!Clip) {
            const unsigned belowEdge = cells >> rowsAboveEdge;
            collided = _mm_or_si128(collided, flipCells(column, 0, belowEdge, flip));
        }
    }
    const unsigned drawnRows = Clip ? std::min(16u, rowsAboveEdge) : 16u;
    markImageStale(machine, left * 2, 32, top * 3, drawnRows * 3);
    noteBlocksWritten(machine, BlockGrid::cell);
    const __m128i nothing = _mm_cmpeq_epi8(collided, _mm_setzero_si128());
    return _mm_movemask_epi8(nothing) != 0xFFFF;
}

template bool flipWideSpriteOnCells<false>(Machine&, unsigned, unsigned, const std::uint8_t*,
                                           std::uint8_t, std::uint8_t);
template bool flipWideSpriteOnCells<true>(Machine&, unsigned, unsigned, const std::uint8_t*,
                                          std::uint8_t, std::uint8_t);

} // namespace tinkerloom
