/*
 * Keeps a second copy of display memory and frame image in step with a machine, one instruction at
 * a time, and reports the first difference. A caller records the state before an instruction, runs
 * it, then asks for the check; the recorded view supplies registers and modes from before
 * execution, while sprite bytes are read from the machine afterwards, which relies on a draw
 * leaving memory unchanged. applyInstruction picks the drawing routine by platform, quirks and
 * mode, and each routine updates display bytes and texels together. Display memory is stored by
 * column and the image by row, so the two index formulas are not interchangeable.
 */
#include "tests/display/drawing/reference_drawing.hpp"

#include "testing/recording_presenter.hpp"

#include <cstdio>

namespace tinkerloom::reference {

namespace {

constexpr int width = 256;
constexpr int height = 192;

// Opaque grey with the index in all three colour channels: index 0x02 gives 0xFF020202, and index
// 0 gives opaque black rather than 0.
std::uint32_t grey(std::uint8_t index) {
    return 0xFF000000u | index * 0x010101u;
}

// Coordinates are display pixels, not logical ones, and are not checked. Column 2, row 5 is byte 2
// * 192 + 5 = 389.
std::uint8_t& pixel(ReferenceScreen& screen, int x, int y) {
    return screen.display[x * height + y];
}

std::uint32_t& texel(ReferenceScreen& screen, int x, int y) {
    return screen.image[y * width + x];
}

// Display pixels covered by one logical pixel. The values scaleOf returns all divide 256 and 192
// exactly, so a block that starts at a multiple of its scale never crosses an edge.
struct Scale {
    int x = 4;
    int y = 6;
};

// The order of the tests is the precedence: mega mode overrides extended mode, which overrides
// hires. The resulting logical sizes are 256 x 192, 128 x 64, 64 x 64 and 64 x 32.
Scale scaleOf(std::uint8_t hires, std::uint8_t extended, std::uint8_t mega) {
    if (mega) {
        return {1, 1};
    }
    if (extended) {
        return {2, 3};
    }
    if (hires) {
        return {4, 3};
    }
    return {4, 6};
}

// One logical pixel: in mega mode only the texel (the caller writes the display byte), else
// the whole block in display and image.
void putBlock(ReferenceScreen& screen, bool mega, Scale scale, int x, int y, std::uint8_t value) {
    if (mega) {
        texel(screen, x, y) = grey(value);
        return;
    }
    // x and y must be the block's top-left display pixel; nothing here clips or wraps.
    for (int i = 0; i < scale.x; ++i) {
        for (int j = 0; j < scale.y; ++j) {
            pixel(screen, x + i, y + j) = value;
            texel(screen, x + i, y + j) = grey(value);
        }
    }
}

// The image is filled with grey(0), not 0, because texels carry an opaque alpha byte.
void clear(ReferenceScreen& screen) {
    screen.display.fill(0);
    screen.image.fill(grey(0));
}

// Wrapping sprite that treats the top-left display byte of each block as the state of the whole
// logical pixel. That byte is tested, flipped, and then copied over the block.
std::uint8_t drawBlockSprite(ReferenceScreen& screen, const InstructionView& view,
                             const Machine& machine) {
    const int x0 = view.V[(view.word >> 8) & 0xF];
    const int y0 = view.V[(view.word >> 4) & 0xF];
    const int n = view.word & 0xF;
    const int rows = n == 0 ? 16 : n;
    // Without extended mode, N = 0 still draws 16 rows, but 8 pixels wide and from one byte per
    // row.
    const bool wide = view.extendedMode && n == 0;
    const int rowWidth = wide ? 16 : 8;
    const Scale scale = scaleOf(view.hiresMode, view.extendedMode, 0);
    const int logicalWidth = width / scale.x;
    const int logicalHeight = height / scale.y;
    std::uint8_t flag = 0;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < rowWidth; ++j) {
            int bit;
            if (wide) {
                // Two bytes per row, leftmost pixel in the high bit: row 3, pixel 9 is bit 6 of
                // the byte at I + 7.
                const std::uint8_t byte = machine.memory[view.I + 2 * i + j / 8];
                bit = (byte >> (7 - j % 8)) & 1;
            } else {
                bit = (machine.memory[view.I + i] >> (7 - j)) & 1;
            }
            // Each pixel wraps on its own, so the origin needs no reduction first: with 64
            // columns, x0 = 62 and j = 3 land on column 1.
            const int lx = (x0 + j) % logicalWidth;
            const int ly = (y0 + i) % logicalHeight;
            const int dx = lx * scale.x;
            const int dy = ly * scale.y;
            // Must come before the flip below, which would destroy the old value. Any nonzero byte
            // collides, not just 1.
            if (flag == 0 && bit == 1 && pixel(screen, dx, dy) != 0) {
                flag = 1;
            }
            pixel(screen, dx, dy) = static_cast<std::uint8_t>(pixel(screen, dx, dy) ^ bit);
            // Runs for unlit bits too, so a block whose bytes differed becomes uniform with its
            // top-left byte even where the sprite is empty.
            putBlock(screen, false, scale, dx, dy, pixel(screen, dx, dy));
        }
    }
    return flag;
}

