// What the machine asks of its display engine: the drawing, clearing, scrolling and mode
// instructions that the dispatch tables hold, and the clears, presentations and palette
// restores of reset, pacing and a change of rules. They are declared here, where they are
// called, and defined in display/, which builds on the machine record. No file in core/
// includes a display/ header, so the two folders depend on each other one way only.
#pragma once

#include "core/machine.hpp"

#include <cstdint>

namespace tinkerloom {

// DXYN by default: drawMegaSprite in mega mode, else drawSprite.
void dispatchDraw(Machine& machine);

// The answers of a rule set that decide how DXYN draws.
struct SpriteRules {
    bool clip = false;            // pixels past the right or bottom edge are dropped
    bool planes = false;          // drawing planes: the selected ones, DXY0 16 x 16 in every mode
    bool waitForDisplay = false;  // the draw waits for the next display interrupt
    bool waitOnlyInLores = false; // ... unless the machine is in its 128 x 64 mode
    bool megaToo = false;         // the platform has mega mode, where drawMegaSprite draws
    bool zeroRowsDrawNothing = false; // DXY0 draws no row (VF = 0) instead of 16
};

// The DXYN handler for these rules; the default's (dispatchDraw) when they are the default's.
OpHandler drawHandlerFor(const SpriteRules& rules);

// Clearing and the resolution modes.
void clearDisplay(Machine& machine);      // 00E0 and 0230
void enterExtendedMode(Machine& machine); // 00FF
void leaveExtendedMode(Machine& machine); // 00FE
void enterMegaMode(Machine& machine);     // 0011
void leaveMegaMode(Machine& machine);     // 0010
void enterHiresMode(Machine& machine);    // 1260 executed from 0x200

// SUPER-CHIP's scrolls, on the 128 x 64 cell grid.
void scrollDown(Machine& machine);  // 00CN
void scrollRight(Machine& machine); // 00FB
void scrollLeft(Machine& machine);  // 00FC

// What MEGA-CHIP's sprites are drawn with.
void loadPalette(Machine& machine);     // 02NN
void setSpriteWidth(Machine& machine);  // 03NN
void setSpriteHeight(Machine& machine); // 04NN

// The clears and scrolls of a platform with drawing planes (XO-CHIP's), which work on the
// selected planes only and scroll by the pixels of the mode in force, and its mode changes,
// which clear the screen.
void clearPlanes(Machine& machine);               // 00E0
void scrollPlanesDown(Machine& machine);          // 00CN: N pixels
void scrollPlanesUp(Machine& machine);            // 00DN: N pixels
void scrollPlanesRight(Machine& machine);         // 00FB: 4 pixels
void scrollPlanesLeft(Machine& machine);          // 00FC: 4 pixels
void enterExtendedModeClearing(Machine& machine); // 00FF
void leaveExtendedModeClearing(Machine& machine); // 00FE

// Presents first when mega mode and Mega Smooth are both on, fills the image, and outside
// mega mode restores and transfers the default palette. The caller zeroes the display memory
// too (reset before, clearDisplay right after).
void clearFrame(Machine& machine);

// Brings the frame image up to date and asks the presenter to present it: every presentation
// of the machine's picture goes through here.
void presentFrame(Machine& machine, std::uint8_t syncInterval);

// Gives the palette its default colours (with the plane colours while rules whose platform has
// them are in force) and transfers it.
void restoreDefaultPalette(Machine& machine);

} // namespace tinkerloom
