#include "display/display_modes.hpp"

#include "core/machine.hpp"
#include "display/frame_image.hpp"
#include "display/image_upkeep.hpp"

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

void putBlock(Machine& machine, std::uint16_t x, std::uint16_t y, std::uint8_t value) {
    if (machine.megaMode) {
        // In mega mode the caller has written the display byte itself; the texel takes the
        // same value at once.
        putImagePixel(*machine.frame, x, y, value);
        machine.uniformGrid = BlockGrid::pixel;
        return;
    }
    switch ((machine.scaleX << 8) | machine.scaleY) {
    case (4 << 8) | 6:
        fillBlock<4, 6>(&displayByte(machine, x, y), value);
        break;
    case (4 << 8) | 3:
        fillBlock<4, 3>(&displayByte(machine, x, y), value);
        break;
    case (2 << 8) | 3:
        fillBlock<2, 3>(&displayByte(machine, x, y), value);
        break;
    default:
        for (unsigned i = 0; i < machine.scaleX; ++i) {
            for (unsigned j = 0; j < machine.scaleY; ++j) {
                displayByte(machine, x + i, y + j) = value;
            }
        }
        break;
    }
    markImageStale(machine, x, machine.scaleX, y, machine.scaleY);
    noteBlocksWritten(machine, blockGridOf(machine.scaleX, machine.scaleY));
}

// clearFrame may present the picture drawn so far, which the frame image takes from display
// memory: so it runs first, and the display is zeroed right after it.
void clearDisplay(Machine& machine) {
    clearFrame(machine);
    machine.display.fill(0);
    machine.uniformGrid = BlockGrid::lores;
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
