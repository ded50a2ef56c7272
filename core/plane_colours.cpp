#include "core/plane_colours.hpp"

namespace tinkerloom {

// Placeholder until the drawing planes exist: there is nothing yet to show in these colours.
void setPlaneColours(Machine&, const std::optional<PlaneColours>&) {}

} // namespace tinkerloom
