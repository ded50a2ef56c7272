#include "sprites.hpp"

#include "core/display_engine.hpp"
#include "core/machine.hpp"
#include "display/display_modes.hpp"
#include "display/image_upkeep.hpp"
#include "mega_sprites.hpp"
#include "sprite_blocks.hpp"
#include "wide_cell_sprites.hpp"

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

// Where every block of the mode holds one value, a clear bit leaves its block as it is, so
// only the lit bits are drawn, one plane as the rule sets draw it: each flips its block, a
// column of ScaleY display bytes at a time. A lit bit collides where its block is not 0. The
// texels follow at the next presentation.
template <unsigned ScaleX, unsigned ScaleY>
void drawLitPixels(Machine& machine, const BlockSprite& sprite) {
    const bool collided = drawPlaneRows<false, true, ScaleX, ScaleY, 8>(
        machine, sprite.x0, sprite.y0, sprite.rows, machine.memory.data() + machine.I, 1, ~0u);
    machine.V[0xF] = collided ? 1 : 0;
}

// The 16 x 16 sprites of 128 x 64 where every 2 x 3 cell holds one value (0 or 1): a lit bit
// collides where its cell is not 0.
void drawWideSpriteOnCells(Machine& machine, const BlockSprite& sprite) {
    const bool collided = flipWideSpriteOnCells<false>(machine, sprite.x0, sprite.y0,
                                                       machine.memory.data() + machine.I, 1, 0xFF);
    machine.V[0xF] = collided ? 1 : 0;
}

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
            drawLitPixels<4, 6>(machine, sprite);
            return;
        case BlockGrid::hires:
            drawLitPixels<4, 3>(machine, sprite);
            return;
        case BlockGrid::cell:
            if (sprite.wideRows) {
                drawWideSpriteOnCells(machine, sprite);
            } else {
                drawLitPixels<2, 3>(machine, sprite);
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
