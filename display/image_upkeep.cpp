#include "display/image_upkeep.hpp"

#include "core/machine.hpp"
#include "display/frame_image.hpp"
#include "display/presenter.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tinkerloom {

static_assert(imageWidth == 32 * staleGroupWidth && imageHeight == displayHeight &&
              displayHeight == imageBandCount * staleGroupHeight);

void markImageStale(Machine& machine, unsigned x, unsigned width, unsigned y, unsigned height) {
    if (width == 0 || height == 0) {
        return;
    }
    const std::uint32_t groups = staleColumnGroups(x, width);
    const unsigned first = y % displayHeight / staleGroupHeight;
    const unsigned last = (y % displayHeight + height - 1) / staleGroupHeight; // may wrap
    const unsigned count = std::min(last - first + 1, imageBandCount);
    for (unsigned k = 0; k < count; ++k) {
        machine.staleImageGroups[(first + k) % imageBandCount] |= groups;
    }
}

void markWholeImageStale(Machine& machine) {
    machine.staleImageGroups.fill(~0u);
}

void updateFrameImage(Machine& machine) {
    std::uint32_t* image = machine.frame->image.data();
    const std::uint8_t* display = machine.display.data();
    for (unsigned band = 0; band < imageBandCount; ++band) {
        std::uint32_t groups = machine.staleImageGroups[band];
        if (groups == 0) {
            continue;
        }
        machine.staleImageGroups[band] = 0;
        const unsigned top = band * staleGroupHeight;
        for (; groups != 0; groups &= groups - 1) {
            const unsigned left = static_cast<unsigned>(std::countr_zero(groups)) * staleGroupWidth;
            for (unsigned x = left; x < left + staleGroupWidth; ++x) {
                std::uint64_t column; // display rows top to top + 7, top first
                std::memcpy(&column, display + x * displayHeight + top, sizeof column);
                for (unsigned r = 0; r < staleGroupHeight; ++r) {
                    image[(top + r) * imageWidth + x] =
                        greyTexel(static_cast<std::uint8_t>(column >> (8 * r)));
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
