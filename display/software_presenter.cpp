/*
 * Keeps a presented image and an uploaded palette in memory, copied from frame at construction and
 * later by separate calls, so a palette upload alone recolours the image already kept.
 */
#include "display/software_presenter.hpp"

#include <algorithm>

namespace tinkerloom {

SoftwarePresenter::SoftwarePresenter() {
    fillImage(frame);
    setDefaultPalette(frame);
    presentedImage = frame.image;
    uploadedPalette = frame.palette;
}

void SoftwarePresenter::presentFrame(std::uint8_t syncInterval) {
    ++presentCount;
    // Intervals of 2 and above share the last counter.
    ++presentCountBySyncInterval[std::min<std::size_t>(syncInterval, 2)];
    if (keptPresentation == ImageKeeping::every || keptPresentation == presentCount) {
        presentedImage = frame.image;
    }
}

std::int32_t SoftwarePresenter::uploadPalette() {
    uploadedPalette = frame.palette;
    return 0;
}

std::uint32_t SoftwarePresenter::shownColour(int x, int y) const {
    // Bits 16 to 23 of a texel are its palette index: 0x00050000 shows entry 5.
    const std::uint32_t texel = presentedImage[static_cast<std::size_t>(y) * imageWidth + x];
    return uploadedPalette[(texel >> 16) & 0xFF];
}

} // namespace tinkerloom
