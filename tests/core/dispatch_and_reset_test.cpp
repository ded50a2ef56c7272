// Unknown words, the clear by 0230, the random generator and the power-on state.
#include "core/fonts.hpp"
#include "core/instructions.hpp"
#include "display/frame_image.hpp"
#include "tests/support/machine_fixture.hpp"
#include "tests/support/machine_state.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace tinkerloom::test {
namespace {

// Checks the parts of the machine that do no arithmetic: words that match no instruction, the
// clear word 0230, the CXNN random numbers, and the state left by construction and by `reset`.
// Each test builds its own MachineOnRecorder, so nothing carries over. State that must change or
// survive is first filled with marked values, so that a value wrongly kept or wrongly cleared
// shows. Screen effects are read from the display array, the frame image and the presenter's
// record.
class UnknownWord : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(UnknownWord, ChangesNothingButPC) {
    for (std::uint8_t mega : {0, 1}) {
        MachineOnRecorder rig;
        Machine& machine = *rig.machine;
        machine.megaMode = mega;
        machine.scaleX = machine.scaleY = mega ? 1 : machine.scaleX;
        // A different nonzero value in each register, 1 in V0 up to 16 in VF, makes a stray load,
        // copy or clear show in the comparison.
        machine.V = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        machine.keys[4] = 1;
        rig.placeWords(0x300, {GetParam()});
        machine.PC = 0x300;
        const support::MachineState before = support::captureMachineState(machine);
        const auto presents = rig.presenter->presentCount;
        rig.run(1);
        EXPECT_EQ(machine.PC, 0x302) << std::hex << GetParam();
        // PC moves from 0x300 to 0x302 between the two captures, so it has its own check above and
        // must not count as a difference here.
        EXPECT_EQ(support::stateDifferences(before, support::captureMachineState(machine), false),
                  "")
            << std::hex << GetParam() << " mega=" << int(mega) << "\n"
            << describeMachine(machine);
        EXPECT_EQ(rig.presenter->presentCount, presents);
    }
}

// Several of these sit right beside a real instruction: 00EF beside 00EE, 8128 between 8XY7 and
// 8XYE, E19F beside EX9E, F164 beside FX65. A decoder that looks at too few digits would run the
// neighbour instead.
INSTANTIATE_TEST_SUITE_P(Dispatch, UnknownWord,
                         ::testing::Values(0x0000, 0x000F, 0x0012, 0x001F, 0x0020, 0x00AF, 0x00B0,
                                           0x00B3, 0x00BF, 0x00D5, 0x00E1, 0x00ED, 0x00EF, 0x00F0,
                                           0x00FA, 0x00FD, 0x0500, 0x0FFF, 0x8128, 0x812D, 0x812F,
                                           0xE000, 0xE19F, 0xF000, 0xF1FF, 0xF108, 0xF164),
                         [](const auto& paramInfo) {
                             char name[8];
                             std::snprintf(name, sizeof name, "W%04X", unsigned(paramInfo.param));
                             return std::string(name);
                         });

TEST(Dispatch, Word0230ClearsTheScreenInEveryModeAndLoadsNoColours) {
    for (std::uint8_t mega : {0, 1}) {
        MachineOnRecorder rig;
        Machine& machine = *rig.machine;
        machine.megaMode = mega;
        machine.megaSmooth = 0;
        machine.display.fill(7);
        machine.frame->image.fill(greyTexel(7));
        machine.I = 0x400;
        machine.memory.fill(0xEE);
        const auto paletteBefore = machine.machinePalette;
        rig.placeWords(0x300, {0x0230});
        machine.PC = 0x300;
        rig.run(1);
        EXPECT_EQ(std::count(machine.display.begin(), machine.display.end(), 0), displaySize);
        EXPECT_EQ(machine.frame->image[1000], greyTexel(0));
        EXPECT_EQ(machine.machinePalette, paletteBefore) << "mega=" << int(mega);
    }
}

TEST(RandomNumbers, StayBelow255AndRepeatAfterAResetInTheSameSecond) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    // C0FF puts a random byte in V0 and 1200 jumps back to it, so each run of two instructions is
    // one draw.
    rig.placeWords(0x200, {0xC0FF, 0x1200});
    std::vector<std::uint8_t> first;
    std::set<std::uint8_t> seen;
    for (int k = 0; k < 20000; ++k) {
        rig.run(2);
        first.push_back(machine.V[0]);
        seen.insert(machine.V[0]);
    }
    EXPECT_EQ(seen.count(0xFF), 0u);
    EXPECT_GT(seen.size(), 250u) << "CXFF should reach nearly every value below 255";

