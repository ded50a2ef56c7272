// The scrolls of a platform with drawing planes: the selected planes' bits move by whole
// pixels of the mode in force, what leaves the display is lost, what is vacated is cleared,
// and the other planes stay where they are.
//
// Display memory is one array of columns, 192 bytes each, so moving the picture by dx columns
// and dy rows is moving the whole array by dx * 192 + dy bytes, in place (see plane_blend.hpp).
// Moved down or up, the last rows of each column are carried into the first rows of the next;
// a second pass over those rows gives them back their other planes alone.
#include "core/display_engine.hpp"
#include "core/machine.hpp"
#include "display/display_modes.hpp"
#include "display/image_upkeep.hpp"
#include "display/plane_blend.hpp"

#include <cstddef>

namespace tinkerloom {

namespace {

void keepOnlyOtherPlanes(std::uint8_t* first, std::size_t count, std::uint8_t mask) {
    const auto keep = static_cast<std::uint8_t>(~mask);
    for (std::size_t k = 0; k < count; ++k) {
        first[k] = static_cast<std::uint8_t>(first[k] & keep);
    }
}

// Every byte whose source `offset` bytes before it lies in display memory takes the selected
// planes' bits from it; the others keep only the other planes.
void moveSelectedPlanes(std::uint8_t* display, std::ptrdiff_t offset, std::uint8_t mask) {
    const auto shift = static_cast<std::size_t>(offset > 0 ? offset : -offset);
    if (shift >= displaySize) {
        keepOnlyOtherPlanes(display, displaySize, mask);
        return;
    }
    const std::size_t moved = displaySize - shift;
    const BlendKernel kernel = fastestBlendKernel();
    if (offset > 0) {
        blendPlanes(display + shift, moved, offset, mask, kernel);
        keepOnlyOtherPlanes(display, shift, mask);
    } else {
        blendPlanes(display, moved, offset, mask, kernel);
        keepOnlyOtherPlanes(display + moved, shift, mask);
    }
}

void scrollPlanes(Machine& machine, int columns, int rows) {
    const auto mask = static_cast<std::uint8_t>(machine.planeMask);
    if (mask == 0 || (columns == 0 && rows == 0)) {
        return;
    }
    const int dx = columns * machine.scaleX;
    const int dy = rows * machine.scaleY; // at most 15 * 6 rows, within a column
    std::uint8_t* display = machine.display.data();
    moveSelectedPlanes(display, static_cast<std::ptrdiff_t>(dx) * displayHeight + dy, mask);
    if (dy != 0) {
        const auto edgeRows = static_cast<std::size_t>(dy > 0 ? dy : -dy);
        const std::size_t firstEdgeRow = dy > 0 ? 0 : displayHeight - edgeRows;
        for (std::size_t x = 0; x < displayWidth; ++x) {
            keepOnlyOtherPlanes(display + x * displayHeight + firstEdgeRow, edgeRows, mask);
        }
    }
    markWholeImageStale(machine);
    noteBlocksWritten(machine, blockGridOf(machine.scaleX, machine.scaleY));
}

} // namespace

void scrollPlanesDown(Machine& machine) {
    scrollPlanes(machine, 0, static_cast<int>(opcodeN(machine)));
}

void scrollPlanesUp(Machine& machine) {
    scrollPlanes(machine, 0, -static_cast<int>(opcodeN(machine)));
}

void scrollPlanesRight(Machine& machine) {
    scrollPlanes(machine, 4, 0);
}

void scrollPlanesLeft(Machine& machine) {
    scrollPlanes(machine, -4, 0);
}

} // namespace tinkerloom
