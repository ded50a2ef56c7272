#include "rule_sprites.hpp"

#include "display/display_modes.hpp"
#include "display/image_upkeep.hpp"
#include "mega_sprites.hpp"
#include "sprite_blocks.hpp"
#include "sprites.hpp"
#include "wide_cell_sprites.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace tinkerloom {

namespace {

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
// continue on the other side. Each lit pixel flips planeBit in every byte of its block, so
// the blocks need not hold one value. Returns whether a lit pixel met planeBit already set.
template <bool Clip, bool Uniform, unsigned ScaleX, unsigned ScaleY, unsigned RowWidth>
bool drawPlaneRows(Machine& machine, unsigned x, unsigned y, unsigned rows,
                   const std::uint8_t* spriteBytes, std::uint8_t planeBit) {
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
    std::uint8_t* display = machine.display.data();
    unsigned oldValues = 0;
    for (unsigned i = 0; i < rows; ++i) {
        unsigned bits = spriteRowBits<RowWidth>(spriteBytes, i) & shownBits;
        std::uint8_t* row = display + ((y0 + i) & (height - 1)) * ScaleY;
        for (; bits != 0; bits &= bits - 1) {
            const auto b = static_cast<unsigned>(std::countr_zero(bits));
            if constexpr (Uniform) {
                oldValues |= flipUniformBlock<ScaleX, ScaleY>(row + columnOfBit[b], planeBit);
            } else {
                oldValues |= flipBlockPlane<ScaleX, ScaleY>(row + columnOfBit[b], planeBit);
            }
        }
    }
    markImageStale(machine, x0 * ScaleX, RowWidth * ScaleX, y0 * ScaleY, rows * ScaleY);
    noteBlocksWritten(machine, blockGridOf(ScaleX, ScaleY));
    return (oldValues & planeBit) != 0;
}

template <bool Clip, unsigned RowWidth>
bool drawPlaneRowsInMode(Machine& machine, unsigned x, unsigned y, unsigned rows,
                         const std::uint8_t* spriteBytes, std::uint8_t planeBit) {
    const BlockGrid grid = blockGridOf(machine.scaleX, machine.scaleY);
    const bool uniform = machine.uniformGrid >= grid;
    switch (grid) {
    case BlockGrid::lores:
        return uniform ? drawPlaneRows<Clip, true, 4, 6, RowWidth>(machine, x, y, rows, spriteBytes,
                                                                   planeBit)
                       : drawPlaneRows<Clip, false, 4, 6, RowWidth>(machine, x, y, rows,
                                                                    spriteBytes, planeBit);
    case BlockGrid::hires:
        return uniform ? drawPlaneRows<Clip, true, 4, 3, RowWidth>(machine, x, y, rows, spriteBytes,
                                                                   planeBit)
                       : drawPlaneRows<Clip, false, 4, 3, RowWidth>(machine, x, y, rows,
                                                                    spriteBytes, planeBit);
    case BlockGrid::cell:
        if constexpr (RowWidth == 16) {
            if (uniform && rows == 16) {
                // A sprite column at a time, as the default draws it.
                return flipWideSpriteOnCells<Clip>(machine, x, y, spriteBytes, planeBit, planeBit);
            }
        }
        return uniform ? drawPlaneRows<Clip, true, 2, 3, RowWidth>(machine, x, y, rows, spriteBytes,
                                                                   planeBit)
                       : drawPlaneRows<Clip, false, 2, 3, RowWidth>(machine, x, y, rows,
                                                                    spriteBytes, planeBit);
    case BlockGrid::pixel:
        break;
    }
    // Only a rule set with mega mode could be here, and it draws mega sprites there.
    return false;
}

// DXYN outside mega mode under rules other than the default's. With planes, each selected
// plane takes its own rows from memory, the first plane's first; VF is 1 when a lit pixel
// met a lit one on any plane.
template <bool Clip, bool Planes>
void drawRuleSprite(Machine& machine) {
    const unsigned x = machine.V[opcodeX(machine)];
    const unsigned y = machine.V[opcodeY(machine)];
    const unsigned n = opcodeN(machine);
    const unsigned rows = n == 0 ? 16 : n;
    const bool wide = n == 0 && (Planes || machine.extendedMode);
    const unsigned planeMask = Planes ? machine.planeMask : 1u;
    const std::uint8_t* spriteBytes = machine.memory.data() + machine.I;
    bool collided = false;
    for (unsigned planeBit = 1; planeBit <= 2; planeBit <<= 1) {
        if ((planeMask & planeBit) == 0) {
            continue;
        }
        const auto bit = static_cast<std::uint8_t>(planeBit);
        if (wide) {
            collided |= drawPlaneRowsInMode<Clip, 16>(machine, x, y, rows, spriteBytes, bit);
            spriteBytes += 2 * rows;
        } else {
            collided |= drawPlaneRowsInMode<Clip, 8>(machine, x, y, rows, spriteBytes, bit);
            spriteBytes += rows;
        }
    }
    machine.V[0xF] = collided ? 1 : 0;
}

enum class Wait { never, always, inLores };

template <bool Clip, bool Planes, Wait WaitForDisplay, bool MegaToo>
void drawByRules(Machine& machine) {
    if constexpr (WaitForDisplay != Wait::never) {
        const bool waits = WaitForDisplay == Wait::always || machine.extendedMode == 0;
        if (waits && !displayInterruptReached(machine)) {
            return;
        }
    }
    if constexpr (MegaToo) {
        if (machine.megaMode) {
            drawMegaSprite(machine);
            return;
        }
    }
    if constexpr (!Clip && !Planes) {
        drawSprite(machine);
    } else {
        drawRuleSprite<Clip, Planes>(machine);
    }
}

template <bool Clip, bool Planes, Wait WaitForDisplay>
OpHandler withMega(bool megaToo) {
    if constexpr (!Clip && !Planes && WaitForDisplay == Wait::never) {
        // The default's rules, which with mega mode have the default's handler.
        return megaToo ? dispatchDraw : drawByRules<false, false, Wait::never, false>;
    } else {
        return megaToo ? drawByRules<Clip, Planes, WaitForDisplay, true>
                       : drawByRules<Clip, Planes, WaitForDisplay, false>;
    }
}

template <bool Clip, bool Planes>
OpHandler withWait(const SpriteRules& rules) {
    if (!rules.waitForDisplay) {
        return withMega<Clip, Planes, Wait::never>(rules.megaToo);
    }
    return rules.waitOnlyInLores ? withMega<Clip, Planes, Wait::inLores>(rules.megaToo)
                                 : withMega<Clip, Planes, Wait::always>(rules.megaToo);
}

} // namespace

bool displayInterruptReached(Machine& machine) {
    const std::uint32_t interrupts = machine.displayInterrupts.load(std::memory_order_relaxed);
    if (machine.drawWaiting && interrupts != machine.drawWaitMark) {
        machine.drawWaiting = 0;
        return true;
    }
    if (!machine.drawWaiting) {
        machine.drawWaiting = 1;
        machine.drawWaitMark = interrupts;
    }
    machine.PC = static_cast<std::uint16_t>(machine.PC - 2);
    return false;
}

OpHandler drawHandlerFor(const SpriteRules& rules) {
    if (rules.clip) {
        return rules.planes ? withWait<true, true>(rules) : withWait<true, false>(rules);
    }
    return rules.planes ? withWait<false, true>(rules) : withWait<false, false>(rules);
}

} // namespace tinkerloom
