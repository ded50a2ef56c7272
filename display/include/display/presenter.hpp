// The only two requests through which the display engine reaches the screen.
#pragma once

#include <cstdint>

namespace tinkerloom {

class Presenter {
public:
    virtual ~Presenter() = default;

    // Transfers the whole frame image, shows it through the palette as last transferred and
    // presents it after `syncInterval` vertical blanks (0 at once), holding the caller.
    virtual void presentFrame(std::uint8_t syncInterval) = 0;

    // Transfers all 256 palette entries; 0 for success, else the failing status, in which
    // case the previously transferred palette stays in use.
    virtual std::int32_t uploadPalette() = 0;
};

} // namespace tinkerloom
