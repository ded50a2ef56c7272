// Reading the picture of programs/longest_pause.asm off the screen: the longest pause the
// machine has seen, in ticks of its delay timer, and the row of its moving dot. Shared by the
// tests of the Linux program and of tinkerloom.exe under Wine.
#pragma once

#include "tests/app/e2e/lores_picture.hpp"
#include "tests/support/x_session.hpp"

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
    const std::optional<LoresPicture> picture = findLoresPicture(shot);
    if (!picture) {
        return std::nullopt;
    }
    bool readable = true;
    const auto lit = [&](int column, int row) {
        const Colour colour = loresPixel(shot, *picture, column, row);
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
