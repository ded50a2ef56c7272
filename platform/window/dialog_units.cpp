/*
 * Scales dialog units and font widths to whole pixels through one integer helper, which rounds
 * once, after multiplying.
 */
#include "platform/window/dialog_units.hpp"

namespace tinkerloom::platform {

namespace {

// value * numerator / denominator, rounded half away from zero.
int scaleRounded(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // Integer division drops the fraction, so a negative product is mirrored to round like a
    // positive one: 5 * 6 / 4 gives (30 + 2) / 4 = 8, and -5 gives -8.
    const long long rounded =
        product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return static_cast<int>(rounded);
}

} // namespace

int averageCharacterWidthFromAlphabet(int alphabetWidthInPixels) {
    return scaleRounded(alphabetWidthInPixels, 1, 52);
}

PixelRect dialogUnitsToPixels(const DialogUnitRect& rect, const DialogBaseUnits& units) {
    return PixelRect{
        scaleRounded(rect.x, units.averageCharacterWidth, 4),
        scaleRounded(rect.y, units.characterHeight, 8),
        scaleRounded(rect.width, units.averageCharacterWidth, 4),
        scaleRounded(rect.height, units.characterHeight, 8),
    };
}

} // namespace tinkerloom::platform
