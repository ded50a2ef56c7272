// The colours XO-CHIP's two drawing planes are shown in, which a program may bring with it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tinkerloom {

struct Machine;

// Packed 0xAARRGGBB, by the planes a pixel is lit in: [0] neither (the background), [1] the
// first plane only, [2] the second only, [3] both.
using PlaneColours = std::array<std::uint32_t, 4>;

// The colours of the planes from now on: `colours`, or XO-CHIP's own when empty. Reset and
// loading keep them.
void setPlaneColours(Machine& machine, const std::optional<PlaneColours>& colours);

} // namespace tinkerloom