    // The loop is still in memory and PC returns to 0x200, so the draws start over and must match
    // those made since construction.
    reset(machine);
    for (std::size_t k = 0; k < 100; ++k) {
        rig.run(2);
        ASSERT_EQ(machine.V[0], first[k]) << k;
    }
}

TEST(Reset, GivesThePowerOnStateAndKeepsMemoryPaletteAndSpriteSize) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    machine.memory[0x300] = 0x5A;
    machine.machinePalette[3] = 0x11223344;
    machine.spriteWidth = 17;
    machine.spriteHeight = 9;
    machine.V.fill(3);
    machine.keys.fill(1);
    machine.stack.fill(0x333);
    machine.rplFlags.fill(4);
    machine.display.fill(1);
    machine.I = 0x123456;
    machine.PC = 0x666;
    machine.SP = 5;
    machine.delayTimer = 9;
    machine.soundTimer = 8;
    machine.hiresMode = machine.extendedMode = machine.megaMode = 1;
    machine.scaleX = machine.scaleY = 1;
    machine.frame->image.fill(greyTexel(9));
    // Unlike machinePalette, whose entry 3 has to survive, this palette must give way to the
    // default one, as the uploaded entries 1 and 200 show below.
    machine.frame->palette.fill(0x12345678);
    const auto presentsBefore = rig.presenter->presentCount;

    reset(machine);

    EXPECT_EQ(machine.PC, 0x200);
    EXPECT_EQ(machine.I, 0x200u);
    EXPECT_EQ(machine.SP, 0);
    // 64 cells of 4 across and 32 cells of 6 down fill the 256 x 192 picture.
    EXPECT_EQ(machine.scaleX, 4);
    EXPECT_EQ(machine.scaleY, 6);
    EXPECT_EQ(machine.hiresMode + machine.extendedMode + machine.megaMode, 0);
    EXPECT_EQ(machine.delayTimer.load() + machine.soundTimer.load(), 0);
    for (auto value : machine.V)
        EXPECT_EQ(value, 0);
    for (auto value : machine.keys)
        EXPECT_EQ(value, 0);
    for (auto value : machine.stack)
        EXPECT_EQ(value, 0);
    for (auto value : machine.rplFlags)
        EXPECT_EQ(value, 0);
    EXPECT_EQ(std::count(machine.display.begin(), machine.display.end(), 0), displaySize);
    EXPECT_EQ(machine.memory[0x300], 0x5A);
    EXPECT_EQ(machine.machinePalette[3], 0x11223344u);
    EXPECT_EQ(machine.spriteWidth, 17);
    EXPECT_EQ(machine.spriteHeight, 9);

    // The frame: filled, default palette in force and transferred, one frame presented.
    EXPECT_EQ(rig.presenter->presentCount, presentsBefore + 1);
    EXPECT_EQ(rig.presenter->lastSyncInterval, machine.vsync);
    for (int y = 0; y < 192; y += 37) {
        for (int x = 0; x < 256; x += 29) {
            EXPECT_EQ(rig.presenter->shownColour(x, y), pixelOffColour);
        }
    }
    EXPECT_EQ(rig.presenter->uploadedPalette[1], pixelOnColour);
    EXPECT_EQ(rig.presenter->uploadedPalette[200], greyTexel(200));
}

// The test above compares with whatever vsync holds; this one pins the value to 1.
TEST(Reset, PresentsWithTheVsyncSetting) {
    MachineOnRecorder rig;
    rig.machine->vsync = 1;
    reset(*rig.machine);
    EXPECT_EQ(rig.presenter->lastSyncInterval, 1);
}

TEST(Construction, PlacesBothFonts) {
    MachineOnRecorder rig;
    const Machine& machine = *rig.machine;
    EXPECT_TRUE(std::equal(standardFont.begin(), standardFont.end(), machine.memory.begin()));
    // The big font follows the small one, whose 16 glyphs of 5 bytes end at 80.
    EXPECT_TRUE(std::equal(bigFont.begin(), bigFont.end(), machine.memory.begin() + 80));
    // Comparing with bigFont proves only that the table was copied; literal bytes pin its contents
    // too. A big glyph takes 10 bytes, so the second starts at 90.
    const std::uint8_t bigZero[] = {0xF0, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xF0, 0x00};
    EXPECT_TRUE(std::equal(std::begin(bigZero), std::end(bigZero), machine.memory.begin() + 80));
    const std::uint8_t bigOneTop[] = {0x20, 0x20, 0x60};
    EXPECT_TRUE(
        std::equal(std::begin(bigOneTop), std::end(bigOneTop), machine.memory.begin() + 90));
}

} // namespace
} // namespace tinkerloom::test
