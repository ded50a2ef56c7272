// When a run stops, and how --key holds reach the keypad.
#include "core/machine.hpp"
#include "runner_test_support.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::runner::test {
namespace {

struct StopCase {
    const char* name;
    std::vector<std::uint16_t> program;
    bool idleStop;
    StopReason stop;
    std::uint64_t instructions;
};

// Names the case in a failure.
void PrintTo(const StopCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class StopConditions : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopConditions, EndTheRunAtTheFirstThatHolds) {
    RunnerOptions options = runOptions(600, 1000);
    options.idleStop = GetParam().idleStop;
    HeadlessMachine headless = machineWithProgram(GetParam().program, options);
    const RunResult run = runInMachineTime(*headless.machine, options);
    EXPECT_EQ(run.stop, GetParam().stop);
    EXPECT_EQ(run.instructions, GetParam().instructions);
}

INSTANTIATE_TEST_SUITE_P(
    Runner, StopConditions,
    ::testing::Values(
        StopCase{"JumpToItself", {0x1200}, true, StopReason::selfJump, 1},
        StopCase{"JumpToItselfLater", {0x6005, 0x7001, 0x1204}, true, StopReason::selfJump, 3},
        StopCase{"KeyWait", {0x6005, 0xF30A}, true, StopReason::keyWait, 2},
        // Only 1NNN and FX0A idle: a call or BNNN that lands on itself goes on.
        StopCase{"CallToItself", {0x2200}, true, StopReason::limit, 1000},
        StopCase{"OffsetJumpToItself", {0xB200}, true, StopReason::limit, 1000},
        // 1260 at 0x200 enters the 64 x 64 mode and continues at 0x2C0; it does not idle.
        StopCase{"HiresEntryIsNoSelfJump", {0x1260}, true, StopReason::limit, 1000},
        StopCase{"NoIdleStop", {0x1200}, false, StopReason::limit, 1000},
        StopCase{"NoIdleStopAtKeyWait", {0xF30A}, false, StopReason::limit, 1000}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

TEST(Runner, AZeroLimitRunsNothing) {
    HeadlessMachine headless = machineWithProgram({0x6005}, runOptions(600, 0));
    const RunResult run = runInMachineTime(*headless.machine, runOptions(600, 0));
    EXPECT_EQ(run.instructions, 0u);
    EXPECT_EQ(run.stop, StopReason::limit);
    EXPECT_EQ(headless.machine->V[0], 0);
    EXPECT_EQ(headless.machine->PC, 0x200);
}

struct HoldCase {
    const char* name;
    std::vector<KeyHold> holds;
    StopReason stop;
    std::uint64_t instructions;
};

// Names the case in a failure.
void PrintTo(const HoldCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class KeyHolds : public ::testing::TestWithParam<HoldCase> {};

// 0x200: skip if key 0 is down; jump back to 0x200; 0x204: jump to itself. EX9E runs at even
// instruction counts, the jump back at odd ones.
TEST_P(KeyHolds, AreSeenFromInstructionFromUntilJustBeforeTo) {
    RunnerOptions options = runOptions(600, 1000);
    options.keyHolds = GetParam().holds;
    HeadlessMachine headless = machineWithProgram({0xE09E, 0x1200, 0x1204}, options);
    const RunResult run = runInMachineTime(*headless.machine, options);
    EXPECT_EQ(run.stop, GetParam().stop);
    EXPECT_EQ(run.instructions, GetParam().instructions);
}

INSTANTIATE_TEST_SUITE_P(
    Runner, KeyHolds,
    ::testing::Values(
        HoldCase{"SeenByTheInstructionItStartsAt", {{0, 50, 60}}, StopReason::selfJump, 52},
        HoldCase{"SeenByTheNextTest", {{0, 51, 60}}, StopReason::selfJump, 54},
        HoldCase{"DownForOneInstruction", {{0, 10, 11}}, StopReason::selfJump, 12},
        HoldCase{"UpBeforeTheTest", {{0, 11, 12}}, StopReason::limit, 1000},
        HoldCase{"OtherKey", {{1, 0, 1000}}, StopReason::limit, 1000}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

struct ReleaseCase {
    const char* name;
    std::vector<KeyHold> holds;
    std::uint64_t instructions;
};

// Names the case in a failure.
void PrintTo(const ReleaseCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class KeyReleases : public ::testing::TestWithParam<ReleaseCase> {};

// 0x200: skip if key 0 is up; jump back; 0x204: jump to itself.
TEST_P(KeyReleases, ComeWhenTheLastOverlappingHoldEnds) {
    RunnerOptions options = runOptions(600, 1000);
    options.keyHolds = GetParam().holds;
    HeadlessMachine headless = machineWithProgram({0xE0A1, 0x1200, 0x1204}, options);
    const RunResult run = runInMachineTime(*headless.machine, options);
    EXPECT_EQ(run.stop, StopReason::selfJump);
    EXPECT_EQ(run.instructions, GetParam().instructions);
}

INSTANTIATE_TEST_SUITE_P(Runner, KeyReleases,
                         ::testing::Values(ReleaseCase{"OneHold", {{0, 0, 20}}, 22},
                                           ReleaseCase{
                                               "Overlapping", {{0, 0, 20}, {0, 10, 30}}, 32},
                                           ReleaseCase{"Adjoining", {{0, 0, 20}, {0, 20, 40}}, 42}),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

struct WaitCase {
    const char* name;
    std::vector<KeyHold> holds;
    StopReason stop;
    std::uint64_t instructions;
    std::uint8_t firstKey;
    std::uint8_t secondKey;
};

// Names the case in a failure.
void PrintTo(const WaitCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class KeyWaits : public ::testing::TestWithParam<WaitCase> {};

// 0x200: V3 = key; V4 = key; 0x204: jump to itself. FX0A takes a held key and marks it
// released, so one hold answers one wait; a wait stops the run only when no press is to come.
TEST_P(KeyWaits, TakeEachPressOnce) {
    RunnerOptions options = runOptions(600, 1000);
    options.keyHolds = GetParam().holds;
    HeadlessMachine headless = machineWithProgram({0xF30A, 0xF40A, 0x1204}, options);
    const RunResult run = runInMachineTime(*headless.machine, options);
    EXPECT_EQ(run.stop, GetParam().stop);
    EXPECT_EQ(run.instructions, GetParam().instructions);
    EXPECT_EQ(headless.machine->V[3], GetParam().firstKey);
    EXPECT_EQ(headless.machine->V[4], GetParam().secondKey);
}

INSTANTIATE_TEST_SUITE_P(
    Runner, KeyWaits,
    ::testing::Values(
        WaitCase{"NoKeys", {}, StopReason::keyWait, 1, 0, 0},
        WaitCase{"OneHoldAnswersOneWait", {{5, 0, 100}}, StopReason::keyWait, 2, 5, 0},
        WaitCase{"WaitsForALaterPress", {{5, 0, 100}, {6, 50, 60}}, StopReason::selfJump, 52, 5, 6},
        WaitCase{"FirstWaitOutlastsAPress",
                 {{7, 300, 301}, {8, 400, 401}},
                 StopReason::selfJump,
                 402,
                 7,
                 8}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

TEST(Runner, BenchEndsAfterItsWallClockTime) {
    RunnerOptions options = runOptions(1'000'000, 0);
    options.instructionLimit.reset();
    options.benchSeconds = 0.05;
    HeadlessMachine headless = machineWithProgram({0x7001, 0x1200}, options);
    const RunResult run = runInMachineTime(*headless.machine, options);
    EXPECT_EQ(run.stop, StopReason::benchTime);
    EXPECT_GE(run.wallSeconds, 0.05);
    EXPECT_GT(run.instructions, 0u);
}

TEST(Runner, BenchStillStopsAtAnIdleProgram) {
    RunnerOptions options = runOptions(1'000'000, 0);
    options.instructionLimit.reset();
    options.benchSeconds = 10;
    HeadlessMachine headless = machineWithProgram({0x7001, 0x1202}, options);
    const RunResult run = runInMachineTime(*headless.machine, options);
    EXPECT_EQ(run.stop, StopReason::selfJump);
    EXPECT_EQ(run.instructions, 2u);
}

} // namespace
} // namespace tinkerloom::runner::test
