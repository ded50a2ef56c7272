// DXYN as the rule sets draw it: clipped at the edges or wrapping, on XO-CHIP's planes, and
// after waiting for the display interrupt. The default drawing stays in sprites.cpp.
#pragma once

#include "core/display_engine.hpp" // SpriteRules and drawHandlerFor
#include "core/machine.hpp"

namespace tinkerloom {

// For a draw that waits: true once a display interrupt has come since this DXYN first ran.
// Until then PC is stepped back, so that the DXYN runs again as the next instruction (the
// machine's other work, the timers and the frames, goes on meanwhile).
bool displayInterruptReached(Machine& machine);

} // namespace tinkerloom
