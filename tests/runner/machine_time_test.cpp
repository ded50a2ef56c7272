// Machine time: where the timer passes and the frame clock fall between the instructions,
// what a frame shows, and how Mega Smooth takes over presentation.
#include "core/machine.hpp"
#include "display/image_upkeep.hpp"
#include "runner/instruction_clock.hpp"
#include "runner_test_support.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::runner::test {
namespace {

// The arithmetic at the edges of 64 bits: a run may last up to 2^32 seconds at any rate.
TEST(InstructionClock, StaysExactAtTheLongestRun) {
    constexpr std::uint64_t seconds = (1ULL << 32) - 1;
    const InstructionClock fastest{4294967295u};
    const std::int64_t end = static_cast<std::int64_t>(seconds) * machineTicksPerSecond;
    EXPECT_EQ(fastest.countBefore(end), seconds * 4294967295u);
    EXPECT_TRUE(fastest.runsAt(end));
    EXPECT_EQ(fastest.tickAfter(seconds * 4294967295u), end + 1);
    EXPECT_EQ(fastest.countBefore(end + 1), seconds * 4294967295u + 5); // 4.29 per tick

    const InstructionClock slowest{1};
    EXPECT_EQ(slowest.countBefore(0), 0u);
    EXPECT_EQ(slowest.countBefore(1), 1u); // instruction 0 runs at tick 0
    EXPECT_EQ(slowest.countBefore(machineTicksPerSecond), 1u);
    EXPECT_EQ(slowest.countBefore(machineTicksPerSecond + 1), 2u);
    EXPECT_EQ(slowest.tickAfter(1), machineTicksPerSecond + 1);
    EXPECT_FALSE(slowest.runsAt(machineTicksPerSecond - 1));
}

struct ScheduleCase {
    std::uint32_t rate;
    std::int64_t firstTick;
    std::int64_t step;
};

// Names the case in a failure.
void PrintTo(const ScheduleCase& testCase, std::ostream* os) {
    *os << testCase.rate << " Hz";
}

class TickScheduleSteps : public ::testing::TestWithParam<ScheduleCase> {};

// The schedule's additions give at every step what the clock's divisions give.
TEST_P(TickScheduleSteps, AgreeWithTheClock) {
    const ScheduleCase& c = GetParam();
    const InstructionClock clock{c.rate};
    TickSchedule schedule(clock, c.firstTick, c.step);
    for (int k = 0; k < 2000; ++k) {
        const std::int64_t tick = c.firstTick + k * c.step;
        ASSERT_EQ(schedule.tick, tick);
        ASSERT_EQ(schedule.countBefore(), clock.countBefore(tick)) << "step " << k;
        ASSERT_EQ(schedule.instructionRunsAt(), clock.runsAt(tick)) << "step " << k;
        schedule.advance();
    }
}

INSTANTIATE_TEST_SUITE_P(
    MachineTime, TickScheduleSteps,
    ::testing::Values(ScheduleCase{600, timerPassTicks, timerPassTicks},
                      ScheduleCase{600, 16'666'667, 16'666'667}, ScheduleCase{31, 0, 16'000'000},
                      ScheduleCase{1'000'000'000, 5, 5}, ScheduleCase{4294967295u, 7, 999'999'937},
                      ScheduleCase{7, 123'456'789'012, 1'000'000'001},
                      ScheduleCase{4294967295u, 4'000'000'000'000'000'000, 1'000'000}),
    [](const auto& paramInfo) { return "Case" + std::to_string(paramInfo.index); });

// 0x200: V0 = 255; DT = V0 (instruction 1); then a loop that never idles.
const std::vector<std::uint16_t> delayProgram = {0x60FF, 0xF015, 0x7101, 0x1204};

struct TimerCase {
    std::uint32_t rate;
    std::uint64_t instructions;
    int delayLeft;
};

// Names the case in a failure.
void PrintTo(const TimerCase& testCase, std::ostream* os) {
    *os << testCase.rate << " Hz, " << testCase.instructions << " instructions";
}

class TimerPasses : public ::testing::TestWithParam<TimerCase> {};

// Pass j falls at j * 16 ms and comes before an instruction due at the same moment; passes
// before instruction 1 find the timer still 0, and nothing happens after the last instruction.
TEST_P(TimerPasses, FallEvery16MillisecondsOfMachineTime) {
    const TimerCase& c = GetParam();
    HeadlessMachine headless = machineWithProgram(delayProgram, runOptions(c.rate, c.instructions));
    const RunResult run = runInMachineTime(*headless.machine, runOptions(c.rate, c.instructions));
    EXPECT_EQ(run.instructions, c.instructions);
    EXPECT_EQ(run.stop, StopReason::limit);
    EXPECT_EQ(headless.machine->delayTimer.load(), c.delayLeft);
}

INSTANTIATE_TEST_SUITE_P(
    MachineTime, TimerPasses,
    ::testing::Values(
        // 1000 Hz: a pass before instructions 16, 32, ...
        TimerCase{1000, 16, 255}, TimerCase{1000, 17, 254}, TimerCase{1000, 33, 253},
        // 600 Hz: passes before instructions 10, 20, 29, 39, 48 (9.6 apart, rounded up).
        TimerCase{600, 10, 255}, TimerCase{600, 11, 254}, TimerCase{600, 49, 250},
        // 31 Hz: two passes between most instructions; those before instruction 2 to 4 count.
        TimerCase{31, 5, 249},
        // 62 Hz: one pass per instruction, and two before instruction 124.
        TimerCase{62, 125, 131},
        // 1 GHz: the first pass after 16,000,000 instructions.
        TimerCase{1'000'000'000, 16'000'000, 255}, TimerCase{1'000'000'000, 16'000'001, 254}),
    [](const auto& paramInfo) {
        return "Rate" + std::to_string(paramInfo.param.rate) + "Run" +
               std::to_string(paramInfo.param.instructions);
    });

struct FrameCase {
    std::uint32_t rate;
    std::uint32_t fps;
    std::uint64_t instructions;
    std::uint64_t presentations; // the two blank frames of start-up and loading included
};

// Names the case in a failure.
void PrintTo(const FrameCase& testCase, std::ostream* os) {
    *os << testCase.rate << " Hz at " << testCase.fps << " frames a second";
}

class FrameClock : public ::testing::TestWithParam<FrameCase> {};

// The frame clock falls due at the first nanosecond after a whole period, and an instruction
// due at that very tick runs in the same step, before the frame.
TEST_P(FrameClock, PresentsWhenThePeriodHasPassed) {
    const FrameCase& c = GetParam();
    RunnerOptions options = runOptions(c.rate, c.instructions);
    options.fps = c.fps;
    HeadlessMachine headless = machineWithProgram({0x7001, 0x1200}, options);
    runInMachineTime(*headless.machine, options);
    EXPECT_EQ(headless.presenter->presentCount, c.presentations);
    EXPECT_EQ(headless.presenter->presentCountBySyncInterval[0], c.presentations);
}

INSTANTIATE_TEST_SUITE_P(
    MachineTime, FrameClock,
    ::testing::Values(
        // 600 Hz, 60 fps: period 16,666,666 ns, so frames fall just after instructions 10,
        // 20, ... (before instructions 11, 21, ...).
        FrameCase{600, 60, 11, 2}, FrameCase{600, 60, 12, 3}, FrameCase{600, 60, 1001, 101},
        FrameCase{600, 1, 601, 2}, FrameCase{600, 1, 602, 3},
        // 1000 Hz, 1000 fps: one frame before each instruction from the second on.
        FrameCase{1000, 1000, 10, 10},
        // 10 Hz, 60 fps: five frames before instruction 1, six before instruction 2.
        FrameCase{10, 60, 2, 7}, FrameCase{10, 60, 3, 13},
        // 1 GHz: instruction 16,666,667 runs in the step of the first frame, which is
        // presented only once a further instruction has run.
        FrameCase{1'000'000'000, 60, 16'666'668, 2}, FrameCase{1'000'000'000, 60, 16'666'669, 3}),
    [](const auto& paramInfo) {
        return "Rate" + std::to_string(paramInfo.param.rate) + "Fps" +
               std::to_string(paramInfo.param.fps) + "Run" +
               std::to_string(paramInfo.param.instructions);
    });

TEST(MachineTime, AFrameShowsTheImageAsItWasWhenTheClockFellDue) {
    // Twelve loads, a sprite drawn by instruction 12, then a loop.
    const std::vector<std::uint16_t> program = {0x6000, 0x6000, 0x6000, 0x6000, 0x6000,
                                                0x6000, 0x6000, 0x6000, 0x6000, 0x6000,
                                                0x6000, 0x6000, 0xD015, 0x7101, 0x121A};
    FrameImage blank;
    fillImage(blank);

    // The frame after instruction 10 comes before the drawing; the next, after instruction
    // 20, is not reached by a run of 21 instructions.
    HeadlessMachine before = machineWithProgram(program, runOptions(600, 21));
    runInMachineTime(*before.machine, runOptions(600, 21));
    EXPECT_EQ(before.presenter->presentCount, 3u);
    EXPECT_EQ(before.presenter->presentedImage, blank.image);
    updateFrameImage(*before.machine);
    EXPECT_NE(before.presenter->frame.image, blank.image);

    HeadlessMachine after = machineWithProgram(program, runOptions(600, 22));
    runInMachineTime(*after.machine, runOptions(600, 22));
    EXPECT_EQ(after.presenter->presentCount, 4u);
    EXPECT_EQ(after.presenter->presentedImage, after.presenter->frame.image);
}

struct SmoothCase {
    bool megaSmooth;
    std::uint64_t clockFrames; // presented by the frame clock, with sync interval 0
    std::uint64_t clearFrames; // presented by 00E0, with sync interval 2
};

// Names the case in a failure.
void PrintTo(const SmoothCase& testCase, std::ostream* os) {
    *os << (testCase.megaSmooth ? "Mega Smooth on" : "Mega Smooth off");
}

class MegaSmooth : public ::testing::TestWithParam<SmoothCase> {};

// 0x200: enter mega mode; then clear the screen over and over. 1001 instructions at 600 Hz
// run 500 clears and pass 99 frame-clock instants.
TEST_P(MegaSmooth, DecidesWhoPresentsInMegaMode) {
    RunnerOptions options = runOptions(600, 1001);
    options.megaSmooth = GetParam().megaSmooth;
    HeadlessMachine headless = machineWithProgram({0x0011, 0x00E0, 0x1202}, options);
    runInMachineTime(*headless.machine, options);
    const auto& bySync = headless.presenter->presentCountBySyncInterval;
    EXPECT_EQ(bySync[0], 2 + GetParam().clockFrames);
    EXPECT_EQ(bySync[1], 0u);
    EXPECT_EQ(bySync[2], GetParam().clearFrames);
}

INSTANTIATE_TEST_SUITE_P(MachineTime, MegaSmooth,
                         ::testing::Values(SmoothCase{true, 0, 500}, SmoothCase{false, 99, 0}),
                         [](const auto& paramInfo) {
                             return paramInfo.param.megaSmooth ? "On" : "Off";
                         });

// Mega mode for 120 instructions (0.2 s, twelve frame instants), then 0010 and a jump to
// itself: the frame clock, overdue since its first instant in mega mode, presents right after
// the instruction that left, before the next one runs.
TEST(MachineTime, LeavingMegaModePresentsTheOverdueFrameAtOnce) {
    const RunnerOptions options = runOptions(600, 10'000);
    HeadlessMachine headless =
        machineWithProgram({0x0011, 0x7001, 0x3028, 0x1202, 0x0010, 0x120A}, options);
    const RunResult run = runInMachineTime(*headless.machine, options);
    EXPECT_EQ(run.stop, StopReason::selfJump);
    EXPECT_EQ(run.instructions, 122u); // 0010 is instruction 120
    EXPECT_EQ(headless.presenter->presentCount, 3u);
    // Instruction 120 runs at 200,000,000 ns; the next step is one tick later.
    EXPECT_EQ(headless.machine->lastFrameTick, 200'000'001);
}

struct StepCase {
    int loadsBefore;             // instructions before 0011
    std::uint64_t presentations; // after 20 instructions
    std::int64_t lastFrameTick;
};

// Names the case in a failure.
void PrintTo(const StepCase& testCase, std::ostream* os) {
    *os << testCase.loadsBefore << " instructions before 0011";
}

class InstructionInTheFrameStep : public ::testing::TestWithParam<StepCase> {};

// 1 GHz and a frame period of 4 ns: the first frame falls at tick 5, the tick of instruction
// 5. Whether that step counts as smooth is decided before its instruction runs.
TEST_P(InstructionInTheFrameStep, IsJudgedAsTheStepBegan) {
    RunnerOptions options = runOptions(1'000'000'000, 20);
    options.fps = 250'000'000;
    std::vector<std::uint16_t> words(static_cast<std::size_t>(GetParam().loadsBefore), 0x6000);
    words.insert(words.end(), {0x0011, 0x7001});
    const std::uint16_t loopAddress = static_cast<std::uint16_t>(0x200 + 2 * words.size() - 2);
    words.push_back(static_cast<std::uint16_t>(0x1000 | loopAddress));

    HeadlessMachine headless = machineWithProgram({}, options);
    for (std::size_t k = 0; k < words.size(); ++k) {
        headless.machine->memory[0x200 + 2 * k] = static_cast<std::uint8_t>(words[k] >> 8);
        headless.machine->memory[0x201 + 2 * k] = static_cast<std::uint8_t>(words[k]);
    }
    runInMachineTime(*headless.machine, options);
    EXPECT_EQ(headless.presenter->presentCount, GetParam().presentations);
    EXPECT_EQ(headless.machine->lastFrameTick, GetParam().lastFrameTick);
}

INSTANTIATE_TEST_SUITE_P(
    MachineTime, InstructionInTheFrameStep,
    ::testing::Values(
        // 0011 before the step: smooth from its start, the frame waits (and keeps waiting).
        StepCase{4, 2, 0},
        // 0011 inside the step: not smooth at its start, so the clock is served, but nothing
        // is presented because mega mode is on after the instruction.
        StepCase{5, 2, 5},
        // 0011 after the step: the frame is presented.
        StepCase{6, 3, 5}),
    [](const auto& paramInfo) {
        return "After" + std::to_string(paramInfo.param.loadsBefore) + "Loads";
    });

} // namespace
} // namespace tinkerloom::runner::test
