// DXYN as the rule sets draw it: clipped at the edges or wrapping, on XO-CHIP's planes, and
// after waiting for the display interrupt. The default drawing stays in sprites.cpp.
#pragma once

#include "core/machine.hpp"

namespace tinkerloom {

struct SpriteRules {
    bool clip = false;           // pixels past the right or bottom edge are dropped
    bool planes = false;         // XO-CHIP: the selected planes, DXY0 16 x 16 in every mode
    bool waitForDisplay = false; // the draw waits for the next display interrupt
    bool waitOnlyInLores = false; // ... unless the machine is in its 128 x 64 mode
    bool megaToo = false;        // the platform has mega mode, where drawMegaSprite draws
};

// The DXYN handler for these rules; the default's (dispatchDraw) when they are the default's.
OpHandler drawHandlerFor(const SpriteRules& rules);

// For a draw that waits: true once a display interrupt has come since this DXYN first ran.
// Until then PC is stepped back, so that the DXYN runs again as the next instruction (the
// machine's other work, the timers and the frames, goes on meanwhile).
bool displayInterruptReached(Machine& machine);

} // namespace tinkerloom
