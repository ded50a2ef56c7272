// What the default's sprite drawing (sprites.cpp) and the rule sets' (rule_sprites.cpp) share:
// one plane of a sprite drawn block by block, which is the whole of the default's draw where
// every block of the mode holds one value.
#pragma once

#include "core/machine.hpp"
#include "display/display_modes.hpp"
#include "display/image_upkeep.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tinkerloom {

// Row i of a sprite whose rows are RowWidth (8 or 16) bits wide, its leftmost pixel in the
// highest bit.
template <unsigned RowWidth>
unsigned spriteRowBits(const std::uint8_t* bytes, unsigned i) {
    if constexpr (RowWidth == 16) {
        return (bytes[2 * i] << 8) | bytes[2 * i + 1];
    } else {
        return bytes[i];
    }
}

// Turns a block of ScaleX x ScaleY display bytes that all hold one value v into v ^ planeBit,
// and returns some of its old bytes (0 only where v is 0). The first bytes of a block column,
// read as one word, are v repeated; that word with planeBit flipped in each byte is what every
// run of the block's columns becomes. The default draws with planeBit 1, which the compiler
// folds into the word.
template <unsigned ScaleX, unsigned ScaleY>
unsigned flipUniformBlock(std::uint8_t* topLeft, std::uint8_t planeBit) {
    using Word = std::conditional_t<(ScaleY >= 4), std::uint32_t, std::uint16_t>;
    Word old;
    std::memcpy(&old, topLeft, sizeof old);
    const auto flipped = static_cast<Word>(old ^ (planeBit * 0x01010101u));
    [&]<std::size_t... column>(std::index_sequence<column...>) {
        ((std::memcpy(topLeft + column * displayHeight, &flipped, sizeof flipped),
          std::memcpy(topLeft + column * displayHeight + sizeof flipped, &flipped,
                      ScaleY - sizeof flipped)),
         ...);
    }
    (std::make_index_sequence<ScaleX>());
    return old;
}

// Exclusive-or of planeBit into every display byte of a block; returns the old bytes ORed
// together, for the collision test.
template <unsigned ScaleX, unsigned ScaleY>
unsigned flipBlockPlane(std::uint8_t* topLeft, std::uint8_t planeBit) {
    unsigned old = 0;
    for (unsigned column = 0; column < ScaleX; ++column) {
        std::uint8_t* bytes = topLeft + column * displayHeight;
        for (unsigned row = 0; row < ScaleY; ++row) {
            old |= bytes[row];
            bytes[row] = static_cast<std::uint8_t>(bytes[row] ^ planeBit);
        }
    }
    return old;
}

// One plane of a sprite on the logical screen of the block mode in force. The origin wraps
// (VX modulo the width, VY modulo the height); the pixels past an edge are dropped (Clip) or
// continue on the other side. Each lit pixel flips planeBit in every byte of its block; unless
// Uniform, the blocks need not hold one value. Returns whether a lit pixel met a block with a
// bit of collisionMask set (of its old bytes as the flips return them): the rule sets pass
// the plane bit, the default any bit at all, since there every value but 0 is lit.
template <bool Clip, bool Uniform, unsigned ScaleX, unsigned ScaleY, unsigned RowWidth>
bool drawPlaneRows(Machine& machine, unsigned x, unsigned y, unsigned rows,
                   const std::uint8_t* spriteBytes, std::uint8_t planeBit, unsigned collisionMask) {
    constexpr unsigned width = displayWidth / ScaleX;
    constexpr unsigned height = displayHeight / ScaleY;
    const unsigned x0 = x & (width - 1);
    const unsigned y0 = y & (height - 1);
    unsigned shownBits = (1u << RowWidth) - 1;
    if constexpr (Clip) {
        rows = std::min(rows, height - y0);
        if (x0 + RowWidth > width) { // only the leftmost width - x0 pixels are on screen
            shownBits &= ~((1u << (x0 + RowWidth - width)) - 1);
        }
    }
    std::array<unsigned, RowWidth> columnOfBit{};
    for (unsigned b = 0; b < RowWidth; ++b) {
        columnOfBit[b] = ((x0 + RowWidth - 1 - b) & (width - 1)) * ScaleX * displayHeight;
    }
    const std::uint32_t staleGroups = staleColumnGroups(x0 * ScaleX, RowWidth * ScaleX);
    // Display bytes may alias anything, so nothing is read from the machine inside the loop.
    std::uint8_t* display = machine.display.data();
    std::uint32_t* staleImageGroups = machine.staleImageGroups.data();
    unsigned oldValues = 0;
    for (unsigned i = 0; i < rows; ++i) {
        unsigned bits = spriteRowBits<RowWidth>(spriteBytes, i) & shownBits;
        const unsigned logicalRow = (y0 + i) & (height - 1);
        std::uint8_t* row = display + logicalRow * ScaleY;
        for (; bits != 0; bits &= bits - 1) {
            const auto b = static_cast<unsigned>(std::countr_zero(bits));
            if constexpr (Uniform) {
                oldValues |= flipUniformBlock<ScaleX, ScaleY>(row + columnOfBit[b], planeBit);
            } else {
                oldValues |= flipBlockPlane<ScaleX, ScaleY>(row + columnOfBit[b], planeBit);
            }
        }
        // The row's texels lag behind. (Marked row by row, as the default always did: one
        // range after the loop ran its 8 x 1 sprites of 128 x 64 8 % slower.)
        const unsigned firstBand = logicalRow * ScaleY / staleGroupHeight;
        const unsigned lastBand = (logicalRow * ScaleY + ScaleY - 1) / staleGroupHeight;
        for (unsigned band = firstBand; band <= lastBand; ++band) {
            staleImageGroups[band] |= staleGroups;
        }
    }
    noteBlocksWritten(machine, blockGridOf(ScaleX, ScaleY));
    return (oldValues & collisionMask) != 0;
}

} // namespace tinkerloom
