// The stepping commands on small programs: what each runs, where it leaves PC and the return
// stack, and which stop it answers with, under the rule sets where that differs.
#include "core/rule_set.hpp"
#include "debugger/stepping.hpp"
#include "tests/support/machine_fixture.hpp"

#include <gtest/gtest.h>
#include <string>
#include <variant>

namespace tinkerloom::test {
namespace {

Condition parsed(std::string_view text) {
    auto result = parseCondition(text);
    EXPECT_TRUE(std::holds_alternative<Condition>(result)) << text;
    return std::get<Condition>(std::move(result));
}

struct Stepping : ::testing::Test {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    StopSettings stops;

    // 0x200 calls 0x300, which counts V0 up to 3 by calling itself, then returns; 0x204 loops.
    void placeNestedCalls() {
        rig.placeWords(0x200, {0x2300, 0x6101, 0x1204});
        rig.placeWords(0x300, {0x7001, 0x3003, 0x2300, 0x00EE});
    }
};

TEST_F(Stepping, StepInstructionRunsExactlyOneEvenOnABreakpointOrAFault) {
    rig.placeWords(0x200, {0x00EE, 0x6105});
    stops.breakpoints.push_back({0x200, std::nullopt});
    stops.faults = FaultSet::all();
    const StopReason reason = stepInstruction(machine, stops);
    EXPECT_EQ(reason.kind, StopKind::reached);
    EXPECT_EQ(reason.executed, 1u);
    EXPECT_EQ(machine.SP, 0xFF) << "the return with none open ran, as the core runs it";
}

TEST_F(Stepping, StepOverRunsARecursiveCallToItsReturn) {
    placeNestedCalls();
    const StopReason reason = stepOver(machine, stops, 1000);
    EXPECT_EQ(reason.kind, StopKind::reached) << describeStop(reason, stops);
    EXPECT_EQ(machine.PC, 0x202);
    EXPECT_EQ(machine.SP, 0);
    EXPECT_EQ(machine.V[0], 3);
    // The call, three rounds of add and skip, two inner calls, three returns.
    EXPECT_EQ(reason.executed, 1u + 3 * 2 + 2 + 3);
}

TEST_F(Stepping, StepOverAnythingButACallIsOneStep) {
    placeNestedCalls();
    machine.PC = 0x300;
    const StopReason reason = stepOver(machine, stops, 1000);
    EXPECT_EQ(reason.kind, StopKind::reached);
    EXPECT_EQ(reason.executed, 1u);
    EXPECT_EQ(machine.PC, 0x302);
}

TEST_F(Stepping, StepOverStopsAtABreakpointInsideTheCall) {
    placeNestedCalls();
    stops.breakpoints.push_back({0x306, std::nullopt});
    const StopReason reason = stepOver(machine, stops, 1000);
    EXPECT_EQ(reason.kind, StopKind::breakpoint);
    EXPECT_EQ(machine.PC, 0x306);
    EXPECT_EQ(describeStop(reason, stops), "breakpoint at 0x306");
}

TEST_F(Stepping, StepOutReturnsFromTheCurrentCallOnly) {
    placeNestedCalls();
    ASSERT_EQ(runTo(machine, 0x306, stops, 1000).kind, StopKind::reached); // innermost, V0 3
    ASSERT_EQ(machine.SP, 3);
    const StopReason reason = stepOut(machine, stops, 1000);
    EXPECT_EQ(reason.kind, StopKind::reached);
    EXPECT_EQ(reason.executed, 1u);
    EXPECT_EQ(machine.SP, 2);
    EXPECT_EQ(machine.PC, 0x306);
    EXPECT_EQ(describeStop(reason, stops), "reached 0x306");
}

TEST_F(Stepping, StepOutWithNoCallOpenRunsNothing) {
    placeNestedCalls();
    const StopReason reason = stepOut(machine, stops, 1000);
    EXPECT_EQ(reason.kind, StopKind::noCallOpen);
    EXPECT_EQ(reason.executed, 0u);
    EXPECT_EQ(machine.PC, 0x200);
    EXPECT_EQ(describeStop(reason, stops), "no call to step out of at 0x200");
}

TEST_F(Stepping, ContinuingFromABreakpointPassesItAndMeetsItAgain) {
    rig.placeWords(0x200, {0x7001, 0x1200}); // V0 counts up forever
    stops.breakpoints.push_back({0x200, std::nullopt});
    const StopReason reason = continueRunning(machine, stops, 1000);
    EXPECT_EQ(reason.kind, StopKind::breakpoint);
    EXPECT_EQ(reason.executed, 2u);
    EXPECT_EQ(machine.V[0], 1);
}

TEST_F(Stepping, AConditionalBreakpointStopsOnlyWhereItsConditionHolds) {
    rig.placeWords(0x200, {0x7001, 0x1200});
    stops.breakpoints.push_back({0x200, parsed("V0 == 5")});
    stops.breakpoints.push_back({0x202, parsed("V0 == 9")}); // the later hit is never reached
    const StopReason reason = continueRunning(machine, stops, 1000);
    EXPECT_EQ(reason.kind, StopKind::condition);
    EXPECT_EQ(reason.index, 0u);
    EXPECT_EQ(machine.V[0], 5);
    EXPECT_EQ(machine.PC, 0x200);
    EXPECT_EQ(describeStop(reason, stops), "condition V0 == 5 at 0x200");
}

TEST_F(Stepping, TheLimitEndsARunThatMeetsNothing) {
    rig.placeWords(0x200, {0x7001, 0x1200});
    for (const std::uint64_t limit : {0ull, 1ull, 7ull}) {
        machine.PC = 0x200;
        const StopReason reason = runTo(machine, 0x400, stops, limit);
        EXPECT_EQ(reason.kind, StopKind::instructionLimit) << limit;
        EXPECT_EQ(reason.executed, std::max<std::uint64_t>(limit, 1)) << limit;
    }
    machine.PC = 0x200;
    const StopReason reason = continueRunning(machine, stops, 7); // nothing set: the plain batch
    EXPECT_EQ(reason.executed, 7u);
    EXPECT_EQ(describeStop(reason, stops), "instruction limit after 7 instructions at 0x202");
}

TEST_F(Stepping, RunToStopsBeforeTheAddressAfterLeavingIt) {
    rig.placeWords(0x200, {0x7001, 0x3004, 0x1200, 0x6F01});
    const StopReason there = runTo(machine, 0x206, stops, 1000);
    EXPECT_EQ(there.kind, StopKind::reached);
    EXPECT_EQ(machine.V[0], 4);
    EXPECT_EQ(machine.V[0xF], 0) << "the instruction at the address has not run";
    machine.PC = 0x200;
    machine.V[0] = 0;
    const StopReason again = runTo(machine, 0x200, stops, 1000); // where it starts: one round
    EXPECT_EQ(again.kind, StopKind::reached);
    EXPECT_EQ(again.executed, 3u);
}

// A fault stop leaves PC at the instruction that would meet it, which has not run; whether a
// word is a fault follows the rule set.
TEST(SteppingFaults, StopBeforeTheFaultOfTheRuleSetInForce) {
    struct Case {
        Platform platform;
        std::uint16_t word;
        std::optional<std::string> stop; // describeStop's text, or running on
    };
    const std::vector<Case> cases = {
        {Platform::chip8, 0x5122, "fault unknown-instruction at 0x202: 0x5122"},
        {Platform::xoChip, 0x5122, std::nullopt}, // save v1, v2
        {Platform::chip8, 0x00FF, "fault unknown-instruction at 0x202: 0x00FF"},
        {Platform::superChip11, 0x00FD, "fault end at 0x202: 0x00FD"},
        {Platform::megaChip, 0x00FD, "fault unknown-instruction at 0x202: 0x00FD"},
        {Platform::xoChip, 0x1202, "fault end at 0x202: 0x1202"},
        {Platform::chip8, 0x00EE, "fault stack-underflow at 0x202: 0x00EE"},
        {Platform::chip8, 0x0123, "fault unknown-instruction at 0x202: 0x0123"},
        {Platform::megaChip, 0x0123, std::nullopt}, // ld i, long
    };
    for (const Case& test : cases) {
        MachineOnRecorder rig;
        Machine& machine = *rig.machine;
        applyRuleSet(machine, defaultRuleSet(test.platform));
        // 0x204 is a plain instruction, and the second word of a long index load.
        rig.placeWords(0x200, {0x6001, test.word, 0x6F01, 0x6F01, 0x1208});
        StopSettings stops;
        stops.faults = FaultSet::all();
        const StopReason reason = runTo(machine, 0x208, stops, 100);
        const std::string label = std::string(shortName(test.platform)) + " " +
                                  std::to_string(test.word) + ": " + describeStop(reason, stops);
        if (test.stop) {
            EXPECT_EQ(reason.kind, StopKind::fault) << label;
            EXPECT_EQ(describeStop(reason, stops), *test.stop) << label;
            EXPECT_EQ(machine.PC, 0x202) << label;
            EXPECT_EQ(reason.executed, 1u) << label;
        } else {
            EXPECT_EQ(reason.kind, StopKind::reached) << label;
        }
    }
}

TEST(SteppingFaults, ACallWithTheStackFullStopsOnlyWhenAskedFor) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    rig.placeWords(0x200, {0x2200}); // calls itself without end
    StopSettings stops;
    stops.faults.add(Fault::stackOverflow);
    const StopReason reason = continueRunning(machine, stops, 100);
    EXPECT_EQ(reason.kind, StopKind::fault);
    EXPECT_EQ(machine.SP, 15);
    EXPECT_EQ(reason.executed, 15u);
    machine.SP = 0;
    stops.faults = FaultSet{};
    stops.faults.add(Fault::stackUnderflow);
    EXPECT_EQ(continueRunning(machine, stops, 100).kind, StopKind::instructionLimit);
}

// Watchpoints stop after the instruction that wrote into the range; reads, and writes beside
// it, run on. XO-CHIP's 5XY2 writes; under CHIP-8 it is unknown and does nothing.
TEST(SteppingWatchpoints, StopAfterAWriteIntoTheRange) {
    struct Case {
        Platform platform;
        std::uint16_t word;  // with I 0x300, V0 to VF all 7
        std::uint32_t first; // of the watched range
        std::uint32_t last;
        std::optional<std::uint32_t> written; // the first byte written inside, or no stop
    };
    const std::vector<Case> cases = {
        {Platform::chip8, 0xF355, 0x303, 0x310, 0x303}, // V0 to V3 at 0x300 to 0x303
        {Platform::chip8, 0xF255, 0x303, 0x310, std::nullopt},
        {Platform::chip8, 0xF033, 0x2F0, 0x300, 0x300}, // 3 bytes at 0x300
        {Platform::chip8, 0xF033, 0x2F0, 0x2FF, std::nullopt},
        {Platform::chip8, 0xFF65, 0x300, 0x310, std::nullopt},  // reads
        {Platform::chip48, 0xD015, 0x300, 0x310, std::nullopt}, // draws, reading the sprite
        {Platform::xoChip, 0x5392, 0x305, 0x305, 0x305},        // V3 to V9: 7 bytes
        {Platform::xoChip, 0x5932, 0x306, 0x306, 0x306},        // V9 down to V3: 7 bytes too
        {Platform::xoChip, 0x5932, 0x307, 0x310, std::nullopt}, //   and not one more
        {Platform::chip8, 0x5392, 0x300, 0x310, std::nullopt},  // unknown here
        {Platform::chip8, 0xF355, 0x310, 0x300, std::nullopt},  // last before first: nothing
        {Platform::xoChip, 0x5393, 0x300, 0x310, std::nullopt}, // loads
    };
    for (const Case& test : cases) {
        MachineOnRecorder rig;
        Machine& machine = *rig.machine;
        applyRuleSet(machine, defaultRuleSet(test.platform));
        machine.V.fill(7);
        rig.placeWords(0x200, {0xA300, test.word, 0x6F01, 0x1206});
        StopSettings stops;
        stops.watchpoints.push_back({0x100, 0x110}); // never written
        stops.watchpoints.push_back({test.first, test.last});
        const StopReason reason = runTo(machine, 0x206, stops, 100);
        const std::string label = std::string(shortName(test.platform)) + " " +
                                  std::to_string(test.word) + ": " + describeStop(reason, stops);
        if (!test.written) {
            EXPECT_EQ(reason.kind, StopKind::reached) << label;
            continue;
        }
        EXPECT_EQ(reason.kind, StopKind::watchpoint) << label;
        EXPECT_EQ(reason.index, 1u) << label;
        EXPECT_EQ(reason.written, *test.written) << label;
        EXPECT_EQ(reason.address, 0x202) << label;
        EXPECT_EQ(machine.PC, 0x204) << label << ": stopped after the write";
    }
}

TEST(SteppingWatchpoints, DescribeNamesTheRangeTheByteAndTheWriter) {
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    rig.placeWords(0x200, {0xA302, 0xF055});
    StopSettings stops;
    stops.watchpoints.push_back({0x300, 0x30F});
    EXPECT_EQ(describeStop(continueRunning(machine, stops, 10), stops),
              "watchpoint 0x300 to 0x30F: 0x302 written at 0x202");
}

} // namespace
} // namespace tinkerloom::test
