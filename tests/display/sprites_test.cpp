// Block-mode sprites (exclusive or, wrapping, collisions) and the MEGA-CHIP colour sprites.
#include "display/display_modes.hpp"
#include "display/frame_image.hpp"
#include "display/image_upkeep.hpp"
#include "tests/support/machine_fixture.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::test {
namespace {

// Lit logical pixels of the mode in force, as (x, y) pairs.
std::vector<std::pair<int, int>> litPixels(const Machine& machine) {
    // Pixels come out ordered by x, then y, so back() is the rightmost column's lowest pixel and
    // expected lists must use the same order. A block counts as lit by its top-left byte alone.
    std::vector<std::pair<int, int>> lit;
    for (int x = 0; x < 256 / machine.scaleX; ++x)
        for (int y = 0; y < 192 / machine.scaleY; ++y)
            if (machine.display[x * machine.scaleX * 192 + y * machine.scaleY] != 0)
                lit.emplace_back(x, y);
    return lit;
}

class Sprites : public ::testing::Test {
protected:
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;

    void draw(std::uint16_t word) {
        // The word goes where PC stands, so repeated draws run one after another; after a reset
        // the next one starts from the beginning of the program again.
        rig.placeWords(machine.PC, {word});
        rig.run(1);
    }
};

TEST_F(Sprites, D010DrawsEightBySixteenInLoresAndSixteenBySixteenInExtendedMode) {
    machine.I = 0x300;
    // 32 bytes suit both halves of the test: lores reads 16 of them, one per row, and extended
    // mode reads two per row.
    for (int k = 0; k < 32; ++k)
        machine.memory[0x300 + k] = 0xFF;
    draw(0xD010);
    EXPECT_EQ(litPixels(machine).size(), 8u * 16u);
    EXPECT_EQ(litPixels(machine).back(), std::make_pair(7, 15));

    reset(machine);
    rig.placeWords(0x200, {0x00FF});
    rig.run(1);
    machine.I = 0x300;
    draw(0xD010);
    EXPECT_EQ(litPixels(machine).size(), 16u * 16u);
    EXPECT_EQ(litPixels(machine).back(), std::make_pair(15, 15));
}

TEST_F(Sprites, WrapAroundBothEdges) {
    machine.I = 0x300;
    machine.memory[0x300] = 0x80; // one pixel per row
    struct WrapCase {
        int vx, vy;
        // The start position wraps modulo 64 x 32: 70 gives 6, 40 gives 8, and 255 gives 63 across
        // and 31 down.
        std::pair<int, int> pixel;
    } cases[] = {{70, 0, {6, 0}}, {0, 40, {0, 8}}, {63, 31, {63, 31}}, {255, 255, {63, 31}}};
    for (const WrapCase& testCase : cases) {
        reset(machine);
        machine.I = 0x300;
        machine.V[1] = static_cast<std::uint8_t>(testCase.vx);
        machine.V[2] = static_cast<std::uint8_t>(testCase.vy);
        draw(0xD121);
        ASSERT_EQ(litPixels(machine).size(), 1u) << testCase.vx << "," << testCase.vy;
        EXPECT_EQ(litPixels(machine)[0], testCase.pixel);
    }
    reset(machine);
    machine.I = 0x300;
    machine.memory[0x300] = 0xFF;
    // Eight pixels from column 60 cover 60 to 63 and then 0 to 3; the wrapped ones come first in
    // the list because it is ordered by x.
    machine.V[1] = 60;
    draw(0xD121);
    const std::vector<std::pair<int, int>> expected = {{0, 0},  {1, 0},  {2, 0},  {3, 0},
                                                       {60, 0}, {61, 0}, {62, 0}, {63, 0}};
    EXPECT_EQ(litPixels(machine), expected);
}

TEST_F(Sprites, DrawingTwiceErasesAndReportsTheCollision) {
    machine.I = 0x300;
    machine.memory[0x300] = 0xA5;
    // Starts at 1 so that the first draw has to clear it, not merely leave it alone.
    machine.V[0xF] = 1;
    draw(0xD001);
    EXPECT_EQ(machine.V[0xF], 0) << "an empty area clears VF";
    draw(0xD001);
    EXPECT_EQ(machine.V[0xF], 1);
    EXPECT_TRUE(litPixels(machine).empty());
    updateFrameImage(machine);
    EXPECT_EQ(std::count(machine.frame->image.begin(), machine.frame->image.end(), greyTexel(0)),
              imageTexelCount);
}

TEST_F(Sprites, XEqualToFUsesVFAsItWasBeforeTheInstruction) {
    machine.I = 0x300;
    machine.memory[0x300] = 0x80;
    machine.V[0xF] = 10;
    draw(0xDF01);
    ASSERT_EQ(litPixels(machine).size(), 1u);
    // The sprite's x comes from VF, which the same instruction overwrites with the collision
    // result. Clearing VF before reading the coordinates would put the pixel in column 0.
    EXPECT_EQ(litPixels(machine)[0], std::make_pair(10, 0));
}

TEST_F(Sprites, ABlockIsReadAtItsTopLeftAndRewrittenWhole) {
    // MEGA-CHIP leaves a 4 x 6 block holding 5 at its top left and 9 at its bottom right (a
    // sprite byte is its index plus one), and, in the next block, 1 below its top-left 0.
    std::uint8_t block[24];
    std::fill(std::begin(block), std::end(block), std::uint8_t{1});
    block[0] = 6;
    // Index 5 * 4 + 3 = 23 is the last byte of the 4-wide, 6-high sprite, its bottom right.
    block[5 * 4 + 3] = 10;
    std::copy(std::begin(block), std::end(block), machine.memory.begin() + 0x400);
    const std::uint8_t nextBlock[] = {1, 1, 1, 2};
    std::copy(std::begin(nextBlock), std::end(nextBlock), machine.memory.begin() + 0x420);
    // In order: MEGA mode on, size 4 x 6, draw the first sprite at (0, 0), size 2 x 2, draw the
    // second at (4, 0), MEGA mode off. The display bytes must survive that last step, which is
    // what the two assertions below confirm.
    rig.placeWords(machine.PC, {0x0011, 0x0304, 0x0406, 0xA400, 0xD000, 0x0302, 0x0402, 0xA420,
                                0x6104, 0xD100, 0x0010});
    rig.run(11);
    ASSERT_EQ(displayByte(machine, 3, 5), 9);
    ASSERT_EQ(displayByte(machine, 5, 1), 1);

    // Under a set bit the 5 becomes 4, collides, and fills its block.
    machine.I = 0x300;
    machine.memory[0x300] = 0x80;
    draw(0xD001);
    EXPECT_EQ(machine.V[0xF], 1);
    updateFrameImage(machine);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(displayByte(machine, i, j), 4);
            EXPECT_EQ(machine.frame->image[j * 256 + i], greyTexel(4));
        }
    // A clear bit rewrites its block with the top-left value too.
    EXPECT_EQ(displayByte(machine, 5, 1), 0);
    EXPECT_EQ(displayByte(machine, 3, 5), 4);
}

