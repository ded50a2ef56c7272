// The four colours of XO-CHIP's two drawing planes: palette entries 0 to 3 (no plane, the
// first, the second, both) while the XO-CHIP rules are in force.
#pragma once

#include <array>
#include <cstdint>

namespace tinkerloom {

struct Machine;

// Packed colours 0xAARRGGBB, in the order of the palette entries.
using PlaneColours = std::array<std::uint32_t, 4>;

// Keeps `colours` for the XO-CHIP rules; while they are in force the palette takes them at
// once (and is transferred), and again at every restore of the default palette.
void setPlaneColours(Machine& machine, const PlaneColours& colours);

// Gives palette entries 0 to 3 the machine's plane colours when the XO-CHIP rules are in
// force; otherwise changes nothing. Called wherever the default palette is restored.
void applyPlaneColours(Machine& machine);

} // namespace tinkerloom
