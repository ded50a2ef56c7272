// The frame image follows the display memory lazily. Drawing writes display memory only and
// notes which texels it has left behind; before each presentation, updateFrameImage gives
// those texels the grey of their display bytes. The image presented is therefore the one that
// writing every texel along with its display byte would have made, while a sprite or a scroll
// costs no texel at all until a frame is shown (at most at the frame rate, or at each clear
// with Mega Smooth on).
//
// What lags behind is noted by squares of 8 x 8 texels: bit k of Machine::staleImageGroups[b]
// stands for columns 8k to 8k + 7 of rows 8b to 8b + 7. A display column holds eight rows in
// one 64-bit word, so a square is caught up eight texels of a column at a time.
#pragma once

#include "core/display_engine.hpp" // presentFrame

#include <cstdint>

namespace tinkerloom {

struct Machine;

inline constexpr unsigned staleGroupWidth = 8;  // display columns per bit
inline constexpr unsigned staleGroupHeight = 8; // display rows per entry

// The bits that stand for display columns x to x + width - 1, wrapping at the right edge.
constexpr std::uint32_t staleColumnGroups(unsigned x, unsigned width) {
    if (width > 256 - staleGroupWidth) { // no eight columns in a row are left out
        return ~0u;
    }
    const unsigned firstGroup = x % 256 / staleGroupWidth;
    const unsigned lastGroup = (x % 256 + width - 1) / staleGroupWidth; // 32 on: wrapped
    auto span = [](unsigned from, unsigned to) { // bits from to `to`, both below 32
        return static_cast<std::uint32_t>((2ull << to) - (1ull << from));
    };
    if (lastGroup < 32) {
        return span(firstGroup, lastGroup);
    }
    return span(firstGroup, 31) | span(0, lastGroup - 32);
}

// Notes display columns x to x + width - 1 of rows y to y + height - 1, both wrapping at the
// display's edges, as changed since the image was last brought up to date.
void markImageStale(Machine& machine, unsigned x, unsigned width, unsigned y, unsigned height);

// Notes every texel as changed.
void markWholeImageStale(Machine& machine);

// Gives every texel noted as changed the grey of its display byte.
void updateFrameImage(Machine& machine);

} // namespace tinkerloom
