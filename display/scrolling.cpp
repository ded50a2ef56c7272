#include "display/scrolling.hpp"

#include "core/machine.hpp"
#include "display/display_modes.hpp"

#include <array>

namespace tinkerloom {

namespace {

// Moves the picture on the grid of 128 x 64 cells of 2 x 3 display pixels, reading every
// source from a snapshot. Each cell's top-left pixel (its sample) is read and the cell is
// rewritten through putBlock at the extended mode's scale. In mega mode the scale is 1 x 1,
// so each sample moves only its own pixel. Vacated cells become 0.
void scrollByDisplayPixels(Machine& machine, int columnShift, int rowShift) {
    const std::uint8_t rememberedExtendedMode = machine.extendedMode;
    machine.extendedMode = 1;
    selectScale(machine);

    const std::array<std::uint8_t, displaySize> snapshot = machine.display;
    for (int x = 0; x < displayWidth; x += 2) {
        const int sourceX = x - columnShift;
        const bool columnInside = sourceX >= 0 && sourceX < displayWidth;
        for (int y = 0; y < displayHeight; y += 3) {
            const int sourceY = y - rowShift;
            std::uint8_t value = 0;
            if (columnInside && sourceY >= 0 && sourceY < displayHeight) {
                value = snapshot[sourceX * displayHeight + sourceY];
            }
            displayByte(machine, x, y) = value;
            putBlock(machine, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), value);
        }
    }

    machine.extendedMode = rememberedExtendedMode;
    selectScale(machine);
}

} // namespace

void scrollDown(Machine& machine) {
    scrollByDisplayPixels(machine, 0, 3 * static_cast<int>(opcodeN(machine)));
}

void scrollRight(Machine& machine) {
    scrollByDisplayPixels(machine, 8, 0);
}

void scrollLeft(Machine& machine) {
    scrollByDisplayPixels(machine, -8, 0);
}

} // namespace tinkerloom
