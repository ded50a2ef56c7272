#include "core/display_engine.hpp"
#include "core/machine.hpp"
#include "display/display_modes.hpp"
#include "display/image_upkeep.hpp"

#include <cstdlib>
#include <cstring>

namespace tinkerloom {

namespace {

// The scroll instructions move the picture on the grid of 128 x 64 cells of 2 x 3 display
// pixels. Each cell takes the value of the top-left pixel (its sample) of the cell that the
// shift brings to it, or 0 where that lies outside the display; shifts are whole cells
// (columnShift a multiple of 2, rowShift of 3). In the block modes the whole cell takes the
// value; in mega mode only the sample does, and the cell's other five pixels keep theirs.

// Block modes, where a cell may hold several values (drawn in mega mode, say): each cell
// takes its sample's value first, so that moving the cells is moving the whole display.
void makeCellsUniform(Machine& machine) {
    for (int x = 0; x < displayWidth; x += 2) {
        std::uint8_t* column = &displayByte(machine, x, 0);
        for (int y = 0; y < displayHeight; y += 3) {
            column[y + 1] = column[y];
            column[y + 2] = column[y];
        }
        std::memcpy(column + displayHeight, column, displayHeight);
    }
    machine.uniformGrid = BlockGrid::cell;
}

// Moves the whole display memory by whole cells and zeroes what it leaves. A display column is
// contiguous, so a shift sideways is one block copy, and a shift down one per column.
void moveDisplay(Machine& machine, int columnShift, int rowShift) {
    std::uint8_t* display = machine.display.data();
    const std::size_t vacated = static_cast<std::size_t>(std::abs(columnShift)) * displayHeight;
    const std::size_t kept = displaySize - vacated;
    if (columnShift > 0) {
        std::memmove(display + vacated, display, kept);
        std::memset(display, 0, vacated);
    } else if (columnShift < 0) {
        std::memmove(display, display + vacated, kept);
        std::memset(display + kept, 0, vacated);
    }
    if (rowShift > 0) {
        for (int x = 0; x < displayWidth; ++x) {
            std::uint8_t* column = display + x * displayHeight;
            std::memmove(column + rowShift, column,
                         static_cast<std::size_t>(displayHeight - rowShift));
            std::memset(column, 0, static_cast<std::size_t>(rowShift));
        }
    }
}

// Mega mode: only the samples move. The walk goes away from the sources, so that each source
// is read before it is written.
void moveSamples(Machine& machine, int columnShift, int rowShift) {
    const int firstX = columnShift > 0 ? displayWidth - 2 : 0;
    const int stepX = columnShift > 0 ? -2 : 2;
    const int firstY = rowShift > 0 ? displayHeight - 3 : 0;
    const int stepY = rowShift > 0 ? -3 : 3;
    for (int x = firstX; x >= 0 && x < displayWidth; x += stepX) {
        const int sourceX = x - columnShift;
        const bool columnInside = sourceX >= 0 && sourceX < displayWidth;
        for (int y = firstY; y >= 0 && y < displayHeight; y += stepY) {
            const int sourceY = y - rowShift;
            std::uint8_t value = 0;
            if (columnInside && sourceY >= 0) {
                value = displayByte(machine, sourceX, sourceY);
            }
            displayByte(machine, x, y) = value;
        }
    }
}

void scrollByDisplayPixels(Machine& machine, int columnShift, int rowShift) {
    if (machine.megaMode) {
        moveSamples(machine, columnShift, rowShift);
        machine.uniformGrid = BlockGrid::pixel;
    } else {
        if (machine.uniformGrid < BlockGrid::cell) {
            makeCellsUniform(machine);
        }
        moveDisplay(machine, columnShift, rowShift);
        if (rowShift % 6 != 0) { // an odd number of cell rows splits 64 x 32 blocks in half
            noteBlocksWritten(machine, BlockGrid::hires);
        }
    }
    markWholeImageStale(machine);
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
