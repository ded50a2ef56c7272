// The runner's presenter, in place of the GPU: it counts presentations by sync interval and
// keeps the palette as last transferred and, when asked to, the image as presented.
//
// Keeping the image costs a copy of 192 KiB at every presentation, which at low instruction
// rates (a frame every ten instructions at 600 Hz) would cost the run far more than the
// instructions do. Only the screenshot needs it, and only the last one, so the runner keeps
// no image during the run and, for a screenshot, runs again and keeps just that one.
#pragma once

#include "display/frame_image.hpp"
#include "display/presenter.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace tinkerloom::runner {

// Which presented image SoftwarePresenter keeps.
struct ImageKeeping {
    static constexpr std::uint64_t every = 0;
    static constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
};

class SoftwarePresenter final : public Presenter {
public:
    SoftwarePresenter();

    void presentFrame(std::uint8_t syncInterval) override;
    std::int32_t uploadPalette() override;

    // The frame image the machine draws into.
    FrameImage frame;

    // ImageKeeping::every, ImageKeeping::none, or the number (counted from 1) of the one
    // presentation whose image is kept.
    std::uint64_t keptPresentation = ImageKeeping::every;

    std::array<std::uint32_t, imageTexelCount> presentedImage{};
    std::array<std::uint32_t, paletteSize> uploadedPalette{};
    std::uint64_t presentCount = 0;
    std::array<std::uint64_t, 3> presentCountBySyncInterval{}; // 0, 1, and 2 or more

    // The colour shown at texel (x, y): the kept image's index through the uploaded palette.
    std::uint32_t shownColour(int x, int y) const;
};

} // namespace tinkerloom::runner
