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

void setPlaneColours(Machine& machine, const std::optional<PlaneColours>& colours) {
    const std::optional<PlaneColours>& own = platformRow(machine.rules.platform).planeColours;
    machine.planeColours = colours.value_or(own.value_or(standardPlaneColours));
    if (own && !machine.megaMode) {
        applyPlaneColours(machine);
        machine.presenter->uploadPalette();
    }
}

} // namespace tinkerloom
