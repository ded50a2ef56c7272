#include "core/display_engine.hpp"
#include "core/machine.hpp"
#include "display/display_modes.hpp"
#include "display/image_upkeep.hpp"

#include <memory>

namespace tinkerloom {

// With both planes selected a clear is the ordinary one, which also restores the palette;
// otherwise only the selected planes' bits go, and the other plane's picture stays.
void clearPlanes(Machine& machine) {
    const unsigned mask = machine.planeMask;
    if (mask == 0x3) {
        clearDisplay(machine);
        return;
    }
    if (mask == 0) {
        return;
    }
    const auto keep = static_cast<std::uint8_t>(~mask);
    for (std::uint8_t& byte : machine.display) {
        byte &= keep;
    }
    markWholeImageStale(machine);
}

namespace {

// Moves the selected planes' bits by whole pixels of the mode in force; what leaves the
// display is lost and what is vacated is cleared. The other planes stay where they are.
void scrollPlanes(Machine& machine, int columns, int rows) {
    const unsigned mask = machine.planeMask;
    if (mask == 0 || (columns == 0 && rows == 0)) {
        return;
    }
    const int dx = columns * machine.scaleX;
    const int dy = rows * machine.scaleY;
    const auto before = std::make_unique<std::array<std::uint8_t, displaySize>>(machine.display);
    const auto keep = static_cast<std::uint8_t>(~mask);
    for (int x = 0; x < displayWidth; ++x) {
        const int sourceX = x - dx;
        const bool columnInside = sourceX >= 0 && sourceX < displayWidth;
        for (int y = 0; y < displayHeight; ++y) {
            const int sourceY = y - dy;
            std::uint8_t moved = 0;
            if (columnInside && sourceY >= 0 && sourceY < displayHeight) {
                moved = (*before)[static_cast<std::size_t>(sourceX * displayHeight + sourceY)];
            }
            std::uint8_t& byte =
                displayByte(machine, static_cast<unsigned>(x), static_cast<unsigned>(y));
            byte = static_cast<std::uint8_t>((byte & keep) | (moved & mask));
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

// The whole display is cleared, both planes, whatever is selected.
void enterExtendedModeClearing(Machine& machine) {
    enterExtendedMode(machine);
    clearDisplay(machine);
}

void leaveExtendedModeClearing(Machine& machine) {
    leaveExtendedMode(machine);
    clearDisplay(machine);
}

} // namespace tinkerloom