// A sprite under rules other than the default's: the origin wraps, pixels past an edge are
// dropped (clip) or wrap; each lit pixel flips the plane's bit in every byte of its block and
// collides when any of them held it. XO-CHIP draws each selected plane from its own rows.
std::uint8_t drawRuleSprite(ReferenceScreen& screen, const InstructionView& view,
                            const Machine& machine) {
    const bool planes = view.rules.platform == Platform::xoChip;
    const bool clip = !view.rules.quirks.wrapSprites;
    const Scale scale = scaleOf(view.hiresMode, view.extendedMode, 0);
    const int logicalWidth = width / scale.x;
    const int logicalHeight = height / scale.y;
    const int x0 = view.V[(view.word >> 8) & 0xF] % logicalWidth;
    const int y0 = view.V[(view.word >> 4) & 0xF] % logicalHeight;
    const int n = view.word & 0xF;
    const int rows = n == 0 ? 16 : n;
    // With planes, N = 0 is 16 x 16 in every mode; otherwise it takes extended mode as well.
    const bool wide = n == 0 && (planes || view.extendedMode);
    const int rowWidth = wide ? 16 : 8;
    // Without planes just bit 0 is drawn, whatever planeMask holds. With planes, a mask of 0 draws
    // nothing and leaves the flag at 0.
    const int mask = planes ? view.planeMask : 1;
    std::uint32_t source = view.I;
    std::uint8_t flag = 0;
    // Plane takes the values 1 and 2, which serve both as the selection bit and as the bit flipped
    // in the display byte.
    for (int plane = 1; plane <= 2; plane <<= 1) {
        if ((mask & plane) == 0) {
            continue;
        }
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < rowWidth; ++j) {
                const std::uint8_t byte = machine.memory[source + (wide ? 2 * i + j / 8 : i)];
                const int bit = (byte >> (7 - j % 8)) & 1;
                int lx = x0 + j;
                int ly = y0 + i;
                // The origin is already reduced, so this sees only overrun: x0 = 62 with j = 3
                // gives 65, dropped of 64 columns when clipping and otherwise wrapped to 1 below.
                if (bit == 0 || (clip && (lx >= logicalWidth || ly >= logicalHeight))) {
                    continue;
                }
                lx %= logicalWidth;
                ly %= logicalHeight;
                for (int dx = lx * scale.x; dx < (lx + 1) * scale.x; ++dx) {
                    for (int dy = ly * scale.y; dy < (ly + 1) * scale.y; ++dy) {
                        std::uint8_t& value = pixel(screen, dx, dy);
                        // Tested before the flip, and once set the flag stays set across pixels
                        // and planes. Only this plane's bit counts: a byte of 2 does not collide
                        // with plane 1.
                        flag = (value & plane) != 0 ? 1 : flag;
                        value = static_cast<std::uint8_t>(value ^ plane);
                        texel(screen, dx, dy) = grey(value);
                    }
                }
            }
        }
        // Reached only for a drawn plane, so a skipped plane uses up no sprite data. With mask 3
        // and a wide sprite, plane 2 reads from I + 32; with mask 2 it reads from I.
        source += static_cast<std::uint32_t>(rows * (wide ? 2 : 1));
    }
    return flag;
}

// XO-CHIP: the selected planes' bits cleared, or moved by whole pixels of the mode.
void clearPlanes(ReferenceScreen& screen, int mask) {
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            // Bits outside the mask survive, so a byte of 3 with mask 1 becomes 2 and the texel
            // follows it.
            pixel(screen, x, y) = static_cast<std::uint8_t>(pixel(screen, x, y) & ~mask);
            texel(screen, x, y) = grey(pixel(screen, x, y));
        }
    }
}

