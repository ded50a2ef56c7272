/*
 * Pins down the rounding of two conversions, from dialog units to pixels and from the alphabet's
 * width to an average character width. Both round to the nearest pixel, with halves going up.
 */
#include "platform/window/dialog_units.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::platform {
namespace {

TEST(DialogUnits, ScaleByAQuarterOfTheAverageWidthAndAnEighthOfTheHeight) {
    // In the second row, y is 22 * 13 / 8 = 35.75, so 36, and the height is 12 * 13 / 8 = 19.5, so
    // 20; truncating would fail both.
    const struct {
        DialogBaseUnits units;
        DialogUnitRect rect;
        PixelRect pixels;
    } cases[] = {
        // The classic 6 x 13 font: the 340 x 141 dialog is 510 x 229 pixels.
        {{6, 13}, {0, 0, 340, 141}, {0, 0, 510, 229}},
        {{6, 13}, {36, 22, 260, 12}, {54, 36, 390, 20}},
        {{7, 15}, {7, 67, 35, 10}, {12, 126, 61, 19}},
        {{8, 16}, {296, 23, 30, 8}, {592, 46, 60, 16}},
        {{5, 11}, {1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(dialogUnitsToPixels(entry.rect, entry.units), entry.pixels)
            << entry.rect.x << "," << entry.rect.y << " " << entry.rect.width << "x"
            << entry.rect.height << " in " << entry.units.averageCharacterWidth << "x"
            << entry.units.characterHeight;
    }
}

TEST(DialogUnits, AverageWidthOfTheAlphabetRoundsToTheNearestPixel) {
    // The width is divided by 52 letters: 337 / 52 is about 6.48 and gives 6, while 338 / 52 is
    // exactly 6.5 and gives 7.
    const struct {
        int alphabetWidth;
        int average;
    } cases[] = {{312, 6}, {337, 6}, {338, 7}, {364, 7}, {0, 0}};
    for (const auto& entry : cases) {
        EXPECT_EQ(averageCharacterWidthFromAlphabet(entry.alphabetWidth), entry.average)
            << entry.alphabetWidth;
    }
}

} // namespace
} // namespace tinkerloom::platform
