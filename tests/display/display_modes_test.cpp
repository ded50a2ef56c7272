// The four resolution modes, the block primitive and the clear-screen instructions.
#include "display/display_modes.hpp"
#include "display/frame_image.hpp"
#include "display/image_upkeep.hpp"
#include "tests/support/machine_fixture.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::test {
namespace {

// These tests drive a machine whose presenter records what it is given, either by running
// instruction words placed from 0x200 or by calling the drawing functions directly. They then
// compare the mode flags, the scale, the display bytes and the texels of the frame image. Display
// and image are separate stores: after putBlock, updateFrameImage has to run before the image is
// read.
struct ModeSequenceCase {
    const char* name;
    std::vector<std::uint16_t> words; // run from 0x200 in order
    // Texels covered by one pixel. On a picture of 256 x 192, 4 x 6 gives 64 x 32 pixels and 2 x 3
    // gives 128 x 64.
    int scaleX, scaleY;
    int hires, extended, mega;
};

// Mega wins over extended, and extended over hires. Leaving a mode clears only its own flag, so
// 00FE under mega keeps 1x1, and the later 0010 uncovers what is left.
const ModeSequenceCase modeSequences[] = {
    {"reset is lores", {}, 4, 6, 0, 0, 0},
    {"00FF extended", {0x00FF}, 2, 3, 0, 1, 0},
    {"00FF 00FE back to lores", {0x00FF, 0x00FE}, 4, 6, 0, 0, 0},
    {"1260 00FF 00FE back to hires", {0x1260}, 4, 3, 1, 0, 0},
    {"0011 mega", {0x0011}, 1, 1, 0, 0, 1},
    {"00FF 0011 00FE stays 1x1", {0x00FF, 0x0011, 0x00FE}, 1, 1, 0, 0, 1},
    {"00FF 0011 00FE 0010 gives lores", {0x00FF, 0x0011, 0x00FE, 0x0010}, 4, 6, 0, 0, 0},
    {"0011 00FF stays 1x1", {0x0011, 0x00FF}, 1, 1, 0, 1, 1},
    {"0011 00FF 0010 gives extended", {0x0011, 0x00FF, 0x0010}, 2, 3, 0, 1, 0},
    {"0010 from lores stays lores", {0x0010}, 4, 6, 0, 0, 0},
};

TEST(DisplayModes, FlagsChooseTheScaleByPriority) {
    for (const ModeSequenceCase& testCase : modeSequences) {
        MachineOnRecorder rig;
        std::uint32_t address = 0x200;
        for (std::uint16_t word : testCase.words) {
            rig.placeWords(address, {word});
            address += 2;
        }
        int steps = static_cast<int>(testCase.words.size());
        // The word 1260 at 0x200 goes on at 0x2C0, so the rest of the program is placed there. The
        // three steps are 1260, 00FF and 00FE.
        if (!testCase.words.empty() && testCase.words[0] == 0x1260) {
            rig.placeWords(0x2C0, {0x00FF, 0x00FE});
            steps = 3;
        }
        rig.run(steps);
        const Machine& machine = *rig.machine;
        EXPECT_EQ(machine.scaleX, testCase.scaleX) << testCase.name;
        EXPECT_EQ(machine.scaleY, testCase.scaleY) << testCase.name;
        EXPECT_EQ(machine.hiresMode, testCase.hires) << testCase.name;
        EXPECT_EQ(machine.extendedMode, testCase.extended) << testCase.name;
        EXPECT_EQ(machine.megaMode, testCase.mega) << testCase.name;
    }
}

TEST(DisplayModes, NoModeInstructionChangesTheDisplay) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    putBlock(machine, 4, 6, 1); // lores pixel (1, 1)
    updateFrameImage(machine);
    // These are copies, so the comparisons in the loop are against the contents before any mode
    // change.
    const auto display = machine.display;
    const auto image = machine.frame->image;
    rig.placeWords(0x200, {0x00FF, 0x0011, 0x00FE, 0x0010});
    // One instruction at a time, with the image updated after each, so a change made in a passing
    // mode is caught even if a later one undoes it.
    for (int step = 0; step < 4; ++step) {
        rig.run(1);
        updateFrameImage(machine);
        EXPECT_EQ(machine.display, display) << step;
        EXPECT_EQ(machine.frame->image, image) << step;
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(displayByte(machine, 4 + i, 6 + j), 1);
}

TEST(PutBlock, WritesAWholeBlockOutsideMegaModeAndOneTexelInIt) {
    struct BlockCase {
        // A 4 x 6 block fills 24 display bytes and 24 texels. In mega mode the display stays
        // untouched and one texel is written.
        std::uint8_t scaleX, scaleY, mega;
        int displayBytes, texels;
    } cases[] = {{4, 6, 0, 24, 24}, {4, 3, 0, 12, 12}, {2, 3, 0, 6, 6}, {1, 1, 1, 0, 1}};
    for (const BlockCase& testCase : cases) {
        MachineOnRecorder rig;
        Machine& machine = *rig.machine;
        machine.scaleX = testCase.scaleX;
        machine.scaleY = testCase.scaleY;
        machine.megaMode = testCase.mega;
        putBlock(machine, 8, 12, 7);
        updateFrameImage(machine);
        EXPECT_EQ(std::count(machine.display.begin(), machine.display.end(), 7),
                  testCase.displayBytes);
        EXPECT_EQ(
            std::count(machine.frame->image.begin(), machine.frame->image.end(), greyTexel(7)),
            testCase.texels);
        EXPECT_EQ(machine.frame->image[12 * 256 + 8], greyTexel(7));
        // The opposite corner of the block: for 4 x 6 this is 17 * 256 + 11 = 4363. At 1 x 1 it is
        // the same texel as above.
        EXPECT_EQ(machine.frame->image[(12 + testCase.scaleY - 1) * 256 + 8 + testCase.scaleX - 1],
                  greyTexel(7));
    }
}

TEST(ClearDisplay, ZeroesDisplayAndImageAndPresentsOnlyInSmoothMegaMode) {
    for (std::uint16_t word : {std::uint16_t{0x00E0}, std::uint16_t{0x0230}}) {
        for (std::uint8_t mega : {0, 1}) {
            MachineOnRecorder rig;
            Machine& machine = *rig.machine;
            machine.megaMode = mega;
            // The flag was set by hand, with no mode instruction to follow it up, so the scale has
            // to be chosen again here.
            selectScale(machine);
            machine.display.fill(3);
            machine.frame->image.fill(greyTexel(3));
            rig.placeWords(0x200, {word});
            const auto presents = rig.presenter->presentCount;
            rig.run(1);
            EXPECT_EQ(std::count(machine.display.begin(), machine.display.end(), 0), displaySize);
            // updateFrameImage is not called after the run, so running the instruction must itself
            // have cleared the image.
            EXPECT_EQ(
                std::count(machine.frame->image.begin(), machine.frame->image.end(), greyTexel(0)),
                imageTexelCount);
            // `mega` is 0 or 1 and so doubles as the number of extra presents expected.
            EXPECT_EQ(rig.presenter->presentCount, presents + mega) << std::hex << word;
            if (mega) {
                EXPECT_EQ(rig.presenter->lastSyncInterval, 2);
                // The presented picture still holds the old grey, which shows that presenting
                // comes before clearing.
                EXPECT_EQ(rig.presenter->presentedImage[0], greyTexel(3));
            }
        }
    }
}

} // namespace
} // namespace tinkerloom::test
