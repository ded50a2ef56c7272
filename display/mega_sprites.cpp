#include "mega_sprites.hpp"

#include "core/machine.hpp"
#include "display/display_modes.hpp"
#include "display/frame_image.hpp"
#include "display/image_upkeep.hpp"

#include <array>
#include <cstring>

namespace tinkerloom {

namespace {

// Each byte of the word less one, modulo 256, without borrowing from the next byte.
constexpr std::uint64_t minusOneEachByte(std::uint64_t bytes) {
    constexpr std::uint64_t high = 0x8080808080808080u;
    constexpr std::uint64_t ones = 0x0101010101010101u;
    return ((bytes | high) - ones) ^ (~bytes & high);
}

// Turns 8 x 8 bytes over: byte c of word r becomes byte r of word c. Three rounds swap the
// off-diagonal bytes of each 2 x 2 square, then pairs of bytes in each 4 x 4 square, then
// runs of four in the whole.
void transposeBytes(std::array<std::uint64_t, 8>& words) {
    auto swap = [&](unsigned a, unsigned b, unsigned shift, std::uint64_t mask) {
        const std::uint64_t moved = ((words[a] >> shift) ^ words[b]) & mask;
        words[b] ^= moved;
        words[a] ^= moved << shift;
    };
    for (unsigned a : {0u, 2u, 4u, 6u}) {
        swap(a, a + 1, 8, 0x00FF00FF00FF00FFu);
    }
    for (unsigned a : {0u, 1u, 4u, 5u}) {
        swap(a, a + 2, 16, 0x0000FFFF0000FFFFu);
    }
    for (unsigned a : {0u, 1u, 2u, 3u}) {
        swap(a, a + 4, 32, 0x00000000FFFFFFFFu);
    }
}

// Copies Rows rows of a mega sprite (rows of `width` source bytes from `source`) to display
// rows y to y + Rows - 1, as palette indices. A display column holds its bytes one after
// another, so eight rows are copied as blocks of 8 x 8 bytes turned over, each column's eight
// bytes in one store; columns beyond the last whole block, and single rows, byte by byte.
template <unsigned Rows>
void copyMegaRows(Machine& machine, unsigned x0, unsigned y, unsigned width,
                  const std::uint8_t* source) {
    unsigned c = 0;
    if constexpr (Rows == 8) {
        for (; c + 8 <= width; c += 8) {
            std::array<std::uint64_t, 8> block;
            for (unsigned k = 0; k < 8; ++k) {
                std::memcpy(&block[k], source + k * width + c, 8);
                block[k] = minusOneEachByte(block[k]);
            }
            transposeBytes(block);
            for (unsigned k = 0; k < 8; ++k) {
                std::memcpy(&displayByte(machine, (x0 + c + k) & (displayWidth - 1), y), &block[k],
                            8);
            }
        }
    }
    for (; c < width; ++c) {
        std::uint8_t* column = &displayByte(machine, (x0 + c) & (displayWidth - 1), y);
        for (unsigned k = 0; k < Rows; ++k) {
            column[k] = static_cast<std::uint8_t>(source[k * width + c] - 1);
        }
    }
}

} // namespace

// A rectangle of palette indices copied over the screen; byte b selects index b - 1
// (byte 0 selects 255). No exclusive or, no transparency, no collisions. Rows wrap at the
// bottom, and where a height above 192 brings two rows onto one pixel, the later one stays.
void drawMegaSprite(Machine& machine) {
    const unsigned x0 = machine.V[opcodeX(machine)];
    const unsigned y0 = machine.V[opcodeY(machine)];
    machine.V[0xF] = 0;
    const unsigned width = machine.spriteWidth;
    const unsigned height = machine.spriteHeight;
    const std::uint8_t* source = machine.memory.data() + machine.I;

    for (unsigned r = 0; r < height;) {
        const unsigned y = (y0 + r) % displayHeight;
        if (r + 8 <= height && y + 8 <= displayHeight) {
            copyMegaRows<8>(machine, x0, y, width, source + r * width);
            r += 8;
        } else {
            copyMegaRows<1>(machine, x0, y, width, source + r * width);
            r += 1;
        }
    }
    if (width != 0 && height != 0) {
        markImageStale(machine, x0, width, y0, height);
        machine.uniformGrid = BlockGrid::pixel;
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
