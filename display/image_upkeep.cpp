/*
 * Keeps the frame image in step with display memory by copying only what has changed. Writers note
 * stale areas as bits, one word for each horizontal band and one bit for each group of columns;
 * presenting copies the noted squares, drops the notes and then calls the presenter.
 */
#include "display/image_upkeep.hpp"

#include "core/machine.hpp"
#include "display/frame_image.hpp"
#include "display/grey_square.hpp"
#include "display/presenter.hpp"

#include <algorithm>
#include <bit>

namespace tinkerloom {

static_assert(imageWidth == 32 * staleGroupWidth && imageHeight == displayHeight &&
              displayHeight == imageBandCount * staleGroupHeight);

void markImageStale(Machine& machine, unsigned x, unsigned width, unsigned y, unsigned height) {
    // A height of 0 must stop here: at y = 0, height - 1 would wrap to a huge number and mark
    // every band.
    if (width == 0 || height == 0) {
        return;
    }
    const std::uint32_t groups = staleColumnGroups(x, width);
    const unsigned first = y % displayHeight / staleGroupHeight;
    const unsigned last = (y % displayHeight + height - 1) / staleGroupHeight; // may wrap
    // The cap keeps an area taller than the display from visiting a band twice. With bands of 8
    // rows, y = 188 and height 6 give bands 23 and 24, and the modulo below turns 24 into 0.
    const unsigned count = std::min(last - first + 1, imageBandCount);
    for (unsigned k = 0; k < count; ++k) {
        machine.staleImageGroups[(first + k) % imageBandCount] |= groups;
    }
}

void markWholeImageStale(Machine& machine) {
    machine.staleImageGroups.fill(~0u);
}

void updateFrameImage(Machine& machine) {
    // Most presentations find nothing to do (at 600 instructions a second a frame falls every
    // ten), so that is settled first, by one pass over the notes with no branch in it.
    std::uint32_t anyStale = 0;
    for (const std::uint32_t groups : machine.staleImageGroups) {
        anyStale |= groups;
    }
    if (anyStale == 0) {
        return;
    }
    std::uint32_t* image = machine.frame->image.data();
    const std::uint8_t* display = machine.display.data();
    for (unsigned band = 0; band < imageBandCount; ++band) {
        std::uint32_t groups = machine.staleImageGroups[band];
        if (groups == 0) {
            continue;
        }
        machine.staleImageGroups[band] = 0;
        const unsigned top = band * staleGroupHeight;
        // Each round handles the lowest set bit and then clears it, so bits 1 and 3 give left = 8
        // and left = 24.
        for (; groups != 0; groups &= groups - 1) {
            const unsigned left = static_cast<unsigned>(std::countr_zero(groups)) * staleGroupWidth;
            // The display is stored by columns and the image by rows, hence the two offsets: left
            // = 24, top = 16 is display byte 24 * 192 + 16 = 4624 but texel 16 * 256 + 24 = 4120.
            greySquare(display + left * displayHeight + top, image + top * imageWidth + left);
        }
    }
}

void presentFrame(Machine& machine, std::uint8_t syncInterval) {
    // The image must catch up first, or the presenter would be called with stale squares still in
    // it.
    updateFrameImage(machine);
    machine.presenter->presentFrame(syncInterval);
}

} // namespace tinkerloom
