/*
 * Works out what the demo's screens should look like from its assembled image and symbol file,
 * without running the interpreter. loadDemoProgram() reads both files, and the expected-picture
 * functions then look up texts, sprites and positions by name and draw them into a zeroed 256 x
 * 192 picture. The text and bit sprites go through drawRows(), which scales logical pixels to
 * blocks, while mega sprites are copied pixel by pixel. On the other side, pictureOfDisplay()
 * brings display memory into the same row-by-row layout so that the two can be compared.
 */
#include "demo_pictures.hpp"

#include "core/fonts.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace tinkerloom::demo {

namespace {

constexpr std::int64_t loadAddress = 0x200;

// Pixel (3, 2) is element 2 * 256 + 3 = 515. Nothing is checked here, so callers must keep x below
// 256 and y below 192.
std::uint8_t& at(Picture& picture, int x, int y) {
    return picture[static_cast<std::size_t>(y) * pictureWidth + x];
}

// Lights the logical pixel (x, y) of a block mode: a scaleX x scaleY block of 1s.
void lightBlock(Picture& picture, int x, int y, int scaleX, int scaleY) {
    // With 4 x 6 blocks the logical pixel (2, 1) covers columns 8 to 11 and rows 6 to 11.
    for (int dx = 0; dx < scaleX; ++dx) {
        for (int dy = 0; dy < scaleY; ++dy) {
            at(picture, x * scaleX + dx, y * scaleY + dy) = 1;
        }
    }
}

// One sprite row byte per row, most significant bit leftmost.
void drawRows(Picture& picture, const std::vector<std::uint8_t>& rows, int bytesPerRow, int x,
              int y, int scaleX, int scaleY) {
    // The height follows from the data: 32 bytes at 2 per row make 16 rows.
    const int rowCount = static_cast<int>(rows.size()) / bytesPerRow;
    for (int row = 0; row < rowCount; ++row) {
        for (int column = 0; column < 8 * bytesPerRow; ++column) {
            // At 2 bytes per row, row 3 and column 9 select byte 3 * 2 + 1 = 7, and then its bit
            // 6.
            const std::uint8_t byte =
                rows[static_cast<std::size_t>(row * bytesPerRow + column / 8)];
            // Clear bits leave the picture as it is and set bits only light it, so overlapping
            // sprites would merge, not cancel out.
            if ((byte >> (7 - column % 8)) & 1) {
                lightBlock(picture, x + column, y + row, scaleX, scaleY);
            }
        }
    }
}

// Addresses outside the image read as 0, so the result has the full count of bytes.
std::vector<std::uint8_t> bytesAt(const DemoProgram& demo, std::int64_t address, int count) {
    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < count; ++k) {
        bytes.push_back(demo.byteAt(address + k));
    }
    return bytes;
}

// The print routine of the demo: a 4 x 5 letter every 5 columns until END.
void drawText(Picture& picture, const DemoProgram& demo, const std::string& text, int x, int y,
              int scaleX, int scaleY) {
    const std::int64_t end = demo.symbol("END");
    // The loop has no other exit, so a text must be closed by a byte equal to END.
    for (std::int64_t address = demo.symbol(text);; ++address) {
        const std::uint8_t glyph = demo.byteAt(address);
        if (glyph == end) {
            break;
        }
        // The text byte is an offset in bytes, not a letter number: 10 selects bytes 10 to 14 of
        // "letters".
        drawRows(picture, bytesAt(demo, demo.symbol("letters") + glyph, 5), 1, x, y, scaleX,
                 scaleY);
        x += 5;
    }
}

// A MEGA-CHIP sprite: each byte b is palette index b - 1.
void drawMegaSprite(Picture& picture, const DemoProgram& demo, std::int64_t address, int width,
                    int height, int x, int y) {
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // Each pixel is overwritten, so a byte of 1 paints index 0 over what was there. A byte
            // of 0 wraps round to 255.
            at(picture, x + column, y + row) =
                static_cast<std::uint8_t>(demo.byteAt(address + row * width + column) - 1);
        }
    }
}

} // namespace

std::int64_t DemoProgram::symbol(const std::string& name) const {
    const auto found = symbols.find(name);
    if (found == symbols.end()) {
        // This marks the test as failed but does not stop it, so the caller carries on with the 0.
        ADD_FAILURE() << "demo.asm defines no '" << name << "'";
        return 0;
    }
    return found->second;
}

