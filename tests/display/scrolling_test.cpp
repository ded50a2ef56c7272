// Scrolling on the 128 x 64 cell grid in every mode.
#include "display/display_modes.hpp"
#include "display/frame_image.hpp"
#include "display/image_upkeep.hpp"
#include "tests/support/machine_fixture.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::test {
namespace {

// Runs scroll instructions through the machine and compares the display bytes with the expected
// shift. Scrolls work on cells of 2 x 3 display bytes whatever the mode, so one step can be half a
// low-resolution pixel. The helpers place words at the current PC and run them, so successive
// calls continue where the last one stopped. The display is stored by column (x * 192 + y) and the
// image by row (y * 256 + x); the image lags behind until updateFrameImage is called, which the
// final check of most tests does first.
class Scrolling : public ::testing::Test {
protected:
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;

    void enter(std::initializer_list<std::uint16_t> words) {
        std::uint32_t address = machine.PC;
        rig.placeWords(address, words);
        // One step per word, so the words must run in sequence; a jump or skip among them would
        // leave some unexecuted.
        rig.run(static_cast<int>(words.size()));
    }
    void scroll(std::uint16_t word) { enter({word}); }

    // Brought up to date, the frame image equals the display everywhere.
    void expectImageMatchesDisplay() {
        updateFrameImage(machine);
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 192; ++y)
                ASSERT_EQ(machine.frame->image[y * 256 + x], greyTexel(displayByte(machine, x, y)))
                    << x << "," << y;
    }
};

TEST_F(Scrolling, DownByHalfALoresPixel) {
    putBlock(machine, 8, 0, 1); // lores pixel (2, 0): rows 0 to 5
    scroll(0x00C1);
    for (int y = 0; y < 12; ++y) {
        // One grid row is 3 display rows, so rows 0 to 5 land on rows 3 to 8.
        EXPECT_EQ(displayByte(machine, 8, y), (y >= 3 && y <= 8) ? 1 : 0) << y;
    }
    EXPECT_EQ(machine.scaleX, 4);
    EXPECT_EQ(machine.scaleY, 6);
    EXPECT_EQ(machine.extendedMode, 0);
    expectImageMatchesDisplay();
}

TEST_F(Scrolling, C0MovesNothingAndNoScrollPresentsOrTouchesVF) {
    machine.V[0xF] = 0x42;
    putBlock(machine, 8, 6, 1);
    const auto display = machine.display;
    const auto presents = rig.presenter->presentCount;
    for (std::uint16_t word : {0x00C0, 0x00FB, 0x00FC, 0x00C5})
        scroll(word);
    EXPECT_EQ(machine.V[0xF], 0x42);
    EXPECT_EQ(rig.presenter->presentCount, presents);
    reset(machine);
    putBlock(machine, 8, 6, 1);
    scroll(0x00C0);
    // The earlier scrolls moved the block, hence the reset and second putBlock before comparing
    // with the saved copy.
    EXPECT_EQ(machine.display, display);
}

TEST_F(Scrolling, CFInExtendedAndHiresModeDarkensTheTop15Rows) {
    for (bool hires : {false, true}) {
        reset(machine);
        if (hires) {
            // The jump counts as the mode switch when run from 0x200, where PC stands after a
            // reset. The scroll below follows PC to wherever this leaves it.
            rig.placeWords(0x200, {0x1260});
            rig.run(1);
        } else {
            enter({0x00FF});
        }
        // Read after the mode is entered, so that the loops address its own pixels and the later
        // checks show that scrolling keeps the scale.
        const int scaleX = machine.scaleX, scaleY = machine.scaleY;
        for (int y = 0; y < 64; ++y)
            putBlock(machine, 0, static_cast<std::uint16_t>(y * scaleY), 1);
        scroll(0x00CF);
        for (int y = 0; y < 64; ++y) {
            // Row y takes the old row y - 15: row 15 shows the old row 0, and rows 0 to 14 have no
            // source and go dark.
            EXPECT_EQ(displayByte(machine, 0, y * scaleY), y >= 15 ? 1 : 0) << y;
        }
        EXPECT_EQ(machine.scaleX, scaleX);
        EXPECT_EQ(machine.scaleY, scaleY);
        expectImageMatchesDisplay();
    }
}

TEST_F(Scrolling, RightTwiceInExtendedModeMovesEightPixels) {
    enter({0x00FF});
    for (int x = 0; x < 128; ++x)
        putBlock(machine, static_cast<std::uint16_t>(x * 2), 0, 1);
    scroll(0x00FB);
    scroll(0x00FB);
    for (int x = 0; x < 128; ++x)
        EXPECT_EQ(displayByte(machine, x * 2, 0), x >= 8 ? 1 : 0) << x;
    EXPECT_EQ(machine.extendedMode, 1);
    expectImageMatchesDisplay();
}

TEST_F(Scrolling, LeftInLoresDarkensTheRightTwoColumns) {
    for (int x = 0; x < 64; ++x)
        putBlock(machine, static_cast<std::uint16_t>(x * 4), 0, 1);
    scroll(0x00FC);
    for (int column = 0; column < 256; ++column)
        EXPECT_EQ(displayByte(machine, column, 0), column >= 248 ? 0 : 1) << column;
    expectImageMatchesDisplay();
}

TEST_F(Scrolling, InMegaModeEachSampleMovesOnlyItsOwnPixel) {
    enter({0x0011});
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 192; ++y) {
            // Values run from 1 to 200, so none looks darkened, and bytes 8 columns apart always
            // differ, so a missed move shows.
            displayByte(machine, x, y) = static_cast<std::uint8_t>(1 + (x + y) % 200);
            // The image is written along with the display because a catch-up repaints just the
            // noted squares; texels the scroll leaves alone must already match.
            putImagePixel(*machine.frame, static_cast<std::uint16_t>(x),
                          static_cast<std::uint16_t>(y), displayByte(machine, x, y));
        }
    const auto before = machine.display;
    scroll(0x00FB);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 192; ++y) {
            // A cell is sampled at its top left, and at scale 1 the result is written back to that
            // one byte. So (8, 0) takes the 1 from (0, 0), while (9, 0) keeps its 10.
            const bool sample = x % 2 == 0 && y % 3 == 0;
            std::uint8_t expected = before[x * 192 + y];
            if (sample)
                expected = x >= 8 ? before[(x - 8) * 192 + y] : 0;
            ASSERT_EQ(displayByte(machine, x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(machine.scaleX, 1);
    EXPECT_EQ(machine.extendedMode, 0);
    expectImageMatchesDisplay();
}

} // namespace
} // namespace tinkerloom::test