TEST_F(Sprites, SixteenBySixteenSpritesCollideWithCellsOfAnyValueAcrossTheCorner) {
    // MEGA-CHIP leaves a 2 at the top left of the bottom-right 128 x 64 cell (a sprite byte is
    // its index plus one); a scroll by no rows spreads it over the cell.
    machine.memory[0x400] = 3;
    // Cell (127, 63) begins at display position (254, 189), since cells are 2 wide and 3 high.
    machine.V[1] = 254;
    machine.V[2] = 189;
    // Draws a 1 x 1 MEGA sprite, leaves MEGA mode, enters extended mode and scrolls by zero rows.
    // That scroll rewrites each cell from its top-left byte, so the single 2 reaches (255, 191).
    rig.placeWords(machine.PC, {0x0011, 0x0301, 0x0401, 0xA400, 0xD120, 0x0010, 0x00FF, 0x00C0});
    rig.run(8);
    ASSERT_EQ(displayByte(machine, 255, 191), 2);

    // A full 16 x 16 sprite from that cell wraps to the other three corners. The 2 is not 0,
    // so it collides, though it has no bit in common with the sprite's 1.
    machine.I = 0x300;
    for (int k = 0; k < 32; ++k)
        machine.memory[0x300 + k] = 0xFF;
    machine.V[3] = 127;
    machine.V[4] = 63;
    draw(0xD340);
    EXPECT_EQ(machine.V[0xF], 1);
    // Overlapping the old 2 costs no pixel, because 2 xor 1 is 3 and still counts as lit.
    EXPECT_EQ(litPixels(machine).size(), 16u * 16u);
    updateFrameImage(machine);
    for (int i = 254; i < 256; ++i)
        for (int j = 189; j < 192; ++j) {
            EXPECT_EQ(displayByte(machine, i, j), 3);
            EXPECT_EQ(machine.frame->image[j * 256 + i], greyTexel(3));
        }
    // The sprite covers column 127 and then 0 to 14, row 63 and then 0 to 14. Cell (14, 14) ends
    // at (29, 44), so the bytes just beyond, at x 30 and y 45, must stay 0.
    EXPECT_EQ(displayByte(machine, 29, 44), 1) << "the far corner of the wrapped sprite";
    EXPECT_EQ(machine.frame->image[44 * 256 + 29], greyTexel(1));
    EXPECT_EQ(displayByte(machine, 30, 44), 0);
    EXPECT_EQ(displayByte(machine, 29, 45), 0);

    draw(0xD340);
    EXPECT_EQ(machine.V[0xF], 1);
    // The second pass turns 3 back into 2 and the other 255 pixels from 1 to 0; VF is set because
    // lit pixels were hit again.
    EXPECT_EQ(litPixels(machine).size(), 1u) << "only the 2 stays";
}

