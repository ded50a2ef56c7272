/*
 * Each override forwards to the software presenter and notes the call; an upload refused by
 * uploadPaletteStatus returns before it is counted.
 */
#include "testing/recording_presenter.hpp"

namespace tinkerloom {

void RecordingPresenter::presentFrame(std::uint8_t syncInterval) {
    SoftwarePresenter::presentFrame(syncInterval);
    lastSyncInterval = syncInterval;
}

std::int32_t RecordingPresenter::uploadPalette() {
    if (uploadPaletteStatus != 0) {
        return uploadPaletteStatus;
    }
    ++paletteUploadCount;
    return SoftwarePresenter::uploadPalette();
}

} // namespace tinkerloom
