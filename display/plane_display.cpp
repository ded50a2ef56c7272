#include "core/display_engine.hpp"
#include "core/machine.hpp"
#include "display/display_modes.hpp"
#include "display/image_upkeep.hpp"

namespace tinkerloom {

// With both planes selected a clear is the ordinary one, which also restores the palette;
// otherwise only the selected planes' bits go, and the other plane's picture stays.
void clearPlanes(Machine& machine) {
    const unsigned mask = machine.planeMask;
    if (mask == 0x3) {
        clearDisplay(machine);
        return;
    }
    if (mask == 0) {
        return;
    }
    const auto keep = static_cast<std::uint8_t>(~mask);
    for (std::uint8_t& byte : machine.display) {
        byte &= keep;
    }
    markWholeImageStale(machine);
}

// The whole display is cleared, both planes, whatever is selected.
void enterExtendedModeClearing(Machine& machine) {
    enterExtendedMode(machine);
    clearDisplay(machine);
}

void leaveExtendedModeClearing(Machine& machine) {
    leaveExtendedMode(machine);
    clearDisplay(machine);
}

} // namespace tinkerloom
