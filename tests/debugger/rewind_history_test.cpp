// The rewind history on its own: stepping back K instructions and forward K again gives the
// machine byte for byte as it was, and stepping back gives the state of a machine that ran K
// fewer, through timer passes, key changes, CXNN, memory writes and rule changes; the budget
// holds, a recorded future goes when the run goes on live, and the writes it undoes are found.
#include "core/machine.hpp"
#include "core/machine_fields.hpp"
#include "core/pacing.hpp"
#include "core/platforms.hpp"
#include "core/rule_set.hpp"
#include "debugger/rewind_history.hpp"
#include "display/image_upkeep.hpp"
#include "runner/simulated_run.hpp"
#include "tests/support/machine_state.hpp"
#include "tests/support/roms.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tinkerloom::debugger {
namespace {

using support::captureMachineState;
using support::MachineState;
using support::stateDifferences;

// Every byte of memory, not only the first 64 KiB. The frame image belongs to the host, which
// draws it again whole after stepping back: so it is drawn here too.
MachineState wholeState(Machine& machine) {
    markWholeImageStale(machine);
    return captureMachineState(machine, {{0, memorySize}});
}

runner::HeadlessMachine loadedMachine(const std::filesystem::path& rom, Platform platform) {
    runner::HeadlessMachine headless = runner::makeHeadlessMachine(ImageKeeping::none);
    runner::RunnerOptions options;
    options.romPath = rom.string();
    options.rulesByProgram = false;
    options.rules = defaultRuleSet(platform);
    EXPECT_TRUE(runner::loadForRun(headless, options)) << rom;
    return headless;
}

// A host that drives the machine as the desktop program does, with everything from outside
// applied between instructions and recorded: a timer pass every 10 instructions and a frame
// clock step 5 after each, key 5 down
// from 300 to 900, key A from 1200, and the rules of `otherRules` from instruction 2000 on.
// Driving a second machine the same way gives the same run.
struct DrivenRun {
    RewindHistory& history;
    Machine& machine;
    RuleSet otherRules;

    void applyEventsAt(std::uint64_t count) {
        if (count % 10 == 0) {
            countTimersDown(machine);
            recordTimerPass(history);
        }
        if (count % 10 == 5) {
            runFrameClock(machine, machine.lastFrameTick + machine.framePeriod + 1,
                          isSmoothStep(machine));
            recordFrameStep(history, machine);
        }
        if (count == 300 || count == 900 || count == 1200) {
            machine.keys[count == 1200 ? 0xA : 5] = count == 900 ? 0 : 1;
            recordEvent(history, machine);
        }
        if (count == 2000) {
            applyRuleSet(machine, otherRules);
            recordEvent(history, machine);
        }
    }

