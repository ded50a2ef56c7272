/*
 * Turns screenshots into places that tests can check or click: the box around given colours, the
 * text rows of a popup menu and the title centres of a menu bar. The functions share no state and
 * go by colour or luminance alone, so they depend on how the desktop draws.
 */
#include "desktop_harness.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace tinkerloom::e2e {

Box boxOfColours(const Screenshot& shot, const std::vector<Colour>& colours, int tolerance) {
    // The box starts inside out, so the first match sets all four edges; without a match right
    // stays below left and empty() holds.
    Box box{shot.width, shot.height, -1, -1};
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const Colour pixel = shot.at(x, y);
            const bool matches = std::any_of(colours.begin(), colours.end(), [&](const Colour& c) {
                return closeTo(pixel, c, tolerance);
            });
            if (matches) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

std::vector<MenuTextRow> menuTextRows(const Screenshot& menu) {
    // Each row against its own most common colour, so that a highlighted row counts like the
    // others; a few pixels of frame are left out.
    constexpr int margin = 4;
    std::vector<MenuTextRow> rows;
    bool inRow = false;
    for (int y = margin; y < menu.height - margin; ++y) {
        std::map<int, int> frequency;
        for (int x = margin; x < menu.width - margin; ++x) {
            ++frequency[luminance(menu.at(x, y))];
        }
        // On a tie the darker luminance wins: the map is sorted by it and max_element keeps the
        // first.
        const int background =
            std::max_element(frequency.begin(), frequency.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        int contrast = 0;
        for (int x = margin; x < menu.width - margin; ++x) {
            const int difference = std::abs(luminance(menu.at(x, y)) - background);
            if (difference > 24) {
                contrast = std::max(contrast, difference);
            }
        }
        const bool text = contrast > 0;
        // Adjacent pixel rows with contrast merge into one text row; a row without any ends it.
        if (text && !inRow) {
            rows.push_back(MenuTextRow{y, y, contrast});
        } else if (text) {
            rows.back().bottom = y;
            rows.back().contrast = std::max(rows.back().contrast, contrast);
        }
        inRow = text;
    }
    // Rows of one or two pixels are rules and frame ends, not text.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const MenuTextRow& row) { return row.bottom - row.top < 3; }),
               rows.end());
    return rows;
}

std::vector<int> menuTitleCentres(const Screenshot& window, int& menuBarMiddle) {
    // The menu bar ends where the client area's colours begin.
    const auto inClientArea = [&](int y) {
        const Colour pixel = window.at(2, y);
        return closeTo(pixel, clearScreenColour) || closeTo(pixel, pixelOffScreenColour) ||
               closeTo(pixel, pixelOnScreenColour);
    };
    int bottom = 0;
    // Looks down column 2 only. If no client colour turns up, bottom is the full height and the
    // whole image counts as menu bar.
    while (bottom < window.height && !inClientArea(bottom)) {
        ++bottom;
    }
    menuBarMiddle = bottom / 2;
    std::vector<int> centres;
    int clusterStart = -1;
    int lastDark = -100;
    for (int x = 0; x < window.width; ++x) {
        bool dark = false;
        for (int y = 0; y < bottom && !dark; ++y) {
            dark = luminance(window.at(x, y)) < 100;
        }
        if (!dark) {
            continue;
        }
        // Small gaps between letters stay within a title: after a dark column 40, column 48 still
        // joins, while 49 starts the next title. The initial -100 makes the first dark column
        // start a cluster.
        if (x - lastDark > 8) {
            if (clusterStart >= 0) {
                centres.push_back((clusterStart + lastDark) / 2);
            }
            clusterStart = x;
        }
        lastDark = x;
    }
    // No later title closes the last cluster, so it is added here; without dark columns the list
    // stays empty.
    if (clusterStart >= 0) {
        centres.push_back((clusterStart + lastDark) / 2);
    }
    return centres;
}

} // namespace tinkerloom::e2e