std::uint8_t DemoProgram::byteAt(std::int64_t address) const {
    // Signed, so that an address below 0x200 gives a negative offset and is caught by the check:
    // 0x1FF gives -1.
    const std::int64_t offset = address - loadAddress;
    if (offset < 0 || offset >= static_cast<std::int64_t>(image.size())) {
        return 0;
    }
    return image[static_cast<std::size_t>(offset)];
}

// On success `error` is left untouched, so the caller should pass in an empty string and test it
// afterwards.
DemoProgram loadDemoProgram(std::string& error) {
    DemoProgram demo;
    std::ifstream imageFile(TINKERLOOM_DEMO_IMAGE, std::ios::binary);
    std::ifstream symbolFile(TINKERLOOM_DEMO_SYMBOLS);
    if (!imageFile || !symbolFile) {
        error = "the demo image " TINKERLOOM_DEMO_IMAGE " or its symbols " TINKERLOOM_DEMO_SYMBOLS
                " cannot be read; build the target tinkerloom_demo";
        return demo;
    }
    demo.image.assign(std::istreambuf_iterator<char>(imageFile), {});
    std::string name;
    std::int64_t value = 0;
    // Reads pairs of a name and a decimal number, and stops at the end or at the first pair that
    // does not parse. A repeated name keeps its last value.
    while (symbolFile >> name >> value) {
        demo.symbols[name] = value;
    }
    return demo;
}

Picture expectedLoresPicture(const DemoProgram& demo, std::optional<int> shownKey) {
    Picture picture(pictureWidth * pictureHeight, 0);
    const auto x = [&](const char* name) { return static_cast<int>(demo.symbol(name)); };
    drawText(picture, demo, "text_title", x("TITLE_X"), x("TITLE_Y"), 4, 6);
    drawText(picture, demo, "text_press", x("PRESS_X"), x("PRESS_Y"), 4, 6);
    drawText(picture, demo, "text_key", x("KEY_X"), x("KEY_Y"), 4, 6);
    if (shownKey) {
        // A digit takes 5 bytes of the font, so key 0xA starts at byte 50.
        const auto first = standardFont.begin() + 5 * *shownKey;
        drawRows(picture, std::vector<std::uint8_t>(first, first + 5), 1, x("KEY_DIGIT_X"),
                 x("KEY_Y"), 4, 6);
    }
    return picture;
}

Picture expectedExtendedPicture(const DemoProgram& demo, int rowsDown) {
    Picture picture(pictureWidth * pictureHeight, 0);
    const auto x = [&](const char* name) { return static_cast<int>(demo.symbol(name)); };
    // rowsDown is added before scaling, so one row of scroll moves the picture by 3 display rows.
    drawText(picture, demo, "text_super", x("SUPER_X"), x("SUPER_Y") + rowsDown, 2, 3);
    drawText(picture, demo, "text_size", x("SIZE_X"), x("SIZE_Y") + rowsDown, 2, 3);
    const std::vector<std::uint8_t> weave = bytesAt(demo, demo.symbol("weave"), 32);
    for (int k = 0; k < 4; ++k) {
        drawRows(picture, weave, 2, x("WEAVE_X") + k * x("WEAVE_STEP"), x("WEAVE_Y") + rowsDown, 2,
                 3);
    }
    return picture;
}

Picture expectedMegaPicture(const DemoProgram& demo, int shuttleX, int shuttleY) {
    Picture picture(pictureWidth * pictureHeight, 0);
    const auto x = [&](const char* name) { return static_cast<int>(demo.symbol(name)); };
    drawMegaSprite(picture, demo, demo.symbol("banner"), x("BANNER_W"), x("BANNER_H"),
                   x("BANNER_X"), x("BANNER_Y"));
    drawMegaSprite(picture, demo, demo.symbol("help"), x("HELP_W"), x("HELP_H"), x("HELP_X"),
                   x("HELP_Y"));
    for (int bar = 0; bar < x("BAR_COUNT"); ++bar) {
        // A bar is 16 x 16 = 256 bytes, so bar 2 starts 512 bytes into "bars" and 32 pixels right
        // of BARS_X.
        drawMegaSprite(picture, demo, demo.symbol("bars") + 256 * bar, 16, 16,
                       x("BARS_X") + 16 * bar, x("BARS_Y"));
    }
    // Drawn last, so the shuttle covers whatever lies beneath it.
    drawMegaSprite(picture, demo, demo.symbol("shuttle"), x("SHUTTLE_W"), x("SHUTTLE_H"), shuttleX,
                   shuttleY);
    return picture;
}