// Positive columns move the picture right and positive rows move it down. Both count logical
// pixels: 4 columns are 8 display pixels in extended mode and 16 otherwise.
void scrollPlanes(ReferenceScreen& screen, const InstructionView& view, int columns, int rows) {
    const Scale scale = scaleOf(view.hiresMode, view.extendedMode, 0);
    const int mask = view.planeMask;
    // Reading from a copy keeps bytes already moved by this loop from being moved again.
    const std::array<std::uint8_t, displaySize> snapshot = screen.display;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const int sourceX = x - columns * scale.x;
            const int sourceY = y - rows * scale.y;
            int moved = 0;
            if (sourceX >= 0 && sourceX < width && sourceY >= 0 && sourceY < height) {
                moved = snapshot[sourceX * height + sourceY];
            }
            // Unselected bits stay in place and selected ones come from the source, or are 0 where
            // the source lies outside. For example, byte 3, moved 2 and mask 1 give 2.
            pixel(screen, x, y) =
                static_cast<std::uint8_t>((pixel(screen, x, y) & ~mask) | (moved & mask));
            texel(screen, x, y) = grey(pixel(screen, x, y));
        }
    }
}

// The display instructions of XO-CHIP; false for words that are not one of them.
bool applyPlaneInstruction(ReferenceScreen& screen, const InstructionView& view) {
    const std::uint16_t word = view.word;
    if (word == 0x00E0) {
        clearPlanes(screen, view.planeMask);
    } else if (word == 0x00FE || word == 0x00FF) {
        // These two words wipe both planes regardless of the mask, unlike 0x00E0.
        clear(screen);
    } else if ((word & 0xFFF0) == 0x00C0) {
        scrollPlanes(screen, view, 0, word & 0xF);
    } else if ((word & 0xFFF0) == 0x00D0) {
        scrollPlanes(screen, view, 0, -(word & 0xF));
    } else if (word == 0x00FB) {
        scrollPlanes(screen, view, 4, 0);
    } else if (word == 0x00FC) {
        scrollPlanes(screen, view, -4, 0);
    } else {
        return false;
    }
    return true;
}

// Writes one display pixel per sprite byte, overwriting what was there, with no collision result.
// The data is spriteWidth * spriteHeight consecutive bytes from I, row by row.
void drawMegaSprite(ReferenceScreen& screen, const InstructionView& view, const Machine& machine) {
    const int x0 = view.V[(view.word >> 8) & 0xF];
    const int y0 = view.V[(view.word >> 4) & 0xF];
    std::uint32_t source = view.I;
    for (int r = 0; r < view.spriteHeight; ++r) {
        for (int c = 0; c < view.spriteWidth; ++c) {
            // The cast wraps, so a byte of 0 is drawn as 255; a byte of 1 is drawn as 0.
            const auto value = static_cast<std::uint8_t>(machine.memory[source++] - 1);
            const int x = (x0 + c) % width;
            const int y = (y0 + r) % height;
            pixel(screen, x, y) = value;
            texel(screen, x, y) = grey(value);
        }
    }
}

// Every 2 x 3 cell's top-left pixel takes the value of the one `columns` to the left and
// `rows` above it in a snapshot taken first (0 from outside the display), and is written
// as a cell (as a single pixel in mega mode).
void scroll(ReferenceScreen& screen, const InstructionView& view, int columns, int rows) {
    const bool mega = view.megaMode != 0;
    // Passing 1 for extended fixes the cell at 2 x 3 whatever the current resolution, except in
    // mega mode, where it is 1 x 1.
    const Scale scale = scaleOf(view.hiresMode, 1, view.megaMode);
    const std::array<std::uint8_t, displaySize> snapshot = screen.display;
    for (int x = 0; x < width; x += 2) {
        for (int y = 0; y < height; y += 3) {
            // Offsets here are display pixels, already scaled by the caller: with rows = 6, the
            // cell at y = 9 takes its value from y = 3.
            const int sourceX = x - columns;
            const int sourceY = y - rows;
            std::uint8_t value = 0;
            if (sourceX >= 0 && sourceX < width && sourceY >= 0 && sourceY < height) {
                value = snapshot[sourceX * height + sourceY];
            }
            // Needed for mega mode, where putBlock writes only the texel. The loop still steps by
            // 2 and 3 there, so the pixels between are left as they were.
            pixel(screen, x, y) = value;
            putBlock(screen, mega, scale, x, y, value);
        }
    }
}

