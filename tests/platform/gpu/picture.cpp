/*
 * Computes where the picture lies in a window and checks the colours read back from it.
 * colourAtTexel goes from image coordinates through pictureRect to one window pixel, while
 * showsOnly scans a whole block of window pixels. Both mask colours to 24 bits, so an alpha byte
 * in the expected or shown value makes no difference. Problems are reported through GoogleTest,
 * with colours written by rgbText.
 */
#include "picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tinkerloom::test::contract {

std::string rgbText(std::uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFFu));
    return text;
}

PictureRect pictureRect(int windowWidth, int windowHeight) {
    const double width = windowWidth;
    const double height = windowHeight;
    PictureRect picture{0, 0, width, height};
    // For 640 x 600, 1920 is not above 2400, so the full width is kept, the height becomes 480 and
    // top 60.
    if (width * 3 > height * 4) {
        picture.width = height * 4 / 3;
        picture.left = (width - picture.width) / 2;
    } else {
        picture.height = width * 3 / 4;
        picture.top = (height - picture.height) / 2;
    }
    return picture;
}

std::uint32_t colourAtTexel(const Picture& picture, double texelX, double texelY) {
    const PictureRect rect = pictureRect(picture.width, picture.height);
    // Adding 0.5 aims at the texel's centre: in a 640 x 480 window texel 128 gives 128.5 * 640 /
    // 256 = 321.25, so x is 321. floor keeps a position just left of the window negative, where a
    // bare cast would round it to 0 and pass the range check.
    const int x = static_cast<int>(std::floor(rect.left + (texelX + 0.5) * rect.width / 256));
    const int y = static_cast<int>(std::floor(rect.top + (texelY + 0.5) * rect.height / 192));
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
        ADD_FAILURE() << "texel " << texelX << ", " << texelY << " lies outside the "
                      << picture.width << " x " << picture.height << " picture";
        // ADD_FAILURE doesn't stop the test, so this returns before at() can index outside the
        // pixels.
        return 0;
    }
    return picture.at(x, y) & 0xFFFFFFu;
}

::testing::AssertionResult showsOnly(const Picture& picture, int left, int top, int right,
                                     int bottom, std::uint32_t colour) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, picture.width);
    bottom = std::min(bottom, picture.height);
    int checked = 0;
    int mismatches = 0;
    std::string first;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            ++checked;
            const std::uint32_t shown = picture.at(x, y) & 0xFFFFFFu;
            if (shown != (colour & 0xFFFFFFu)) {
                if (mismatches == 0) {
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " +
                            rgbText(shown);
                }
                ++mismatches;
            }
        }
    }
    // Built after clipping, so a failure names the region really scanned, not the one asked for.
    const std::string region = "[" + std::to_string(left) + ", " + std::to_string(right) + ") x [" +
                               std::to_string(top) + ", " + std::to_string(bottom) + ")";
    if (checked == 0) {
        return ::testing::AssertionFailure()
               << "the region " << region << " of the " << picture.width << " x " << picture.height
               << " picture holds no pixel";
    }
    if (mismatches > 0) {
        return ::testing::AssertionFailure()
               << mismatches << " of " << checked << " pixels of " << region << " are not "
               << rgbText(colour) << "; the first, " << first;
    }
    return ::testing::AssertionSuccess();
}

} // namespace tinkerloom::test::contract
