// The colours of the drawing planes: palette entries 0 to 3 (no plane, the first, the second,
// both) while rules whose platform has plane colours (core/platforms.hpp) are in force.
#pragma once

#include "core/platforms.hpp"

#include <optional>

namespace tinkerloom {

struct Machine;

// Keeps `colours` (the platform's own when empty) for the rules in force; while they have
// plane colours the palette takes them at once (and is transferred), and again at every
// restore of the default palette. Reset and loading keep them.
void setPlaneColours(Machine& machine, const std::optional<PlaneColours>& colours);
// The plane colours that `colours` comes to under the rules of `platform`: `colours` itself,
// else the platform's own, else the standard ones.
PlaneColours planeColoursFor(Platform platform, const std::optional<PlaneColours>& colours);

// Gives palette entries 0 to 3 the machine's plane colours when the rules in force have plane
// colours; otherwise changes nothing. Called wherever the default palette is restored.
void applyPlaneColours(Machine& machine);

} // namespace tinkerloom
