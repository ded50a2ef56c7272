/*
 * Turns a rule set's flags into a DXYN handler: drawHandlerFor picks the instance of drawByRules
 * that has them as template arguments. When it runs, the handler first settles the wait for the
 * display, then mega mode, then sprites of zero rows. What remains goes to the default's
 * drawSprite or, with clipping or planes, to drawRuleSprite, which draws one plane after another
 * on the mode's block grid and sets VF last.
 */
#include "rule_sprites.hpp"

#include "display/display_modes.hpp"
#include "display/image_upkeep.hpp"
#include "mega_sprites.hpp"
#include "sprite_blocks.hpp"
#include "sprites.hpp"
#include "wide_cell_sprites.hpp"

namespace tinkerloom {

namespace {

// The uniform or the general flip, by what the display holds on the grid of the mode.
template <bool Clip, unsigned ScaleX, unsigned ScaleY, unsigned RowWidth>
bool drawPlaneRowsOnGrid(bool uniform, Machine& machine, unsigned x, unsigned y, unsigned rows,
                         const std::uint8_t* spriteBytes, std::uint8_t planeBit) {
    // The uniform flip writes one repeated value over the whole block, so it would destroy
    // differences inside a block that holds several.
    return uniform ? drawPlaneRows<Clip, true, ScaleX, ScaleY, RowWidth>(
                         machine, x, y, rows, spriteBytes, planeBit, planeBit)
                   : drawPlaneRows<Clip, false, ScaleX, ScaleY, RowWidth>(
                         machine, x, y, rows, spriteBytes, planeBit, planeBit);
}

template <bool Clip, unsigned RowWidth>
bool drawPlaneRowsInMode(Machine& machine, unsigned x, unsigned y, unsigned rows,
                         const std::uint8_t* spriteBytes, std::uint8_t planeBit) {
    const BlockGrid grid = blockGridOf(machine.scaleX, machine.scaleY);
    // Grids compare from fine to coarse: a display uniform on 4 x 6 blocks is also uniform on the
    // 4 x 3 blocks and 2 x 3 cells inside them.
    const bool uniform = machine.uniformGrid >= grid;
    switch (grid) {
    case BlockGrid::lores:
        return drawPlaneRowsOnGrid<Clip, 4, 6, RowWidth>(uniform, machine, x, y, rows, spriteBytes,
                                                         planeBit);
    case BlockGrid::hires:
        return drawPlaneRowsOnGrid<Clip, 4, 3, RowWidth>(uniform, machine, x, y, rows, spriteBytes,
                                                         planeBit);
    case BlockGrid::cell:
        if constexpr (RowWidth == 16) {
            if (uniform && rows == 16) {
                // A sprite column at a time, as the default draws it.
                return flipWideSpriteOnCells<Clip>(machine, x, y, spriteBytes, planeBit, planeBit);
            }
        }
        return drawPlaneRowsOnGrid<Clip, 2, 3, RowWidth>(uniform, machine, x, y, rows, spriteBytes,
                                                         planeBit);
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
    // The coordinates are copied before VF is written, so X or Y may be register F.
    const unsigned x = machine.V[opcodeX(machine)];
    const unsigned y = machine.V[opcodeY(machine)];
    const unsigned n = opcodeN(machine);
    const unsigned rows = n == 0 ? 16 : n;
    // N = 0 means 16 rows, 16 pixels wide with planes or in extended mode, otherwise 8.
    const bool wide = n == 0 && (Planes || machine.extendedMode);
    const unsigned planeMask = Planes ? machine.planeMask : 1u;
    const std::uint8_t* spriteBytes = machine.memory.data() + machine.I;
    bool collided = false;
    // The pointer advances only past planes that are drawn. With both selected and N = 5, the
    // second plane's rows start at I + 5; with the second alone, they start at I. With none
    // selected nothing is drawn and VF becomes 0.
    for (unsigned planeBit = 1; planeBit < (1u << maxDrawingPlanes); planeBit <<= 1) {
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

template <bool Clip, bool Planes, Wait WaitForDisplay, bool MegaToo, bool ZeroRowsDrawNothing>
void drawByRules(Machine& machine) {
    // The wait comes first, so a DXYN that must run again has drawn nothing and left VF alone.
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
    // Tested after mega mode, so mega sprites are not subject to this rule.
    if constexpr (ZeroRowsDrawNothing) {
        if (opcodeN(machine) == 0) {
            machine.V[0xF] = 0; // no pixel drawn, so none collided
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
OpHandler withMega(const SpriteRules& rules) {
    if (rules.zeroRowsDrawNothing) {
        return rules.megaToo ? drawByRules<Clip, Planes, WaitForDisplay, true, true>
                             : drawByRules<Clip, Planes, WaitForDisplay, false, true>;
    }
    // This combination alone may return dispatchDraw, and only when zero rows still draw.
    if constexpr (!Clip && !Planes && WaitForDisplay == Wait::never) {
        // The default's rules, which with mega mode have the default's handler.
        return rules.megaToo ? dispatchDraw : drawByRules<false, false, Wait::never, false, false>;
    } else {
        return rules.megaToo ? drawByRules<Clip, Planes, WaitForDisplay, true, false>
                             : drawByRules<Clip, Planes, WaitForDisplay, false, false>;
    }
}

template <bool Clip, bool Planes>
OpHandler withWait(const SpriteRules& rules) {
    if (!rules.waitForDisplay) {
        return withMega<Clip, Planes, Wait::never>(rules);
    }
    return rules.waitOnlyInLores ? withMega<Clip, Planes, Wait::inLores>(rules)
                                 : withMega<Clip, Planes, Wait::always>(rules);
}

} // namespace

// The first run notes the interrupt count and steps back, even if an interrupt came just before.
// If it notes 7, reruns at 7 step back again; at 8 the flag is cleared, so that the next DXYN
// starts a wait of its own, and the draw proceeds. Testing for a different count, not a larger
// one, also holds when the counter wraps to 0.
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
    // PC is already past this two-byte instruction: 0x202 goes back to 0x200.
    machine.PC = static_cast<std::uint16_t>(machine.PC - 2);
    return false;
}

// Each level below fixes one more flag: clip and planes here, the wait in withWait, the rest in
// withMega.
OpHandler drawHandlerFor(const SpriteRules& rules) {
    if (rules.clip) {
        return rules.planes ? withWait<true, true>(rules) : withWait<true, false>(rules);
    }
    return rules.planes ? withWait<false, true>(rules) : withWait<false, false>(rules);
}

} // namespace tinkerloom
