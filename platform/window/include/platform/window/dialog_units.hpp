// Converting dialog units to pixels with the metrics of the dialog font.
#pragma once

#include "platform/window/dialog_template.hpp"

namespace tinkerloom::platform {

// The font's base units in pixels.
struct DialogBaseUnits {
    int averageCharacterWidth = 0;
    int characterHeight = 0;
};

// The average width of a font from the width of the 52 letters "A".."Z", "a".."z" set in it,
// rounded to the nearest pixel.
int averageCharacterWidthFromAlphabet(int alphabetWidthInPixels);

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// x and width scale by averageCharacterWidth / 4, y and height by characterHeight / 8,
// each rounded to the nearest pixel.
PixelRect dialogUnitsToPixels(const DialogUnitRect& rect, const DialogBaseUnits& units);

} // namespace tinkerloom::platform
