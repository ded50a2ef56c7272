#include "display/frame_image.hpp"

#include "core/display_engine.hpp"
#include "core/machine.hpp"
#include "display/image_upkeep.hpp"
#include "display/plane_colours.hpp"
#include "display/presenter.hpp"

namespace tinkerloom {

void fillImage(FrameImage& frame) {
    frame.image.fill(packColour(0.0f, 0.0f, 0.0f, 1.0f));
}

void setDefaultPalette(FrameImage& frame) {
    for (int index = 0; index < paletteSize; ++index) {
        frame.palette[index] = greyTexel(static_cast<std::uint8_t>(index));
    }
    frame.palette[0] = pixelOffColour;
    frame.palette[1] = pixelOnColour;
}

// Every byte b travels as b / 255 through packColour and comes back as b, so the machine's
// colours are taken over bit for bit, alpha included.
void applyMachinePalette(Machine& machine) {
    machine.frame->palette = machine.machinePalette;
    machine.presenter->uploadPalette();
}

void clearFrame(Machine& machine) {
    if (machine.megaMode && machine.megaSmooth) {
        presentFrame(machine, 2);
    }
    fillImage(*machine.frame);
    // The callers zero the display memory as well, so no texel lags behind it any more.
    machine.staleImageGroups.fill(0);
    if (!machine.megaMode) {
        restoreDefaultPalette(machine);
    }
}

void restoreDefaultPalette(Machine& machine) {
    setDefaultPalette(*machine.frame);
    applyPlaneColours(machine);
    machine.presenter->uploadPalette();
}

} // namespace tinkerloom