    // Runs on to `target`, one instruction at a time, applying the events at each count before
    // the next instruction, but not those at `target` itself.
    void runTo(std::uint64_t target) {
        while (history.position < target) {
            applyEventsAt(history.position);
            runRecorded(history, machine, 1, false);
        }
    }
};

struct ProgramCase {
    const char* rom;
    Platform platform;
    Platform otherPlatform; // the rules changed to at instruction 2000
};

// Programs that draw, call, store registers and BCD digits and draw random numbers, under
// rules of every kind, each changing to another on the way.
const ProgramCase programCases[] = {
    {"corax89/test_opcode.ch8", Platform::tinkerloom, Platform::chip8},
    {"chip8-test-suite/bin/5-quirks.ch8", Platform::chip8, Platform::superChip11},
    {"chip8-test-suite/bin/4-flags.ch8", Platform::modernChip8, Platform::chip48},
    {"schip-programs/roms/sweetcopter.ch8", Platform::superChip11, Platform::superChipLegacy},
    {"schip-programs/roms/octogon.ch8", Platform::superChip10, Platform::xoChip},
    {"xo-chip/t8nks.ch8", Platform::xoChip, Platform::xoChip},
    {"xo-chip/civiliz8n.ch8", Platform::xoChip, Platform::tinkerloom},
    {"megachip/roms/MegaChip Font & Wrapping Test(oxiti8)(2022).ch8", Platform::megaChip,
     Platform::megaChip},
    {"sctest/SCTEST.CH8", Platform::chip48, Platform::superChip10},
};

class RewindThroughPrograms : public testing::TestWithParam<ProgramCase> {};

// Keyframes every 256 instructions, so that the steps cross several of them.
constexpr std::uint64_t smallKeyframes = 256;

TEST_P(RewindThroughPrograms, BackAndForwardAgainGiveTheSameBytes) {
    SKIP_WITHOUT_ROMS();
    const ProgramCase& program = GetParam();
    runner::HeadlessMachine headless =
        loadedMachine(support::romsFolder / program.rom, program.platform);
    Machine& machine = *headless.machine;
    RewindHistory history = beginHistory(machine, defaultHistoryBudget, smallKeyframes);
    DrivenRun run{history, machine, defaultRuleSet(program.otherPlatform)};
    run.runTo(3000);
    const MachineState before = wholeState(machine);
    for (const std::uint64_t back : {1u, 9u, 10u, 11u, 255u, 256u, 700u, 1500u, 2999u, 3000u}) {
        SCOPED_TRACE("back " + std::to_string(back));
        ASSERT_EQ(stepBack(history, machine, back), back);
        ASSERT_EQ(stepForward(history, machine, back), back);
        ASSERT_EQ(stateDifferences(before, wholeState(machine)), "");
    }
}

TEST_P(RewindThroughPrograms, BackGivesTheStateOfTheShorterRun) {
    SKIP_WITHOUT_ROMS();
    const ProgramCase& program = GetParam();
    const std::filesystem::path rom = support::romsFolder / program.rom;
    runner::HeadlessMachine headless = loadedMachine(rom, program.platform);
    RewindHistory history = beginHistory(*headless.machine, defaultHistoryBudget, smallKeyframes);
    DrivenRun run{history, *headless.machine, defaultRuleSet(program.otherPlatform)};
    run.runTo(3000);
    // Each step back lands further back, from wherever the one before left the history.
    for (const std::uint64_t target : {2990u, 2001u, 2000u, 1999u, 1200u, 905u, 300u, 0u}) {
        SCOPED_TRACE("back to " + std::to_string(target));
        stepBack(history, *headless.machine, history.position - target);
        runner::HeadlessMachine shorter = loadedMachine(rom, program.platform);
        RewindHistory shorterHistory = beginHistory(*shorter.machine);
        DrivenRun{shorterHistory, *shorter.machine, run.otherRules}.runTo(target);
        // The colours last handed to the presenter are the host's, not the machine's: a MEGA-CHIP
        // palette stays as the later instructions loaded it until the host hands it over again.
        MachineState shorterState = wholeState(*shorter.machine);
        MachineState steppedState = wholeState(*headless.machine);
        shorterState.palette = steppedState.palette = {};
        ASSERT_EQ(stateDifferences(shorterState, steppedState), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, RewindThroughPrograms, testing::ValuesIn(programCases),
                         [](const testing::TestParamInfo<ProgramCase>& param) {
                             return "program" + std::to_string(param.index);
                         });

// A program that stores random numbers and their digits far above 64 KiB, at 0xA00000.
const std::vector<std::uint16_t> scatteringWrites = {
    0x0011, // 200: mega mode on
    0xC0FF, // 202: V0 = random
    0xC1FF, // 204: V1 = random
    0x01A0, // 206: I = long 0xA00000 (MEGA-CHIP's 01NN NNNN), with the word below
    0x0000, // 208
    0x7101, // 20A: V1 += 1
    0xF355, // 20C: store V0 to V3
    0xF033, // 20E: digits of V0
    0x1202, // 210: again
};

TEST(RewindMemory, WritesFarAboveTheProgramAreUndoneExactly) {
    runner::HeadlessMachine headless = runner::makeHeadlessMachine(ImageKeeping::none);
    Machine& machine = *headless.machine;
    applyRuleSet(machine, defaultRuleSet(Platform::megaChip));
    for (std::size_t k = 0; k < scatteringWrites.size(); ++k) {
        machine.memory[programStart + 2 * k] = static_cast<std::uint8_t>(scatteringWrites[k] >> 8);
        machine.memory[programStart + 2 * k + 1] = static_cast<std::uint8_t>(scatteringWrites[k]);
    }
    machine.PC = programStart;
    RewindHistory history = beginHistory(machine, defaultHistoryBudget, 100);
    runRecorded(history, machine, 4000, false);
    const MachineState end = wholeState(machine);
    stepBack(history, machine, 3999);
    const MachineState early = wholeState(machine);
    stepForward(history, machine, 3999);
    EXPECT_EQ(stateDifferences(end, wholeState(machine)), "");
    EXPECT_NE(early.memory, end.memory) << "the run wrote nothing that stepping back undid";
}

// Words that may write memory, and how many bytes from I on; those that only read it, or
// touch registers alone, write nothing.
TEST(RewindMemory, WritingInstructionsAreKnownByTheirWords) {
    const struct {
        std::uint16_t word;
        bool writes;
        unsigned length;
    } cases[] = {
        {0xF033, true, 3},  {0xFA33, true, 3},  {0xF055, true, 1},  {0xFF55, true, 16},
        {0x5362, true, 4},  {0x5632, true, 4},  {0x5002, true, 1},  {0x5F02, true, 16},
        {0xF065, false, 0}, {0x5363, false, 0}, {0x5360, false, 0}, {0xF075, false, 0},
        {0xF000, false, 0}, {0x6055, false, 0}, {0x0233, false, 0}, {0xF002, false, 0},
    };
    for (const auto& one : cases) {
        const MemoryWrite write = memoryWriteOf(one.word);
        EXPECT_EQ(write.writes, one.writes) << std::hex << one.word;
        EXPECT_EQ(write.length, one.length) << std::hex << one.word;
    }
}

// A program of one self-jump, with timer passes recorded after every instruction.
runner::HeadlessMachine selfJumpingMachine() {
    runner::HeadlessMachine headless = runner::makeHeadlessMachine(ImageKeeping::none);
    headless.machine->memory[programStart] = 0x12;
    headless.machine->memory[programStart + 1] = 0x00;
    headless.machine->PC = programStart;
    return headless;
}

TEST(RewindHistoryLimits, TheBudgetHoldsAndTheOldestPositionMovesOn) {
    runner::HeadlessMachine headless = selfJumpingMachine();
    Machine& machine = *headless.machine;
    constexpr std::size_t budget = std::size_t{1} << 20; // some twenty keyframes
    RewindHistory history = beginHistory(machine, budget, 1000);
    for (int k = 0; k < 100'000; ++k) {
        runRecorded(history, machine, 1, false);
        machine.delayTimer = static_cast<std::uint8_t>(k);
        recordEvent(history, machine);
        ASSERT_LE(history.bytesHeld, budget + 64 * 1024) << "after " << k;
    }
    EXPECT_GT(oldestPosition(history), 0u);
    const std::uint64_t reach = history.position - oldestPosition(history);
    // Asked for more, it goes back as far as it holds, and says how far.
    EXPECT_EQ(stepBack(history, machine, 100'000), reach);
    EXPECT_EQ(history.position, oldestPosition(history));
    EXPECT_EQ(stepForward(history, machine, 100'000), reach);
    EXPECT_EQ(machine.delayTimer, static_cast<std::uint8_t>(99'999));
}

TEST(RewindHistoryLimits, BackLandsBeforeTheEventsAtItsCountAndForwardMeetsThem) {
    runner::HeadlessMachine headless = selfJumpingMachine();
    Machine& machine = *headless.machine;
    RewindHistory history = beginHistory(machine);
    runRecorded(history, machine, 5, false);
    machine.soundTimer = 7;
    recordEvent(history, machine);
    runRecorded(history, machine, 5, false);
    stepBack(history, machine, 5);
    EXPECT_EQ(machine.soundTimer, 0) << "landed after the event at its count";
    EXPECT_EQ(stepForward(history, machine, 0), 0u);
    EXPECT_EQ(machine.soundTimer, 7) << "stepping forward did not meet the recorded event";
}

TEST(RewindHistoryLimits, GoingOnLiveAfterSteppingBackDropsTheRecordedFuture) {
    runner::HeadlessMachine headless = selfJumpingMachine();
    Machine& machine = *headless.machine;
    RewindHistory history = beginHistory(machine);
    runRecorded(history, machine, 20, false);
    machine.keys[3] = 1;
    recordEvent(history, machine);
    runRecorded(history, machine, 20, false);
    stepBack(history, machine, 30);
    EXPECT_EQ(newestPosition(history), 40u);
    runRecorded(history, machine, 15, false);
    EXPECT_EQ(newestPosition(history), 25u);
    EXPECT_EQ(stepForward(history, machine, 10), 0u) << "the old future is still there";
    EXPECT_EQ(machine.keys[3], 0) << "the key change of the old future came back";
}

} // namespace
} // namespace tinkerloom::debugger
