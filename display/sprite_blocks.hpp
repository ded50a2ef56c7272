// What the default's sprite drawing (sprites.cpp) and the rule sets' (rule_sprites.cpp) share:
// a sprite row from memory, and the flip of a block whose display bytes hold one value.
#pragma once

#include "core/machine.hpp"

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

} // namespace tinkerloom
