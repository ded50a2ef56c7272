#include "display/sprites.hpp"

#include "core/machine.hpp"
#include "display/display_modes.hpp"
#include "display/frame_image.hpp"

namespace tinkerloom {

// Exclusive-or sprite of one-bit pixels on the logical screen of the block mode in force.
// Sprites wrap around both edges. Only the top-left display byte of a block is tested and
// combined; the whole block is then rewritten with the result, set bit or not.
void drawSprite(Machine& machine) {
    const unsigned x0 = machine.V[opcodeX(machine)];
    const unsigned y0 = machine.V[opcodeY(machine)];
    const unsigned n = opcodeN(machine);
    const unsigned rows = n == 0 ? 16 : n;
    const bool wideRows = machine.extendedMode && n == 0;
    const unsigned rowWidth = wideRows ? 16 : 8;
    const unsigned scaleX = machine.scaleX;
    const unsigned scaleY = machine.scaleY;
    const unsigned columnMask = displayWidth / scaleX - 1;
    const unsigned rowMask = displayHeight / scaleY - 1;
    std::uint8_t& flag = machine.V[0xF];
    flag = 0;

    for (unsigned i = 0; i < rows; ++i) {
        unsigned rowBits;
        if (wideRows) {
            const std::uint32_t address = machine.I + 2 * i;
            rowBits = (machine.memory[address] << 8) | machine.memory[address + 1];
        } else {
            rowBits = machine.memory[machine.I + i];
        }
        const unsigned displayRow = ((y0 + i) & rowMask) * scaleY;
        for (unsigned j = 0; j < rowWidth; ++j) {
            const unsigned displayColumn = ((x0 + j) & columnMask) * scaleX;
            const unsigned bit = (rowBits >> (rowWidth - 1 - j)) & 1;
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

// A rectangle of palette indices copied over the screen; byte b selects index b - 1
// (byte 0 selects 255). No exclusive or, no transparency, no collisions.
void drawMegaSprite(Machine& machine) {
    const unsigned x0 = machine.V[opcodeX(machine)];
    const unsigned y0 = machine.V[opcodeY(machine)];
    machine.V[0xF] = 0;
    const unsigned width = machine.spriteWidth;
    const unsigned height = machine.spriteHeight;
    const std::uint8_t* source = machine.memory.data() + machine.I;
    std::uint8_t* display = machine.display.data();
    std::uint32_t* image = machine.frame->image.data();

    for (unsigned r = 0; r < height; ++r) {
        const unsigned y = (y0 + r) % displayHeight;
        std::uint32_t* imageRow = image + y * imageWidth;
        for (unsigned c = 0; c < width; ++c) {
            const unsigned x = (x0 + c) & (displayWidth - 1);
            const auto value = static_cast<std::uint8_t>(*source++ - 1);
            display[x * displayHeight + y] = value;
            imageRow[x] = greyTexel(value);
        }
    }
}

// NN + 1 colours of four bytes each (alpha, red, green, blue) from I.
void loadPalette(Machine& machine) {
    if (!machine.megaMode) {
        return;
    }
    const unsigned last = opcodeNN(machine);
    for (unsigned k = 0; k <= last; ++k) {
        const std::uint8_t* colour = machine.memory.data() + machine.I + 4 * k;
        machine.machinePalette[k] = (static_cast<std::uint32_t>(colour[0]) << 24) |
                                    (static_cast<std::uint32_t>(colour[1]) << 16) |
                                    (static_cast<std::uint32_t>(colour[2]) << 8) |
                                    static_cast<std::uint32_t>(colour[3]);
    }
    applyMachinePalette(machine);
}

void setSpriteWidth(Machine& machine) {
    if (machine.megaMode) {
        const unsigned width = opcodeNN(machine);
        machine.spriteWidth = static_cast<std::uint16_t>(width == 0 ? 256 : width);
    }
}

void setSpriteHeight(Machine& machine) {
    if (machine.megaMode) {
        machine.spriteHeight = static_cast<std::uint16_t>(opcodeNN(machine));
    }
}

} // namespace tinkerloom
