// A presenter without a GPU: it counts presentations by sync interval and keeps the palette
// as last transferred and, when asked to, the image as presented, so that what a screen
// would show can be read back. The headless runner uses it, and the tests build on it.
//
// Keeping the image costs a copy of 192 KiB at every presentation, which at low instruction
// rates (a frame every ten instructions at 600 Hz) would cost a run far more than the
// instructions do. The runner needs only the last image, for a screenshot, so it keeps none
// during the run and, for a screenshot, runs again and keeps just that one.
#pragma once

#include "display/frame_image.hpp"
#include "display/presenter.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace tinkerloom {

// Which presented image SoftwarePresenter keeps.
struct ImageKeeping {
    static constexpr std::uint64_t every = 0;
    static constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
};

class SoftwarePresenter : public Presenter {
public:
    SoftwarePresenter();

    void presentFrame(std::uint8_t syncInterval) override;
    std::int32_t uploadPalette() override;

    // The frame image the machine draws into.
    FrameImage frame;

    // ImageKeeping::every, ImageKeeping::none, or the number (counted from 1) of the one
    // presentation whose image is kept.
    std::uint64_t keptPresentation = ImageKeeping::every;

    // What the screen would show: the image as kept and the palette as last transferred
    // (the filled image and the default palette before any).
    std::array<std::uint32_t, imageTexelCount> presentedImage{};
    std::array<std::uint32_t, paletteSize> uploadedPalette{};
    std::uint64_t presentCount = 0;
    std::array<std::uint64_t, 3> presentCountBySyncInterval{}; // 0, 1, and 2 or more

    // The colour shown at texel (x, y): the kept image's index through the uploaded palette.
    std::uint32_t shownColour(int x, int y) const;
};

} // namespace tinkerloom
