#include "display/image_upkeep.hpp"

#include "core/machine.hpp"
#include "display/frame_image.hpp"
#include "display/presenter.hpp"

#include <algorithm>
#include <bit>

namespace tinkerloom {

static_assert(imageWidth == 32 * staleGroupWidth && imageHeight == displayHeight &&
              displayHeight == cellRowCount * staleGroupHeight);

void markImageStale(Machine& machine, unsigned x, unsigned width, unsigned y, unsigned height) {
    if (width == 0 || height == 0) {
        return;
    }
    const std::uint32_t groups = staleColumnGroups(x, width);
    const unsigned first = y % displayHeight / staleGroupHeight;
    const unsigned last = (y % displayHeight + height - 1) / staleGroupHeight; // may wrap
    const unsigned count = std::min(last - first + 1, cellRowCount);
    for (unsigned k = 0; k < count; ++k) {
        machine.staleImageGroups[(first + k) % cellRowCount] |= groups;
    }
}

void markWholeImageStale(Machine& machine) {
    machine.staleImageGroups.fill(~0u);
}

void updateFrameImage(Machine& machine) {
    std::uint32_t* image = machine.frame->image.data();
    const std::uint8_t* display = machine.display.data();
    for (unsigned cellRow = 0; cellRow < cellRowCount; ++cellRow) {
        std::uint32_t groups = machine.staleImageGroups[cellRow];
        machine.staleImageGroups[cellRow] = 0;
        for (; groups != 0; groups &= groups - 1) {
            const unsigned firstX =
                static_cast<unsigned>(std::countr_zero(groups)) * staleGroupWidth;
            for (unsigned y = cellRow * staleGroupHeight; y < (cellRow + 1) * staleGroupHeight;
                 ++y) {
                for (unsigned x = firstX; x < firstX + staleGroupWidth; ++x) {
                    image[y * imageWidth + x] = greyTexel(display[x * displayHeight + y]);
                }
            }
        }
    }
}

void presentFrame(Machine& machine, std::uint8_t syncInterval) {
    updateFrameImage(machine);
    machine.presenter->presentFrame(syncInterval);
}

} // namespace tinkerloom
