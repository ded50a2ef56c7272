// What the end-to-end tests add to the shared X session: reading the picture's place, the
// menu bar and popup menus out of screenshots.
#pragma once

#include "tests/support/x_session.hpp"

#include <string>
#include <vector>

namespace tinkerloom::e2e {

using namespace tinkerloom::xsession;

// The desktop program these tests drive, as built beside them.
inline const std::string programPath = TINKERLOOM_PROGRAM;

// The bounding box of the pixels of either colour: the picture inside the client area.
struct Box {
    int left = 0;
    int top = 0;
    int right = -1; // inclusive
    int bottom = -1;
    bool empty() const { return right < left || bottom < top; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};
Box boxOfColours(const Screenshot& shot, const std::vector<Colour>& colours, int tolerance = 3);

// Rows of a popup menu that carry text, top to bottom, each with the strongest contrast of
// its pixels against the menu's background.
struct MenuTextRow {
    int top = 0;
    int bottom = 0;
    int contrast = 0;
};
std::vector<MenuTextRow> menuTextRows(const Screenshot& menu);

// The horizontal centres of the menu titles in a screenshot of the main window, left to
// right, and the vertical middle of the menu bar.
std::vector<int> menuTitleCentres(const Screenshot& window, int& menuBarMiddle);

} // namespace tinkerloom::e2e
