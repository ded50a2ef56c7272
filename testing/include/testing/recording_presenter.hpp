// The software presenter with what tests want to see besides the picture: the sync interval
// of the last presentation, the number of palette transfers, and a palette transfer that
// fails on request. It keeps every presented image.
#pragma once

#include "display/software_presenter.hpp"

#include <cstdint>

namespace tinkerloom {

class RecordingPresenter final : public SoftwarePresenter {
public:
    void presentFrame(std::uint8_t syncInterval) override;
    std::int32_t uploadPalette() override;

    std::uint8_t lastSyncInterval = 0;
    std::uint64_t paletteUploadCount = 0;

    // Status that uploadPalette returns from now on; a non-zero status transfers nothing.
    std::int32_t uploadPaletteStatus = 0;
};

} // namespace tinkerloom
