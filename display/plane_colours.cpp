/*
 * Chooses the four plane colours and puts them in the frame's palette; the choice is stored in the
 * machine first, because applyPlaneColours reads it there.
 */
#include "display/plane_colours.hpp"

#include "core/machine.hpp"
#include "display/frame_image.hpp"
#include "display/presenter.hpp"

namespace tinkerloom {

void applyPlaneColours(Machine& machine) {
    if (!hasPlaneColours(machine.rules.platform)) {
        return;
    }
    for (std::size_t k = 0; k < machine.planeColours.size(); ++k) {
        machine.frame->palette[k] = machine.planeColours[k];
    }
}

PlaneColours planeColoursFor(Platform platform, const std::optional<PlaneColours>& colours) {
    // Given colours win, then the platform's own, then the standard ones.
    return colours.value_or(platformRow(platform).planeColours.value_or(standardPlaneColours));
}

void setPlaneColours(Machine& machine, const std::optional<PlaneColours>& colours) {
    machine.planeColours = planeColoursFor(machine.rules.platform, colours);
    // In mega mode the choice is only stored.
    if (hasPlaneColours(machine.rules.platform) && !machine.megaMode) {
        applyPlaneColours(machine);
        machine.presenter->uploadPalette();
    }
}

} // namespace tinkerloom
