#include "display/display_modes.hpp"

#include "core/machine.hpp"
#include "display/frame_image.hpp"

namespace tinkerloom {

void selectScale(Machine& machine) {
    if (machine.megaMode) {
        machine.scaleX = 1;
        machine.scaleY = 1;
    } else if (machine.extendedMode) {
        machine.scaleX = 2;
        machine.scaleY = 3;
    } else if (machine.hiresMode) {
        machine.scaleX = 4;
        machine.scaleY = 3;
    } else {
        machine.scaleX = 4;
        machine.scaleY = 6;
    }
}

namespace {

// Display columns are contiguous runs of rows; image rows are contiguous runs of columns.
template <unsigned ScaleX, unsigned ScaleY>
void writeBlock(Machine& machine, unsigned x, unsigned y, std::uint8_t value) {
    std::uint8_t* column = machine.display.data() + x * displayHeight + y;
    for (unsigned i = 0; i < ScaleX; ++i, column += displayHeight) {
        for (unsigned j = 0; j < ScaleY; ++j) {
            column[j] = value;
        }
    }
    const std::uint32_t texel = greyTexel(value);
    std::uint32_t* row = machine.frame->image.data() + y * imageWidth + x;
    for (unsigned j = 0; j < ScaleY; ++j, row += imageWidth) {
        for (unsigned i = 0; i < ScaleX; ++i) {
            row[i] = texel;
        }
    }
}

void writeBlockOfAnySize(Machine& machine, unsigned x, unsigned y, std::uint8_t value) {
    for (unsigned i = 0; i < machine.scaleX; ++i) {
        for (unsigned j = 0; j < machine.scaleY; ++j) {
            displayByte(machine, x + i, y + j) = value;
            putImagePixel(*machine.frame, static_cast<std::uint16_t>(x + i),
                          static_cast<std::uint16_t>(y + j), value);
        }
    }
}

} // namespace

void putBlock(Machine& machine, std::uint16_t x, std::uint16_t y, std::uint8_t value) {
    if (machine.megaMode) {
        // In mega mode the caller has written the display byte itself.
        putImagePixel(*machine.frame, x, y, value);
        return;
    }
    switch ((machine.scaleX << 8) | machine.scaleY) {
    case (4 << 8) | 6:
        writeBlock<4, 6>(machine, x, y, value);
        break;
    case (4 << 8) | 3:
        writeBlock<4, 3>(machine, x, y, value);
        break;
    case (2 << 8) | 3:
        writeBlock<2, 3>(machine, x, y, value);
        break;
    default:
        writeBlockOfAnySize(machine, x, y, value);
        break;
    }
}

void clearDisplay(Machine& machine) {
    machine.display.fill(0);
    clearFrame(machine);
}

void enterExtendedMode(Machine& machine) {
    machine.extendedMode = 1;
    selectScale(machine);
}

void leaveExtendedMode(Machine& machine) {
    machine.extendedMode = 0;
    selectScale(machine);
}

void enterMegaMode(Machine& machine) {
    machine.megaMode = 1;
    selectScale(machine);
}

void leaveMegaMode(Machine& machine) {
    machine.megaMode = 0;
    selectScale(machine);
}

// Entered by 1260 fetched from 0x200; execution continues at 0x2C0, not at 0x260.
void enterHiresMode(Machine& machine) {
    machine.hiresMode = 1;
    selectScale(machine);
    machine.PC = 0x2C0;
}

} // namespace tinkerloom
