// The four colours of XO-CHIP's two drawing planes: palette entries 0 to 3 (no plane, the
// first, the second, both) while the XO-CHIP rules are in force.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tinkerloom {

struct Machine;

// Packed colours 0xAARRGGBB, in the order of the palette entries.
using PlaneColours = std::array<std::uint32_t, 4>;

// XO-CHIP's own colours, for programs that bring none: the two plain colours of the other
// modes for no plane and the first, then two of our own.
inline constexpr PlaneColours xoChipPlaneColours{0xFF6D8F78u, 0xFF2B446Du, 0xFFC8553Du,
                                                 0xFFF2D0A4u};

// Keeps `colours` (XO-CHIP's own when empty) for the XO-CHIP rules; while they are in force
// the palette takes them at once (and is transferred), and again at every restore of the
// default palette. Reset and loading keep them.
void setPlaneColours(Machine& machine, const std::optional<PlaneColours>& colours);

// Gives palette entries 0 to 3 the machine's plane colours when the XO-CHIP rules are in
// force; otherwise changes nothing. Called wherever the default palette is restored.
void applyPlaneColours(Machine& machine);

} // namespace tinkerloom
