/*
 * Keeps four colours in the machine and copies them over the start of the frame's palette; only
 * setPlaneColours also transfers that palette.
 */
#include "display/plane_colours.hpp"

#include "core/machine.hpp"
#include "display/frame_image.hpp"
#include "display/presenter.hpp"

namespace tinkerloom {

void applyPlaneColours(Machine& machine) {
    if (machine.rules.platform != Platform::xoChip) {
        return;
    }
    for (std::size_t k = 0; k < machine.planeColours.size(); ++k) {
        machine.frame->palette[k] = machine.planeColours[k];
    }
}

void setPlaneColours(Machine& machine, const std::optional<PlaneColours>& colours) {
    machine.planeColours = colours.value_or(xoChipPlaneColours);
    // applyPlaneColours does not test megaMode itself; in mega mode the colours are only stored
    // here.
    if (machine.rules.platform == Platform::xoChip && !machine.megaMode) {
        applyPlaneColours(machine);
        machine.presenter->uploadPalette();
    }
}

} // namespace tinkerloom
