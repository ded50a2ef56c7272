/*
 * Copies the frame's image at each presentation and its palette at each successful transfer, so
 * shownColour ignores later drawing until the next copy.
 */
#include "display/recording_presenter.hpp"

#include <algorithm>

namespace tinkerloom {

RecordingPresenter::RecordingPresenter() {
    fillImage(frame);
    setDefaultPalette(frame);
    presentedImage = frame.image;
    uploadedPalette = frame.palette;
}

void RecordingPresenter::presentFrame(std::uint8_t syncInterval) {
    presentedImage = frame.image;
    ++presentCount;
    // The cap keeps the index within the three counters: an interval of 4 counts in entry 2.
    ++presentCountBySyncInterval[std::min<std::size_t>(syncInterval, 2)];
    lastSyncInterval = syncInterval;
}

std::int32_t RecordingPresenter::uploadPalette() {
    if (uploadPaletteStatus != 0) {
        return uploadPaletteStatus;
    }
    uploadedPalette = frame.palette;
    ++paletteUploadCount;
    return 0;
}

std::uint32_t RecordingPresenter::shownColour(int x, int y) const {
    const std::uint32_t texel = presentedImage[static_cast<std::size_t>(y) * imageWidth + x];
    // Bits 16 to 23 hold the palette index: texel 0x00050000 selects entry 5.
    return uploadedPalette[(texel >> 16) & 0xFF];
}

} // namespace tinkerloom
