// The frame image, the palette and the two requests they make of the presenter.
#include "core/display_engine.hpp"
#include "display/frame_image.hpp"
#include "tests/support/machine_fixture.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tinkerloom::test {
namespace {

// Checks a colour's path from float channels or the machine's palette, through the frame's
// palette, to the copy held by the presenter. The image itself stores palette indices as grey
// texels, so changing a colour needs a palette transfer and no repainting. Tests that involve the
// presenter use a recorder, which keeps the last palette and image it was handed; counters are
// read before the call under test and compared as differences, so requests made during set-up do
// not matter.
TEST(PackColour, GivesEveryByteBackAndClampsOutOfRangeChannels) {
    for (int value = 0; value < 256; ++value) {
        const float channel = static_cast<float>(value) / 255.0f;
        EXPECT_EQ(packChannel(channel), value);
        EXPECT_EQ(packColour(channel, channel, channel, 1.0f),
                  greyTexel(static_cast<std::uint8_t>(value)));
        // The three colour bytes all equal the index, so 0x12 gives 0x121212; alpha is masked off
        // here because it is covered by the comparison with packColour.
        EXPECT_EQ(greyTexel(static_cast<std::uint8_t>(value)) & 0xFFFFFF, value * 0x010101u);
    }
    struct ChannelCase {
        float channel;
        int byte;
    } cases[] = {{1.5f, 255},
                 {1.0f, 255},
                 {-0.1f, 0},
                 {0.0f, 0},
                 {0.5f, 128},
                 {std::numeric_limits<float>::infinity(), 255},
                 {-std::numeric_limits<float>::infinity(), 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const ChannelCase& testCase : cases) {
        EXPECT_EQ(packChannel(testCase.channel), testCase.byte) << testCase.channel;
    }
    EXPECT_EQ(packColour(0.0f, 0.0f, 0.0f, 1.0f), 0xFF000000u);
    // Unlike channels show the byte order: alpha is the top byte and red the next one down.
    EXPECT_EQ(packColour(1.0f, 0.0f, 0.0f, 0.0f), 0x00FF0000u);
}

TEST(DefaultPalette, HasTheTwoScreenColoursAndAGreyRamp) {
    FrameImage frame;
    setDefaultPalette(frame);
    EXPECT_EQ(frame.palette[0], 0xFF6D8F78u);
    EXPECT_EQ(frame.palette[1], 0xFF2B446Du);
    for (int k = 2; k < 256; ++k) {
        EXPECT_EQ(frame.palette[k], greyTexel(static_cast<std::uint8_t>(k)));
    }
    fillImage(frame);
    // An empty image is index 0 as a grey texel, 0xFF000000, and not the colour in palette[0].
    EXPECT_EQ(std::count(frame.image.begin(), frame.image.end(), 0xFF000000u), imageTexelCount);
}

TEST(ApplyMachinePalette, CopiesAll256EntriesBitForBitAndTransfersThem) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    for (int k = 0; k < 256; ++k) {
        // The product wraps modulo 2^32 for large k, yet stays different for each k, so a swapped
        // or skipped entry would show.
        machine.machinePalette[k] = 0x01020304u * static_cast<std::uint32_t>(k);
    }
    machine.machinePalette[7] = 0x00000000; // alpha 0 stays 0
    const auto uploads = rig.presenter->paletteUploadCount;
    applyMachinePalette(machine);
    EXPECT_EQ(rig.presenter->paletteUploadCount, uploads + 1);
    EXPECT_EQ(rig.presenter->uploadedPalette, machine.machinePalette);
    EXPECT_EQ(rig.presenter->uploadedPalette[7], 0u);
}

TEST(ClearFrame, InMegaModeWithMegaSmoothPresentsTheDrawingBeforeFilling) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    machine.megaMode = 1;
    machine.megaSmooth = 1;
    machine.vsync = 1;
    machine.frame->palette[5] = 0xFFABCDEF;
    // Pixel (10, 20) is texel 20 * 256 + 10 = 5130, which must be index 5 in the presented copy
    // and index 0 in the live image afterwards.
    putImagePixel(*machine.frame, 10, 20, 5);
    const auto presents = rig.presenter->presentCount;
    const auto uploads = rig.presenter->paletteUploadCount;
    clearFrame(machine);
    EXPECT_EQ(rig.presenter->presentCount, presents + 1);
    EXPECT_EQ(rig.presenter->lastSyncInterval, 2) << "always 2, whatever vsync says";
    EXPECT_EQ(rig.presenter->presentedImage[20 * 256 + 10], greyTexel(5));
    EXPECT_EQ(machine.frame->image[20 * 256 + 10], greyTexel(0));
    EXPECT_EQ(rig.presenter->paletteUploadCount, uploads) << "the program's palette stays";
    EXPECT_EQ(machine.frame->palette[5], 0xFFABCDEFu);
}

TEST(ClearFrame, WithoutMegaSmoothOrOutsideMegaModePresentsNothing) {
    struct ModeCase {
        std::uint8_t mega, smooth;
        bool restoresPalette;
    } cases[] = {{1, 0, false}, {0, 1, true}, {0, 0, true}};
    for (const ModeCase& testCase : cases) {
        MachineOnRecorder rig;
        Machine& machine = *rig.machine;
        machine.megaMode = testCase.mega;
        machine.megaSmooth = testCase.smooth;
        // Written straight into the frame's palette without a transfer, so the recorder still
        // holds the earlier colours.
        machine.frame->palette[0] = 0xFF112233;
        const auto presents = rig.presenter->presentCount;
        clearFrame(machine);
        EXPECT_EQ(rig.presenter->presentCount, presents);
        EXPECT_EQ(machine.frame->palette[0] == pixelOffColour, testCase.restoresPalette);
        // Holds in all three cases: either the default palette is back in force, or the marker
        // colour was never transferred.
        EXPECT_EQ(rig.presenter->uploadedPalette[0] == pixelOffColour, true);
    }
}

TEST(ClearFrame, AFailedPaletteTransferKeepsTheOldColoursOnTheCard) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    machine.megaMode = 1;
    machine.machinePalette[0] = 0xFF0000FF;
    rig.presenter->uploadPaletteStatus = 0x887A0005;
    applyMachinePalette(machine);
    // The frame's palette takes the new colour even though the transfer fails, so from here it
    // differs from the presenter's copy.
    EXPECT_EQ(machine.frame->palette[0], 0xFF0000FFu);
    EXPECT_EQ(rig.presenter->uploadedPalette[0], pixelOffColour);
}

} // namespace
} // namespace tinkerloom::test
