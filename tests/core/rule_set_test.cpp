// The rule sets, each difference probed by a small program under every platform: what the
// program leaves behind names the platform's answer, and a table holds every answer.
#include "core/instructions.hpp"
#include "core/pacing.hpp"
#include "core/rule_set.hpp"
#include "tests/support/machine_fixture.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace tinkerloom::test {
namespace {

struct RuleMachine : MachineOnRecorder {
    explicit RuleMachine(Platform platform) {
        applyRuleSet(*machine, defaultRuleSet(platform));
        reset(*machine);
    }
    Machine& m() { return *machine; }
    // Runs the words placed at 0x200 one instruction at a time.
    void runProgram(std::initializer_list<std::uint16_t> words, int steps) {
        placeWords(0x200, words);
        run(steps);
    }
};

// Each probe runs under one platform and names what it saw.
using Probe = std::function<std::string(RuleMachine&)>;

const std::vector<std::pair<const char*, Probe>> probes = {
    {"shift", // 8126 with V1 = 0x81, V2 = 0x04: VX >> 1 = 0x40, VY >> 1 = 0x02
     [](RuleMachine& r) {
         r.m().V[1] = 0x81;
         r.m().V[2] = 0x04;
         r.runProgram({0x8126}, 1);
         return std::string(r.m().V[1] == 0x40 ? "VX" : r.m().V[1] == 0x02 ? "VY" : "?");
     }},
    {"load/store", // F255 at I = 0x300
     [](RuleMachine& r) {
         r.m().I = 0x300;
         r.runProgram({0xF255, 0xF265}, 1);
         const std::uint32_t moved = r.m().I - 0x300;
         return std::string(moved == 3 ? "X+1" : moved == 2 ? "X" : moved == 0 ? "kept" : "?");
     }},
    {"edges", // an 8-pixel row at column 60 of 64 x 32: its last four pixels wrap or go
     [](RuleMachine& r) {
         r.m().memory[0x300] = 0xFF;
         r.m().I = 0x300;
         r.m().V[1] = 60;
         r.runProgram({0xD121}, 1);
         if (r.m().PC == 0x200) { // waiting for the display: let it draw
             countTimersDown(r.m());
             r.run(1);
         }
         return std::string(r.m().display[0] == 1 ? "wrap" : "clip");
     }},
    {"jump", // B312 with V0 = 0x10, V3 = 0x20
     [](RuleMachine& r) {
         r.m().V[0] = 0x10;
         r.m().V[3] = 0x20;
         r.runProgram({0xB312}, 1);
         return std::string(r.m().PC == 0x322 ? "V0" : r.m().PC == 0x332 ? "VX" : "?");
     }},
    {"logic", // 8121 with VF = 5
     [](RuleMachine& r) {
         r.m().V[0xF] = 5;
         r.runProgram({0x8121}, 1);
         return std::string(r.m().V[0xF] == 0 ? "reset" : "kept");
     }},
    {"flag order", // 8F14 with VF = 1, V1 = 0xFF: the carry is 1, the sum's low byte 0
     [](RuleMachine& r) {
         r.m().V[0xF] = 1;
         r.m().V[1] = 0xFF;
         r.runProgram({0x8F14}, 1);
         return std::string(r.m().V[0xF] == 1 ? "flag" : "result");
     }},
    {"display wait", // a draw with no display interrupt since it began
     [](RuleMachine& r) {
         r.m().I = 0x300;
         r.runProgram({0xD011}, 3);
         return std::string(r.m().PC == 0x200 ? "waits" : "draws");
     }},
    {"glyph", // F129 with V1 = 0x1A: the glyph A (low nibble) or 0x1A * 5 (all 8 bits)
     [](RuleMachine& r) {
         r.m().V[1] = 0x1A;
         r.runProgram({0xF129}, 1);
         const std::uint32_t glyphA = standardFontAddress + 0xA * 5;
         return std::string(r.m().I == glyphA                           ? "nibble"
                            : r.m().I == standardFontAddress + 0x1A * 5 ? "byte"
                                                                        : "?");
     }},
    {"zero rows", // D000 with 16 lit rows at I and VF = 5: 16 rows drawn, or none and VF = 0
     [](RuleMachine& r) {
         std::fill_n(r.m().memory.begin() + 0x300, 32, 0xFF);
         r.m().I = 0x300;
         r.m().V[0xF] = 5;
         r.runProgram({0xD000}, 1);
         if (r.m().PC == 0x200) { // waiting for the display: let it draw
             countTimersDown(r.m());
             r.run(1);
         }
         const bool none = r.m().display[0] == 0 && r.m().V[0xF] == 0 && r.m().PC == 0x202;
         return std::string(none ? "none" : r.m().display[0] != 0 ? "16" : "?");
     }},
    {"instructions", // which of 00FF, 00FB, 0011 and F000 NNNN the platform knows
     [](RuleMachine& r) {
         std::string known;
         r.m().memory[0x300] = 0x80;
         r.m().I = 0x300;
         r.runProgram({0x00FF, 0xD011, 0x00FB}, 3);
         known += r.m().extendedMode ? "hires " : "";
         known += r.m().display[8 * displayHeight] != 0 ? "scroll " : "";
         r.m().PC = 0x220;
         r.placeWords(0x220, {0x0011, 0xF000, 0x1234});
         r.run(2);
         known += r.m().megaMode ? "mega " : "";
         known += r.m().I == 0x1234 ? "long" : "";
         return known;
     }},
};

struct Answers {
    Platform platform;
    std::array<const char*, 10> answers; // in the order of `probes`
};

const std::vector<Answers> expectedAnswers = {
    {Platform::tinkerloom,
     {"VX", "kept", "wrap", "V0", "kept", "result", "draws", "byte", "16", "hires scroll mega "}},
    {Platform::chip8, {"VY", "X+1", "clip", "V0", "reset", "flag", "waits", "nibble", "none", ""}},
    {Platform::modernChip8,
     {"VY", "X+1", "clip", "V0", "kept", "flag", "draws", "nibble", "16", ""}},
    {Platform::chip48, {"VX", "X", "clip", "VX", "kept", "flag", "draws", "nibble", "16", ""}},
    {Platform::superChip10,
     {"VX", "X", "clip", "VX", "kept", "flag", "draws", "nibble", "16", "hires "}},
    {Platform::superChip11,
     {"VX", "kept", "clip", "VX", "kept", "flag", "draws", "nibble", "16", "hires scroll "}},
    // Waits in lores only: the instructions probe draws in 128 x 64 and goes on to scroll.
    {Platform::superChipLegacy,
     {"VX", "kept", "clip", "VX", "kept", "flag", "waits", "nibble", "16", "hires scroll "}},
    {Platform::megaChip,
     {"VX", "kept", "clip", "VX", "kept", "flag", "draws", "nibble", "16", "hires scroll mega "}},
    {Platform::xoChip,
     {"VY", "X+1", "wrap", "V0", "kept", "flag", "draws", "nibble", "16", "hires scroll long"}},
};

TEST(RuleSets, EachPlatformAnswersEveryDifferenceItsOwnWay) {
    ASSERT_EQ(expectedAnswers.size(), platformTable.size());
    for (const Answers& expected : expectedAnswers) {
        RuleMachine r(expected.platform); // one per platform: a machine is slow to make
        for (std::size_t k = 0; k < probes.size(); ++k) {
            std::fill(r.m().memory.begin() + 0x200, r.m().memory.begin() + 0x400, 0);
            reset(r.m());
            EXPECT_EQ(probes[k].second(r), expected.answers[k])
                << probes[k].first << " under " << shortName(expected.platform) << "\n"
                << describeMachine(r.m());
        }
    }
}

TEST(RuleSets, TheDefaultRulesFillTheTablesExactlyAsConstructionDoes) {
    MachineOnRecorder plain;
    RuleMachine ruled(Platform::xoChip);
    applyRuleSet(ruled.m(), defaultRuleSet(Platform::tinkerloom));
    EXPECT_EQ(ruled.m().mainTable, plain.machine->mainTable);
    EXPECT_EQ(ruled.m().zeroGroupTable, plain.machine->zeroGroupTable);
    EXPECT_EQ(ruled.m().eightGroupTable, plain.machine->eightGroupTable);
    EXPECT_EQ(ruled.m().fGroupTable, plain.machine->fGroupTable);
    EXPECT_EQ(ruled.presenter->frame.palette, plain.presenter->frame.palette);
}

// With the flag written last, every 8XYN that sets a flag leaves the flag in VF when X = F;
// the operands are those before the instruction.
TEST(RuleSets, FlagWrittenLastLeavesTheFlagWhenXIsF) {
    struct Case {
        std::uint16_t word;
        std::uint8_t vf, v1;
        std::uint8_t flag;
    };
    const std::vector<Case> cases = {
        {0x8F14, 0x80, 0x80, 1}, {0x8F15, 0x05, 0x06, 0}, {0x8F15, 0x06, 0x06, 1},
        {0x8F17, 0x06, 0x05, 0}, {0x8F17, 0x05, 0x06, 1}, {0x8F16, 0x00, 0x03, 1},
        {0x8F1E, 0x00, 0x80, 1}, {0x8F1E, 0x00, 0x40, 0},
    };
    for (const Case& c : cases) {
        RuleMachine r(Platform::modernChip8); // shifts read VY: V1
        r.m().V[0xF] = c.vf;
        r.m().V[1] = c.v1;
        r.runProgram({c.word}, 1);
        EXPECT_EQ(r.m().V[0xF], c.flag) << std::hex << c.word;
    }
}

// 8XY6 and 8XYE under each pair of answers, with X or Y = F. The rule sets' shifts read their
// source once, before the first write, so with Y = F the flag written first is not what they
// shift; the default's (VX, flag first) reads VX again after writing the flag.
TEST(RuleSets, ShiftsUnderEachAnswerWriteVfAndVxInTheirOrder) {
    struct Case {
        bool readsVx, flagFirst;
        std::uint16_t word;
        std::uint8_t vf, v1; // before
        std::uint8_t afterVf, afterV1;
    };
    const std::vector<Case> cases = {
        // 8F16, VF = 0x03, V1 = 0x06: VF ends as the last write.
        {true, true, 0x8F16, 0x03, 0x06, 0x00, 0x06},
        {true, false, 0x8F16, 0x03, 0x06, 0x01, 0x06},
        {false, true, 0x8F16, 0x03, 0x06, 0x03, 0x06},
        {false, false, 0x8F16, 0x03, 0x06, 0x00, 0x06},
        // 81F6: the VY shifts shift VF's old value.
        {true, true, 0x81F6, 0x03, 0x06, 0x00, 0x03},
        {true, false, 0x81F6, 0x03, 0x06, 0x00, 0x03},
        {false, true, 0x81F6, 0x03, 0x06, 0x01, 0x01},
        {false, false, 0x81F6, 0x03, 0x06, 0x01, 0x01},
        // 8F1E, VF = 0x81, V1 = 0x40.
        {true, true, 0x8F1E, 0x81, 0x40, 0x02, 0x40},
        {true, false, 0x8F1E, 0x81, 0x40, 0x01, 0x40},
        {false, true, 0x8F1E, 0x81, 0x40, 0x80, 0x40},
        {false, false, 0x8F1E, 0x81, 0x40, 0x00, 0x40},
        // 81FE, VF = 0x81, V1 = 0x40.
        {true, true, 0x81FE, 0x81, 0x40, 0x00, 0x80},
        {true, false, 0x81FE, 0x81, 0x40, 0x00, 0x80},
        {false, true, 0x81FE, 0x81, 0x40, 0x01, 0x02},
        {false, false, 0x81FE, 0x81, 0x40, 0x01, 0x02},
    };
    RuleMachine r(Platform::tinkerloom);
    for (const Case& c : cases) {
        RuleSet rules = defaultRuleSet(Platform::tinkerloom);
        rules.quirks.shiftReadsVx = c.readsVx;
        rules.quirks.flagBeforeResult = c.flagFirst;
        applyRuleSet(r.m(), rules);
        reset(r.m());
        r.m().V[0xF] = c.vf;
        r.m().V[1] = c.v1;
        r.runProgram({c.word}, 1);
        EXPECT_EQ(r.m().V[0xF], c.afterVf) << std::hex << c.word << (c.readsVx ? " VX" : " VY")
                                           << (c.flagFirst ? " flag first" : " flag last");
        EXPECT_EQ(r.m().V[1], c.afterV1) << std::hex << c.word << (c.readsVx ? " VX" : " VY")
                                         << (c.flagFirst ? " flag first" : " flag last");
    }
}

TEST(RuleSets, LoadsAndStoresKeepIWithinSixteenBits) {
    RuleMachine r(Platform::chip8);
    r.m().I = 0xFFF8;
    r.runProgram({0xFF55}, 1);
    EXPECT_EQ(r.m().I, 0x0008u);
    EXPECT_EQ(r.m().memory[0x10007], 0) << "V15 is 0 and lands at I + 15";
}

TEST(RuleSets, AddToIndexLeavesVfOnThePlatforms) {
    for (Platform platform : {Platform::chip8, Platform::superChip11, Platform::xoChip}) {
        RuleMachine r(platform);
        r.m().I = 0xFFF;
        r.m().V[1] = 1;
        r.m().V[0xF] = 7;
        r.runProgram({0xF11E}, 1);
        EXPECT_EQ(r.m().I, 0x1000u) << shortName(platform);
        EXPECT_EQ(r.m().V[0xF], 7) << shortName(platform);
    }
}

// The draw waits for the interrupt that follows its first try, not for one before it.
TEST(RuleSets, ADrawWaitsForTheNextDisplayInterrupt) {
    RuleMachine r(Platform::chip8);
    r.m().memory[0x300] = 0x80;
    r.m().I = 0x300;
    countTimersDown(r.m()); // an interrupt before the draw does not count
    r.runProgram({0xD011, 0xD011}, 4);
    EXPECT_EQ(r.m().PC, 0x200);
    EXPECT_EQ(r.m().display[0], 0);
    countTimersDown(r.m());
    r.run(1);
    EXPECT_EQ(r.m().PC, 0x202);
    EXPECT_EQ(r.m().display[0], 1);
    r.run(1); // the second draw waits afresh
    EXPECT_EQ(r.m().PC, 0x202);
    countTimersDown(r.m());
    r.run(1);
    EXPECT_EQ(r.m().PC, 0x204);
    EXPECT_EQ(r.m().display[0], 0);
    EXPECT_EQ(r.m().V[0xF], 1);
}

// The COSMAC VIP's DXY0 draws no row: it still waits for the display as any draw does, then
// leaves a lit screen as it was and VF at 0, though a 16-row sprite would have collided.
TEST(RuleSets, ZeroRowDrawOfTheVipWaitsThenDrawsNothing) {
    RuleMachine r(Platform::chip8);
    std::fill_n(r.m().memory.begin() + 0x300, 32, 0xFF);
    r.m().I = 0x300;
    r.runProgram({0xD001, 0xD000}, 1);
    countTimersDown(r.m());
    r.run(1); // the one-row sprite: a lit row at the top left
    ASSERT_EQ(r.m().PC, 0x202);
    const std::string lit = displayAsText(r.m());
    r.m().V[0xF] = 1;
    r.run(2);
    EXPECT_EQ(r.m().PC, 0x202) << "D000 went on without waiting for the display";
    countTimersDown(r.m());
    r.run(1);
    EXPECT_EQ(r.m().PC, 0x204);
    EXPECT_EQ(r.m().V[0xF], 0);
    EXPECT_EQ(displayAsText(r.m()), lit);
}

// SUPER-CHIP's 16 x 16 sprite in 128 x 64 is clipped at the right and bottom edges, and its
// origin wraps first.
TEST(RuleSets, ClippedWideSpriteKeepsOnlyWhatIsOnScreen) {
    RuleMachine r(Platform::superChip11);
    for (int k = 0; k < 32; ++k) {
        r.m().memory[0x300 + k] = 0xFF;
    }
    r.m().I = 0x300;
    r.m().V[1] = 128 + 120; // column 120
    r.m().V[2] = 56;
    r.runProgram({0x00FF, 0xD120}, 2);
    const std::string text = displayAsText(r.m());
    int lit = 0;
    for (char c : text) {
        lit += c == '#' ? 1 : 0;
    }
    EXPECT_EQ(lit, 8 * 8) << text;
    EXPECT_EQ(text[56 * 129 + 120], '#');
    EXPECT_EQ(text[63 * 129 + 127], '#');
}

TEST(RuleSets, EndingTheProgramHoldsTheMachineOnTheInstruction) {
    RuleMachine r(Platform::superChip11);
    r.runProgram({0x00FD}, 3);
    EXPECT_EQ(r.m().PC, 0x200);
}

} // namespace
} // namespace tinkerloom::test
