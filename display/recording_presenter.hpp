// A presenter without a screen: it counts presentations with their sync intervals and keeps
// the image and palette as they were at the last presentation and the last palette transfer.
// The tests and the headless runner use it in place of the GPU.
#pragma once

#include "display/frame_image.hpp"
#include "display/presenter.hpp"

#include <array>
#include <cstdint>

namespace tinkerloom {

class RecordingPresenter final : public Presenter {
public:
    void presentFrame(std::uint8_t syncInterval) override;
    std::int32_t uploadPalette() override;

    // The frame image the machine draws into.
    FrameImage frame;

    // What the screen would show: the image as last presented and the palette as last
    // transferred (the default palette before any transfer).
    std::array<std::uint32_t, imageTexelCount> presentedImage{};
    std::array<std::uint32_t, paletteSize> uploadedPalette{};

    std::uint64_t presentCount = 0;
    std::array<std::uint64_t, 3> presentCountBySyncInterval{}; // intervals 0, 1, 2 (and more)
    std::uint8_t lastSyncInterval = 0;
    std::uint64_t paletteUploadCount = 0;

    // Status that uploadPalette returns from now on; a non-zero status transfers nothing.
    std::int32_t uploadPaletteStatus = 0;

    RecordingPresenter();

    // The colour the screen shows at texel (x, y): the presented index through the
    // transferred palette.
    std::uint32_t shownColour(int x, int y) const;
};

} // namespace tinkerloom
