// The demo program as its source describes it: the assembled image, the names the source
// defines, and the pictures its three screens must show, composed from the texts, sprites
// and positions of the source itself.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tinkerloom::demo {

struct DemoProgram {
    std::vector<std::uint8_t> image;             // loaded at 0x200
    std::map<std::string, std::int64_t> symbols; // labels and named numbers of demo.asm

    // The value of a name of the source; a missing name is a test failure (returns 0).
    std::int64_t symbol(const std::string& name) const;
    std::uint8_t byteAt(std::int64_t address) const;
};

// Reads the demo image and its symbol file from the build tree; empty on failure, with
// the reason in `error`.
DemoProgram loadDemoProgram(std::string& error);

inline constexpr int pictureWidth = 256;
inline constexpr int pictureHeight = 192;

// Palette indices of the whole 256 x 192 display, row by row.
using Picture = std::vector<std::uint8_t>;

// Screen 1: the three texts in 4 x 6 blocks, and the digit of `shownKey` after "KEY".
Picture expectedLoresPicture(const DemoProgram& demo, std::optional<int> shownKey);
// Screen 2: the two texts and the four woven squares in 2 x 3 blocks, moved down by
// `rowsDown` pixels of the 128 x 64 mode.
Picture expectedExtendedPicture(const DemoProgram& demo, int rowsDown);
// Screen 3: the banner, the help text, the bars and the shuttle at (shuttleX, shuttleY) on
// the background colour 0.
Picture expectedMegaPicture(const DemoProgram& demo, int shuttleX, int shuttleY);

// The sixteen colours the demo loads, 0xAARRGGBB.
std::array<std::uint32_t, 16> demoColours(const DemoProgram& demo);

// Where the shuttle is drawn in a mega picture: the one position in its band where the 16 x 8
// block matches the shuttle's sprite.
std::optional<std::pair<int, int>> findShuttle(const DemoProgram& demo, const Picture& picture);

// The display memory (column-major) as a Picture.
Picture pictureOfDisplay(const std::uint8_t* columnMajorDisplay);

// A text drawing of both pictures where they differ, for failure messages; empty when equal.
std::string describeDifference(const Picture& expected, const Picture& actual);

} // namespace tinkerloom::demo
