// XO-CHIP under its rule set: the long index load and the skips that step over it, register
// ranges, the two planes and their four colours, clears and scrolls on the selected planes,
// and the audio state that is kept but never heard.
#include "core/rule_set.hpp"
#include "display/plane_colours.hpp"
#include "tests/support/machine_fixture.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::test {
namespace {

struct XoMachine : MachineOnRecorder {
    XoMachine() {
        applyRuleSet(*machine, defaultRuleSet(Platform::xoChip));
        reset(*machine);
    }
    Machine& m() { return *machine; }
    // Display byte of logical pixel (x, y) of the mode in force.
    std::uint8_t pixel(unsigned x, unsigned y) const {
        return machine->display[x * machine->scaleX * displayHeight + y * machine->scaleY];
    }
};

TEST(XoChip, SkipsStepOverTheWholeLongLoad) {
    struct Case {
        const char* name;
        std::uint16_t skip;
    };
    for (const Case& c : {Case{"3XNN", 0x3000}, Case{"4XNN", 0x4001}, Case{"5XY0", 0x5010},
                          Case{"9XY0", 0x9020}, Case{"EXA1", 0xE0A1}}) {
        XoMachine x;
        x.m().V[2] = 1;
        x.placeWords(0x200, {c.skip, 0xF000, 0x1234, 0x6105});
        x.run(2);
        EXPECT_EQ(x.m().V[1], 5) << c.name;
        EXPECT_EQ(x.m().I, 0x200u) << c.name << ": the long load was skipped";
    }
    XoMachine notTaken;
    notTaken.placeWords(0x200, {0x3001, 0xF000, 0xFEDC});
    notTaken.run(2);
    EXPECT_EQ(notTaken.m().I, 0xFEDCu);
    EXPECT_EQ(notTaken.m().PC, 0x206);
}

TEST(XoChip, RegisterRangesGoInTheOrderNamedAndLeaveI) {
    XoMachine x;
    for (unsigned k = 0; k < 16; ++k) {
        x.m().V[k] = static_cast<std::uint8_t>(0x10 + k);
    }
    x.m().I = 0x400;
    x.placeWords(0x200, {0x5362, 0x5A72, 0x5013});
    x.run(3);
    EXPECT_EQ(x.m().memory[0x400], 0x1A) << "5A72 wrote VA first, at I";
    EXPECT_EQ(x.m().memory[0x403], 0x17);
    EXPECT_EQ(x.m().memory[0x404], 0x00) << "nothing past the range";
    EXPECT_EQ(x.m().I, 0x400u);
    EXPECT_EQ(x.m().V[0], 0x1A) << "5013 loaded V0 and V1 from I";
    EXPECT_EQ(x.m().V[1], 0x19);
    EXPECT_EQ(x.m().V[2], 0x12);
}

// Plane 3 draws the first plane from I and the second from I + N; each pixel's display byte
// is its palette index, and the palette shows the four plane colours.
TEST(XoChip, BothPlanesGiveFourColours) {
    XoMachine x;
    x.m().memory[0x300] = 0xC0; // plane 1: pixels 0 and 1
    x.m().memory[0x301] = 0xA0; // plane 2: pixels 0 and 2
    x.m().I = 0x300;
    x.placeWords(0x200, {0xF301, 0xD001});
    x.run(2);
    EXPECT_EQ(x.pixel(0, 0), 3);
    EXPECT_EQ(x.pixel(1, 0), 1);
    EXPECT_EQ(x.pixel(2, 0), 2);
    EXPECT_EQ(x.pixel(3, 0), 0);
    EXPECT_EQ(x.m().V[0xF], 0);
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_EQ(x.presenter->frame.palette[k], x.m().planeColours[k]) << k;
    }
    // Again on plane 2 only: pixel 0 and 2 lose plane 2, and VF reports it.
    x.m().I = 0x301;
    x.placeWords(0x204, {0xF201, 0xD001});
    x.run(2);
    EXPECT_EQ(x.pixel(0, 0), 1);
    EXPECT_EQ(x.pixel(2, 0), 0);
    EXPECT_EQ(x.m().V[0xF], 1);
}