// Takes the expected value first but prints the actual one first. snprintf cuts the text to the
// buffer if it would be longer.
std::string describeDifference(const char* what, int x, int y, unsigned expected, unsigned actual) {
    char text[160];
    std::snprintf(text, sizeof text, "%s at column %d, row %d: 0x%X where the rules give 0x%X",
                  what, x, y, actual, expected);
    return text;
}

// Masks to the low four bits, which lets wordText pass shifted words without masking them.
char hexDigit(unsigned value) {
    return "0123456789ABCDEF"[value & 0xF];
}

std::string wordText(std::uint16_t word) {
    return {hexDigit(word >> 12), hexDigit(word >> 8), hexDigit(word >> 4), hexDigit(word)};
}

} // namespace

std::uint16_t wordAt(const Machine& machine, std::uint16_t address) {
    // The sum is computed as int, so without the cast address 0xFFFF would read index 0x10000
    // instead of 0.
    return static_cast<std::uint16_t>((machine.memory[address] << 8) |
                                      machine.memory[static_cast<std::uint16_t>(address + 1)]);
}

// Decides by the word alone, whatever the platform, and gates the comparison in afterInstruction.
// A word that applyInstruction learns to draw with must be added here too, or its effect is
// checked only when every instruction is.
bool drawsOrClears(std::uint16_t word) {
    return (word >> 12) == 0xD || word == 0x00E0 || word == 0x0230 || (word & 0xFFF0) == 0x00C0 ||
           word == 0x00FB || word == 0x00FC || (word & 0xFFF0) == 0x00D0 || word == 0x00FE ||
           word == 0x00FF;
}

// The early returns are ordered: they settle waiting draws, platform differences and sprite rules
// first, so the chain at the end handles only what remains. Words that match nothing, including
// 0x00FE and 0x00FF outside XO-CHIP, leave the reference unchanged.
std::uint8_t applyInstruction(ReferenceScreen& screen, const InstructionView& view,
                              const Machine& machine) {
    const std::uint16_t word = view.word;
    const Platform platform = view.rules.platform;
    const bool hasMega = platform == Platform::tinkerloom || platform == Platform::megaChip;
    if ((word >> 12) == 0xD && view.rules.quirks.waitForDisplay && !view.drawWaited) {
        // Returning the old VF makes the later VF comparison require that a waiting draw has not
        // touched it.
        return view.V[0xF]; // still waiting: nothing drawn
    }
    if ((word & 0xF00F) == 0xD000 && platform == Platform::chip8 && !view.megaMode) {
        return 0; // the COSMAC VIP draws N rows: none
    }
    // Must precede the general clear and scroll cases, which ignore the plane mask. Sprite words
    // are not handled there and continue below.
    if (platform == Platform::xoChip && applyPlaneInstruction(screen, view)) {
        return 0;
    }
    if (word == 0x0230 && !hasMega) {
        return 0;
    }
    const bool hasScrolls =
        hasMega || platform == Platform::superChip11 || platform == Platform::superChipLegacy;
    if (!hasScrolls && ((word & 0xFFF0) == 0x00C0 || word == 0x00FB || word == 0x00FC)) {
        return 0;
    }
    // XO-CHIP takes this path even when sprites wrap, because only drawRuleSprite knows planes.
    // Mega mode is left to the chain below whatever the wrap rule.
    if ((word >> 12) == 0xD && !view.megaMode &&
        (platform == Platform::xoChip || !view.rules.quirks.wrapSprites)) {
        return drawRuleSprite(screen, view, machine);
    }
    if (word == 0x00E0 || word == 0x0230) {
        clear(screen);
    } else if ((word & 0xFFF0) == 0x00C0) {
        // Converted to display pixels here: 0x00C2 moves the picture down 6 rows.
        scroll(screen, view, 0, 3 * (word & 0xF));
    } else if (word == 0x00FB) {
        scroll(screen, view, 8, 0);
    } else if (word == 0x00FC) {
        scroll(screen, view, -8, 0);
    } else if ((word >> 12) == 0xD) {
        if (view.megaMode) {
            drawMegaSprite(screen, view, machine);
            // A mega sprite is expected to leave VF at 0.
            return 0;
        }
        return drawBlockSprite(screen, view, machine);
    }
    return 0;
}

