// The instruction and frame clocks on a counter the test sets by hand.
#include "core/pacing.hpp"
#include "tests/support/machine_fixture.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::test {
namespace {

// In counter ticks per second. Periods are this divided by a rate with the remainder dropped, so
// 600 Hz gives 16666 ticks and 60 Hz gives 166666.
constexpr std::int64_t frequency = 10'000'000;

class Pacing : public ::testing::Test {
protected:
    MachineOnRecorder rig;
    // Declared after rig because it binds to the machine rig owns; members are initialised in
    // declaration order.
    Machine& machine = *rig.machine;

    void SetUp() override {
        // A loop of 7000 / 1200: V0 counts executed instructions.
        rig.placeWords(0x200, {0x7001, 0x1200});
        // The reading 1000 becomes the last tick of both clocks, so the tests write their readings
        // as 1000 plus some periods.
        initialisePacing(machine, 1000, frequency);
    }
    // Already at least 1 after SetUp, so tests compare with a count taken beforehand and not with
    // zero.
    std::uint64_t presents() const { return rig.presenter->presentCount; }
};

TEST_F(Pacing, StartsWithTheDefaultSettingsAndOneBlankFrame) {
    EXPECT_EQ(machine.cpuHz, 600u);
    EXPECT_EQ(machine.frameHz, 60u);
    EXPECT_EQ(machine.cpuPeriod, 16666);
    EXPECT_EQ(machine.framePeriod, 166666);
    EXPECT_EQ(machine.megaSmooth, 1);
    EXPECT_EQ(machine.vsync, 0);
    EXPECT_EQ(machine.lastCpuTick, 1000);
    EXPECT_EQ(machine.lastFrameTick, 1000);
    EXPECT_EQ(machine.PC, 0x200);
    EXPECT_GE(presents(), 1u);
}

TEST_F(Pacing, TheInstructionClockComparesStrictly) {
    // The difference is exactly 16666, one period. Only the reading 17667, one tick further, runs
    // the instruction and becomes the new last tick.
    stepPacedAt(machine, 1000 + machine.cpuPeriod);
    EXPECT_EQ(machine.PC, 0x200) << "an equal difference is not due";
    EXPECT_EQ(machine.lastCpuTick, 1000);
    stepPacedAt(machine, 1000 + machine.cpuPeriod + 1);
    EXPECT_EQ(machine.PC, 0x202);
    EXPECT_EQ(machine.lastCpuTick, 1000 + machine.cpuPeriod + 1);
}

TEST_F(Pacing, ThereIsNoCatchUp) {
    stepPacedAt(machine, 1000 + 100 * machine.cpuPeriod);
    EXPECT_EQ(machine.PC, 0x202) << "one instruction per step, however late";
    // The late step set the last tick to its own reading, not to one period after 1000, so only 5
    // ticks have passed here. A second instruction would be the jump 1200 and would put PC back at
    // 0x200.
    stepPacedAt(machine, 1000 + 100 * machine.cpuPeriod + 5);
    EXPECT_EQ(machine.PC, 0x202);
}

TEST_F(Pacing, ACounterBelowTheLastTickRunsNothingUntilItHasPassedIt) {
    // The difference is -500, which is below the period.
    stepPacedAt(machine, 500);
    EXPECT_EQ(machine.PC, 0x200);
    setCpuRate(machine, 0);
    // The reading is still below the last tick, so a comparison with a period of 0 would fail too
    // (-600 > 0). Rate 0 has to bypass the comparison.
    stepPacedAt(machine, 400);
    EXPECT_EQ(machine.PC, 0x202) << "no limit at rate 0";
}

TEST_F(Pacing, TheFrameClockComparesStrictlyAndPresentsWithVsync) {
    setCpuRate(machine, 0);
    machine.vsync = 1;
    const auto before = presents();
    stepPacedAt(machine, 1000 + machine.framePeriod);
    EXPECT_EQ(presents(), before);
    stepPacedAt(machine, 1000 + machine.framePeriod + 1);
    EXPECT_EQ(presents(), before + 1);
    // The vsync setting reaches the presenter as its sync interval.
    EXPECT_EQ(rig.presenter->lastSyncInterval, 1);
    EXPECT_EQ(machine.lastFrameTick, 1000 + machine.framePeriod + 1);
}

TEST_F(Pacing, RatesOfZeroMeanEveryStep) {
    setCpuRate(machine, 0);
    setFrameRate(machine, 0);
    EXPECT_EQ(machine.cpuPeriod, 0);
    EXPECT_EQ(machine.framePeriod, 0);
    const auto before = presents();
    // Every step gets the same reading, equal to the last ticks. A strict comparison with a period
    // of 0 would never be due, so this too depends on 0 meaning no limit.
    for (int step = 0; step < 10; ++step)
        stepPacedAt(machine, 1000);
    EXPECT_EQ(machine.V[0], 5) << "ten instructions: five of them 7001";
    EXPECT_EQ(presents(), before + 10);
}

TEST_F(Pacing, RatePeriodsAreIntegerQuotients) {
    setCpuRate(machine, 600);
    EXPECT_EQ(machine.cpuPeriod, 16666);
    setCpuRate(machine, 20'000'000);
    // 10,000,000 / 20,000,000 is 0 in integers, the same period that rate 0 gives.
    EXPECT_EQ(machine.cpuPeriod, 0) << "a rate above the frequency is unlimited";
    setFrameRate(machine, 7);
    EXPECT_EQ(machine.framePeriod, frequency / 7);
    EXPECT_EQ(machine.lastCpuTick, 1000) << "rates leave the clocks alone";
}

TEST_F(Pacing, SmoothMegaStepsIgnoreTheInstructionClockAndNeverPresent) {
    machine.megaMode = 1;
    const auto before = presents();
    const std::int64_t lastFrame = machine.lastFrameTick;
    // The reading is ten frame periods late and never moves on, so a paced machine would run one
    // instruction and present a frame. Here six steps run 7001 and 1200 three times each.
    for (int step = 0; step < 6; ++step)
        stepPacedAt(machine, 1000 + 10 * machine.framePeriod);
    EXPECT_EQ(machine.V[0], 3) << "one instruction in every step";
    EXPECT_EQ(presents(), before);
    EXPECT_EQ(machine.lastFrameTick, lastFrame);

    machine.megaSmooth = 0;
    // The last frame tick is still 1000, so the same reading is now overdue and presents once.
    stepPacedAt(machine, 1000 + 10 * machine.framePeriod);
    EXPECT_EQ(presents(), before + 1) << "without Mega Smooth mega mode is paced as any other";
}

TEST_F(Pacing, AStepThatEntersMegaModeMovesTheFrameClockButPresentsNothing) {
    rig.placeWords(0x200, {0x0011});
    const auto before = presents();
    // One tick past the frame period, so a frame is due in the very step that runs 0011.
    const std::int64_t now = 1000 + machine.framePeriod + 1;
    stepPacedAt(machine, now);
    EXPECT_EQ(machine.megaMode, 1);
    EXPECT_EQ(presents(), before);
    EXPECT_EQ(machine.lastFrameTick, now);
}

TEST_F(Pacing, AStepThatLeavesMegaModeSkipsItsFramePart) {
    machine.megaMode = 1;
    // 1202 at 0x202 jumps to itself, which keeps the machine out of mega mode for the second step.
    rig.placeWords(0x200, {0x0010, 0x1202});
    const auto before = presents();
    const std::int64_t now = 1000 + 3 * machine.framePeriod;
    stepPacedAt(machine, now);
    EXPECT_EQ(machine.megaMode, 0);
    EXPECT_EQ(presents(), before);
    // Three frame periods have passed, yet the tick stays at 1000, which leaves the frame due for
    // the next step.
    EXPECT_EQ(machine.lastFrameTick, 1000);
    stepPacedAt(machine, now + machine.cpuPeriod + 1);
    EXPECT_EQ(presents(), before + 1) << "the frame clock, measured from before mega mode";
}

// What a step at each reading does must agree with when the clocks say the next one is due:
// nothing at the reading before, something at the reading itself.
TEST_F(Pacing, TheNextDueTickIsTheFirstReadingAtWhichAStepDoesSomething) {
    // With periods 16666 and 166666 the first readings due are, case by case, 17667 for the
    // instruction against 167667 for the frame, then 177667 against 167667, then 167667 for both.
    const struct {
        const char* what;
        std::int64_t lastCpu;
        std::int64_t lastFrame;
        bool instruction;
        bool frame;
    } cases[] = {
        {"an instruction due before the frame", 1000, 1000, true, false},
        {"a frame due before the instruction", 1000 + 160'000, 1000, false, true},
        {"both due at the same reading", 1000 + 166'666 - 16'666, 1000, true, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Each case sets both clocks afresh, but PC and the present count carry over from the case
        // before, so they are read again below.
        machine.lastCpuTick = entry.lastCpu;
        machine.lastFrameTick = entry.lastFrame;
        const std::optional<std::int64_t> due = nextStepDueTick(machine);
        ASSERT_TRUE(due.has_value());
        // Every instruction of the loop moves PC.
        const std::uint16_t pc = machine.PC;
        const auto frames = presents();
        // This step must also leave both last ticks alone, or the step at the due reading would no
        // longer be due.
        stepPacedAt(machine, *due - 1);
        EXPECT_EQ(machine.PC, pc) << "no instruction at the reading before";
        EXPECT_EQ(presents(), frames) << "no frame at the reading before";
        stepPacedAt(machine, *due);
        EXPECT_EQ(machine.PC != pc, entry.instruction);
        EXPECT_EQ(presents() != frames, entry.frame);
    }
}

TEST_F(Pacing, NoTickIsDueWhenEveryStepDoesSomething) {
    // One unlimited clock is enough to leave no tick to wait for, even while the other still has a
    // period.
    const struct {
        const char* what;
        std::uint32_t cpuHz;
        std::uint32_t frameHz;
        std::uint8_t megaMode;
        std::uint8_t megaSmooth;
        bool waits;
    } cases[] = {
        {"the default rates", 600, 60, 0, 1, true},
        {"instructions unlimited", 0, 60, 0, 1, false},
        {"frames unlimited", 600, 0, 0, 1, false},
        {"mega mode with Mega Smooth", 600, 60, 1, 1, false},
        {"mega mode without Mega Smooth", 600, 60, 1, 0, true},
    };
    for (const auto& entry : cases) {
        setCpuRate(machine, entry.cpuHz);
        setFrameRate(machine, entry.frameHz);
        machine.megaMode = entry.megaMode;
        machine.megaSmooth = entry.megaSmooth;
        EXPECT_EQ(nextStepDueTick(machine).has_value(), entry.waits) << entry.what;
    }
}

TEST(Timers, EachPassCountsEachTimerDownOnceAndStopsAtZero) {
    // The second case makes more passes than either timer has counts: a byte that went on below
    // zero would wrap to 255.
    const struct {
        std::uint8_t delay;
        std::uint8_t sound;
        int passes;
        std::uint8_t delayAfter;
        std::uint8_t soundAfter;
    } cases[] = {
        {3, 1, 1, 2, 0},
        {3, 1, 5, 0, 0},
        {0, 0, 2, 0, 0},
        {255, 200, 10, 245, 190},
    };
    for (const auto& entry : cases) {
        MachineOnRecorder rig;
        Machine& machine = *rig.machine;
        machine.delayTimer = entry.delay;
        machine.soundTimer = entry.sound;
        for (int pass = 0; pass < entry.passes; ++pass) {
            countTimersDown(machine);
        }
        // int() makes the message show a number, since a stream prints a std::uint8_t as a
        // character.
        EXPECT_EQ(machine.delayTimer.load(), entry.delayAfter) << int(entry.delay);
        EXPECT_EQ(machine.soundTimer.load(), entry.soundAfter) << int(entry.sound);
    }
}

} // namespace
} // namespace tinkerloom::test