TEST_F(Sprites, MegaSpritesCopyIndicesWithoutCollisions) {
    machine.megaMode = 1;
    // The mode flag was set directly instead of by an instruction, so the scale has to be brought
    // into line before drawing.
    selectScale(machine);
    machine.spriteWidth = 3;
    machine.spriteHeight = 2;
    machine.I = 0x300;
    // Two rows of three. The index is the byte minus one in 8 bits, so 1 gives 0, 255 gives 254,
    // and 0 wraps round to 255 and is drawn, not skipped.
    const std::uint8_t bytes[] = {1, 0, 255, 2, 3, 4};
    std::copy(std::begin(bytes), std::end(bytes), machine.memory.begin() + 0x300);
    machine.V[1] = 10;
    machine.V[2] = 20;
    machine.V[0xF] = 1;
    draw(0xD120);
    EXPECT_EQ(machine.V[0xF], 0);
    EXPECT_EQ(displayByte(machine, 10, 20), 0);
    EXPECT_EQ(displayByte(machine, 11, 20), 255);
    EXPECT_EQ(displayByte(machine, 12, 20), 254);
    EXPECT_EQ(displayByte(machine, 12, 21), 3);
    updateFrameImage(machine);
    EXPECT_EQ(machine.frame->image[21 * 256 + 12], greyTexel(3));
    draw(0xD120);
    EXPECT_EQ(machine.V[0xF], 0) << "drawing over itself still reports nothing";
    EXPECT_EQ(displayByte(machine, 12, 21), 3) << "no exclusive or";
}

