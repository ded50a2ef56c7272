// Finding a 64 x 32 picture in a screenshot and reading its pixels, for the probes that read
// what a test program shows (held keys, the longest pause). Shared by the tests of the Linux
// program and of tinkerloom.exe under Wine.
#pragma once

#include "tests/support/x_session.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace tinkerloom::xsession {

// Where the picture lies in the screenshot.
struct LoresPicture {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Nothing when no picture of at least 64 x 32 screen pixels is found.
inline std::optional<LoresPicture> findLoresPicture(const Screenshot& shot) {
    // The picture's edges are dark: the rows and columns where the unlit colour is common are
    // the picture (a few pixels of it elsewhere, in a window's icon say, do not count).
    std::vector<int> inRow(static_cast<std::size_t>(std::max(shot.height, 0)));
    std::vector<int> inColumn(static_cast<std::size_t>(std::max(shot.width, 0)));
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (closeTo(shot.at(x, y), pixelOffScreenColour)) {
                ++inRow[static_cast<std::size_t>(y)];
                ++inColumn[static_cast<std::size_t>(x)];
            }
        }
    }
    const auto extent = [](const std::vector<int>& counts, int& first, int& last) {
        const int most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
        first = 0;
        last = -1;
        for (int index = 0; index < static_cast<int>(counts.size()); ++index) {
            if (most > 0 && counts[static_cast<std::size_t>(index)] * 4 >= most) {
                first = last < first ? index : first;
                last = index;
            }
        }
    };
    int left = 0;
    int right = -1;
    int top = 0;
    int bottom = -1;
    extent(inColumn, left, right);
    extent(inRow, top, bottom);
    const LoresPicture picture{left, top, right - left + 1, bottom - top + 1};
    if (picture.width < 64 || picture.height < 32) {
        return std::nullopt;
    }
    return picture;
}

// The colour at the middle of the picture's pixel at `column`, `row` (of 64 x 32).
inline Colour loresPixel(const Screenshot& shot, const LoresPicture& picture, int column, int row) {
    return shot.at(picture.left + (2 * column + 1) * picture.width / 128,
                   picture.top + (2 * row + 1) * picture.height / 64);
}

} // namespace tinkerloom::xsession
