// Reading the picture of programs/longest_pause.asm off the screen: the longest pause the
// machine has seen, in ticks of its delay timer, and the row of its moving dot. Shared by the
// tests of the Linux program and of tinkerloom.exe under Wine.
#pragma once

#include "tests/support/x_session.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace tinkerloom::xsession {

struct LongestPauseReading {
    int longestPause = 0; // ticks of the delay timer, 62.5 a second
    std::vector<bool> dotRow;
};

// Nothing when the picture is not found, or a pixel read is in neither colour of the picture
// (a menu covers it, or it is being drawn).
inline std::optional<LongestPauseReading> readLongestPause(const Screenshot& shot) {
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
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    if (width < 64 || height < 32) {
        return std::nullopt;
    }
    bool readable = true;
    const auto lit = [&](int column, int row) {
        const Colour colour =
            shot.at(left + (2 * column + 1) * width / 128, top + (2 * row + 1) * height / 64);
        const bool on = closeTo(colour, pixelOnScreenColour);
        readable = readable && (on || closeTo(colour, pixelOffScreenColour));
        return on;
    };
    LongestPauseReading reading;
    for (int column = 40; column < 48; ++column) {
        reading.longestPause = reading.longestPause * 2 + (lit(column, 2) ? 1 : 0);
    }
    for (int column = 8; column < 56; ++column) {
        reading.dotRow.push_back(lit(column, 29));
    }
    if (!readable) {
        return std::nullopt;
    }
    return reading;
}

} // namespace tinkerloom::xsession