DrawingChecker::DrawingChecker(const Machine& machine, const RecordingPresenter& presenter) {
    reference.display = machine.display;
    reference.image = presenter.presentedImage;
}

// The word is fetched now because execution moves PC. drawWaited is not set here, since it is
// known only once the instruction has run.
void DrawingChecker::beforeInstruction(const Machine& machine,
                                       const RecordingPresenter& presenter) {
    view.address = machine.PC;
    view.word = wordAt(machine, machine.PC);
    view.V = machine.V;
    view.I = machine.I;
    view.hiresMode = machine.hiresMode;
    view.extendedMode = machine.extendedMode;
    view.megaMode = machine.megaMode;
    view.megaSmooth = machine.megaSmooth;
    view.spriteWidth = machine.spriteWidth;
    view.spriteHeight = machine.spriteHeight;
    view.presentCount = presenter.presentCount;
    view.rules = machine.rules;
    view.planeMask = machine.planeMask;
}

std::string DrawingChecker::compareDisplay(const Machine& machine) const {
    // The whole-array test settles the usual case; the loops run only to locate the first
    // mismatch, column by column.
    if (machine.display == reference.display) {
        return {};
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const std::size_t at = static_cast<std::size_t>(x) * height + y;
            if (machine.display[at] != reference.display[at]) {
                return describeDifference("display byte", x, y, reference.display[at],
                                          machine.display[at]);
            }
        }
    }
    return {};
}

std::string DrawingChecker::compareImage(const std::array<std::uint32_t, displaySize>& image,
                                         const char* what) const {
    if (image == reference.image) {
        return {};
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            if (image[at] != reference.image[at]) {
                return describeDifference(what, x, y, reference.image[at], image[at]);
            }
        }
    }
    return {};
}

// Checks the presentation, then advances the reference, then checks display and VF. A presentation
// error returns before the advance, leaving the reference one instruction behind the machine.
std::string DrawingChecker::afterInstruction(const Machine& machine,
                                             const RecordingPresenter& presenter,
                                             bool everyInstruction) {
    const std::string instruction = wordText(view.word) + " at " + wordText(view.address) + ": ";
    // A clear in mega mode with Mega Smooth on presents the picture drawn before it, once,
    // with sync interval 2; no other instruction presents.
    const bool presents =
        (view.word == 0x00E0 || view.word == 0x0230) && view.megaMode && view.megaSmooth;
    // The difference from the count saved beforehand isolates presentations made during this
    // instruction.
    const std::uint64_t presentations = presenter.presentCount - view.presentCount;
    if (presentations != (presents ? 1u : 0u)) {
        return instruction + std::to_string(presentations) +
               " presentations where the rules give " + (presents ? "1" : "0");
    }
    if (presents) {
        if (presenter.lastSyncInterval != 2) {
            return instruction + "presented with sync interval " +
                   std::to_string(presenter.lastSyncInterval) + ", not 2";
        }
        // Has to run before applyInstruction, which would clear the reference while the presented
        // image still shows the earlier picture.
        if (std::string difference = compareImage(presenter.presentedImage, "presented texel");
            !difference.empty()) {
            return instruction + difference;
        }
    }

    // An unchanged PC means the instruction will be tried again. applyInstruction consults this
    // only for sprite words under the waitForDisplay quirk.
    view.drawWaited = machine.PC != view.address;
    // Applied even when the comparison below is skipped, so the reference never misses an
    // instruction.
    const std::uint8_t flag = applyInstruction(reference, view, machine);
    if (!everyInstruction && !drawsOrClears(view.word)) {
        return {};
    }
    if (std::string difference = compareDisplay(machine); !difference.empty()) {
        return instruction + difference;
    }
    // VF is compared only for sprite words; for others the returned value is no prediction of VF.
    if ((view.word >> 12) == 0xD && machine.V[0xF] != flag) {
        return instruction + "VF is " + std::to_string(machine.V[0xF]) + " where the rules give " +
               std::to_string(flag);
    }
    return {};
}

} // namespace tinkerloom::reference