TEST_F(Sprites, MegaSpritesWrapAtTheDisplayEdges) {
    machine.megaMode = 1;
    selectScale(machine);
    machine.spriteWidth = 16;
    machine.spriteHeight = 4;
    machine.I = 0x300;
    std::fill_n(machine.memory.begin() + 0x300, 64, 8);
    machine.V[1] = 250;
    machine.V[2] = 190;
    draw(0xD120);
    EXPECT_EQ(displayByte(machine, 255, 191), 7);
    EXPECT_EQ(displayByte(machine, 9, 1), 7);
    EXPECT_EQ(displayByte(machine, 10, 1), 0);
    EXPECT_EQ(displayByte(machine, 9, 2), 0);
    // Columns 250 to 255 and 0 to 9 by rows 190, 191, 0 and 1 make 16 * 4 = 64 bytes, so the count
    // shows that none was lost or written elsewhere.
    EXPECT_EQ(std::count(machine.display.begin(), machine.display.end(), 7), 64);
}

TEST_F(Sprites, MegaSizeAndPaletteInstructionsWorkOnlyInMegaMode) {
    machine.spriteWidth = 5;
    machine.spriteHeight = 6;
    machine.I = 0x300;
    machine.memory[0x300] = 0xFF;
    rig.placeWords(0x200, {0x0300, 0x0400, 0x0200});
    rig.run(3);
    EXPECT_EQ(machine.spriteWidth, 5);
    EXPECT_EQ(machine.spriteHeight, 6);
    EXPECT_EQ(machine.machinePalette[0], 0u);

    // Continues at 0x206, just past the three words already run. The first three of these switch
    // the mode on and give both sizes as 0; the last two give ordinary sizes.
    rig.placeWords(0x206, {0x0011, 0x0300, 0x0400, 0x0312, 0x0480});
    rig.run(3);
    EXPECT_EQ(machine.spriteWidth, 256) << "width 0 means 256";
    EXPECT_EQ(machine.spriteHeight, 0) << "height 0 stays 0";
    rig.run(2);
    EXPECT_EQ(machine.spriteWidth, 0x12);
    EXPECT_EQ(machine.spriteHeight, 0x80);
}

TEST_F(Sprites, HeightZeroDrawsNothing) {
    machine.megaMode = 1;
    selectScale(machine);
    machine.spriteWidth = 256;
    machine.spriteHeight = 0;
    machine.I = 0x300;
    // Bytes of 9 would draw index 8, so even one row drawn by mistake would leave non-zero bytes.
    // Zero must not be taken as 256 here, as it is for the width.
    std::fill_n(machine.memory.begin() + 0x300, 1000, 9);
    draw(0xD000);
    EXPECT_EQ(std::count(machine.display.begin(), machine.display.end(), 0), displaySize);
}

TEST_F(Sprites, LoadPaletteTakesNNPlusOneColoursAndKeepsTheRest) {
    machine.megaMode = 1;
    machine.machinePalette.fill(0x01010101);
    machine.I = 0x400;
    const std::uint8_t colours[] = {0xFF, 0x10, 0x20, 0x30, 0x80, 0xA0, 0xB0, 0xC0};
    std::copy(std::begin(colours), std::end(colours), machine.memory.begin() + 0x400);
    // NN is 1, so two colours of four bytes each are read, alpha first: FF 10 20 30 becomes
    // 0xFF102030.
    rig.placeWords(0x200, {0x0201});
    rig.run(1);
    EXPECT_EQ(machine.machinePalette[0], 0xFF102030u);
    EXPECT_EQ(machine.machinePalette[1], 0x80A0B0C0u);
    EXPECT_EQ(machine.machinePalette[2], 0x01010101u);
    EXPECT_EQ(rig.presenter->uploadedPalette, machine.machinePalette) << "all 256, transferred";

    // Set directly, since this address is beyond the 12 bits an ANNN instruction can hold.
    machine.I = 0x1000;
    for (int k = 0; k < 1024; ++k)
        machine.memory[0x1000 + k] = static_cast<std::uint8_t>(k);
    rig.placeWords(0x202, {0x02FF});
    rig.run(1);
    // Entry 255 starts at byte 255 * 4 = 1020, whose stored value is 1020 mod 256 = 0xFC, followed
    // by FD, FE and FF.
    EXPECT_EQ(machine.machinePalette[255], 0xFCFDFEFFu);
}

} // namespace
} // namespace tinkerloom::test