std::array<std::uint32_t, 16> demoColours(const DemoProgram& demo) {
    std::array<std::uint32_t, 16> colours{};
    const std::int64_t first = demo.symbol("colours");
    for (int k = 0; k < 16; ++k) {
        std::uint32_t colour = 0;
        for (int b = 0; b < 4; ++b) {
            // The first byte ends up highest: FF 2B 44 6D becomes 0xFF2B446D.
            colour = (colour << 8) | demo.byteAt(first + 4 * k + b);
        }
        colours[static_cast<std::size_t>(k)] = colour;
    }
    return colours;
}

std::optional<std::pair<int, int>> findShuttle(const DemoProgram& demo, const Picture& picture) {
    const int width = static_cast<int>(demo.symbol("SHUTTLE_W"));
    const int height = static_cast<int>(demo.symbol("SHUTTLE_H"));
    Picture sprite(pictureWidth * pictureHeight, 0);
    // Drawing the sprite at the origin of a scratch picture turns its bytes into palette indices,
    // the form `picture` holds.
    drawMegaSprite(sprite, demo, demo.symbol("shuttle"), width, height, 0, 0);
    std::optional<std::pair<int, int>> found;
    // The band limits apply to the top row of the sprite, and both ends are included.
    for (int y = static_cast<int>(demo.symbol("SHUTTLE_TOP"));
         y <= static_cast<int>(demo.symbol("SHUTTLE_BOTTOM")); ++y) {
        for (int x = 0; x + width <= pictureWidth; ++x) {
            bool matches = true;
            for (int row = 0; row < height && matches; ++row) {
                for (int column = 0; column < width && matches; ++column) {
                    matches =
                        picture[static_cast<std::size_t>((y + row) * pictureWidth + x + column)] ==
                        sprite[static_cast<std::size_t>(row * pictureWidth + column)];
                }
            }
            if (matches) {
                // A second match makes the place ambiguous, and the caller gets the same empty
                // result as for no match.
                if (found) {
                    return std::nullopt; // not one place
                }
                found = std::make_pair(x, y);
            }
        }
    }
    return found;
}

Picture pictureOfDisplay(const std::uint8_t* columnMajorDisplay) {
    Picture picture(pictureWidth * pictureHeight, 0);
    for (int x = 0; x < pictureWidth; ++x) {
        for (int y = 0; y < pictureHeight; ++y) {
            // Columns of 192 bytes follow one another, so pixel (1, 0) is byte 192. The display
            // must hold 256 * 192 bytes.
            at(picture, x, y) = columnMajorDisplay[x * pictureHeight + y];
        }
    }
    return picture;
}

std::string describeDifference(const Picture& expected, const Picture& actual) {
    if (expected == actual) {
        return {};
    }
    // One character per 2 x 3 cell: '#' lit in both, 'E' only expected, 'A' only actual.
    std::ostringstream text;
    text << "'#' both, 'E' expected only, 'A' actual only, per 2 x 3 cell\n";
    for (int y = 0; y < pictureHeight; y += 3) {
        for (int x = 0; x < pictureWidth; x += 2) {
            // Only the top left pixel of a cell is sampled. Pictures that differ elsewhere in a
            // cell, or only in which nonzero index they hold, still get a drawing, but without an
            // 'E' or 'A' there.
            const auto index = static_cast<std::size_t>(y * pictureWidth + x);
            const bool wanted = expected[index] != 0;
            // The actual picture may be shorter than expected, and its absent pixels then count as
            // unlit.
            const bool got = index < actual.size() && actual[index] != 0;
            text << (wanted && got ? '#' : wanted ? 'E' : got ? 'A' : '.');
        }
        text << '\n';
    }
    return text.str();
}

} // namespace tinkerloom::demo