TEST(XoChip, DxyZeroIsSixteenBySixteenInBothModes) {
    for (bool hires : {false, true}) {
        XoMachine x;
        for (int k = 0; k < 32; ++k) {
            x.m().memory[0x300 + k] = 0xFF;
        }
        x.m().I = 0x300;
        x.placeWords(0x200, {hires ? std::uint16_t{0x00FF} : std::uint16_t{0x0000}, 0xD000});
        x.run(2);
        EXPECT_EQ(x.pixel(15, 15), 1) << hires;
        EXPECT_EQ(x.pixel(16, 0), 0) << hires;
        EXPECT_EQ(x.pixel(0, 16), 0) << hires;
    }
}

TEST(XoChip, ClearsAndScrollsTouchOnlyTheSelectedPlanes) {
    XoMachine x;
    x.m().memory[0x300] = 0x80;
    x.m().memory[0x301] = 0x80;
    x.m().I = 0x300;
    // Pixel (0, 1) on both planes; scroll plane 2 up by one, then clear plane 1.
    x.m().V[1] = 1;
    x.placeWords(0x200, {0xF301, 0xD011, 0xF201, 0x00D1, 0xF101, 0x00E0});
    x.run(4);
    EXPECT_EQ(x.pixel(0, 0), 2);
    EXPECT_EQ(x.pixel(0, 1), 1);
    x.run(2);
    EXPECT_EQ(x.pixel(0, 0), 2);
    EXPECT_EQ(x.pixel(0, 1), 0);
}

TEST(XoChip, ScrollsMoveWholePixelsOfTheModeInForce) {
    struct Case {
        std::uint16_t scroll;
        unsigned x, y; // where pixel (8, 8) goes
    };
    for (const Case& c :
         {Case{0x00C2, 8, 10}, Case{0x00D3, 8, 5}, Case{0x00FB, 12, 8}, Case{0x00FC, 4, 8}}) {
        for (bool hires : {false, true}) {
            XoMachine x;
            x.m().memory[0x300] = 0x80;
            x.m().I = 0x300;
            x.m().V[1] = 8;
            x.placeWords(0x200,
                         {hires ? std::uint16_t{0x00FF} : std::uint16_t{0x0000}, 0xD111, c.scroll});
            x.run(3);
            EXPECT_EQ(x.pixel(c.x, c.y), 1) << std::hex << c.scroll << " hires " << hires;
            EXPECT_EQ(x.pixel(8, 8), 0) << std::hex << c.scroll << " hires " << hires;
        }
    }
}

TEST(XoChip, KeepsTheAudioPatternPitchAndSixteenFlags) {
    XoMachine x;
    for (int k = 0; k < 16; ++k) {
        x.m().memory[0x300 + k] = static_cast<std::uint8_t>(0xA0 + k);
        x.m().V[k] = static_cast<std::uint8_t>(k * 3);
    }
    x.m().I = 0x300;
    x.placeWords(0x200, {0xF002, 0xF53A, 0xFF75, 0x6F00, 0xFF85});
    x.run(5);
    EXPECT_EQ(x.m().audioPattern[15], 0xAF);
    EXPECT_EQ(x.m().pitch, 15);
    EXPECT_EQ(x.m().V[0xF], 45) << "restored from the sixteenth flag";
}

TEST(XoChip, PlaneColoursCanBeChosenAndLeaveWithTheRules) {
    XoMachine x;
    const PlaneColours colours{0xFF000000u, 0xFF111111u, 0xFF222222u, 0xFF333333u};
    setPlaneColours(x.m(), colours);
    EXPECT_EQ(x.presenter->frame.palette[2], 0xFF222222u);
    reset(x.m());
    EXPECT_EQ(x.presenter->frame.palette[3], 0xFF333333u) << "reset keeps them";
    applyRuleSet(x.m(), defaultRuleSet(Platform::chip8));
    EXPECT_EQ(x.presenter->frame.palette[2], 0xFF020202u) << "the default palette again";
}

} // namespace
} // namespace tinkerloom::test
