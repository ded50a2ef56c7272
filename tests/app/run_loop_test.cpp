#include "app/run_loop.hpp"
#include "app_fixture.hpp"

namespace tinkerloom::testing {
namespace {

using platform::MessageKind;

// A running program of no-operations (6000 sets V0 to 0) from 0x200 on, so that the number
// of instructions executed is how far PC has moved.
struct RunningProgram : FakeApplication {
    RunningProgram() {
        for (std::uint32_t address = 0x200; address < 0x400; address += 2) {
            machine->memory[address] = 0x60;
            machine->memory[address + 1] = 0x00;
        }
        app.romLoaded = 1;
        app.paused = 0;
        presentsAtStart = presenter.presentCount;
    }
    int instructionsRun() const { return (machine->PC - 0x200) / 2; }
    std::uint64_t framesPresented() const { return presenter.presentCount - presentsAtStart; }
    void placeAt(std::uint16_t address, std::uint8_t high, std::uint8_t low) {
        machine->memory[address] = high;
        machine->memory[address + 1] = low;
    }
    std::uint64_t presentsAtStart = 0;
};

TEST(RunLoopPacing, TheInstructionClockComparesStrictlyAndSigned) {
    const struct {
        const char* name;
        std::int64_t elapsed; // ticks since the last instruction, relative to the period
        int instructions;
    } cases[] = {
        {"equal to the period", 0, 0},
        {"one tick more", 1, 1},
        {"one tick less", -1, 0},
        {"far below (counter went back)", -2'000'000, 0},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        RunningProgram fake;
        fake.counter.now = fake.machine->lastCpuTick + fake.machine->cpuPeriod + entry.elapsed;
        runLoopIteration(fake.app);
        EXPECT_EQ(fake.instructionsRun(), entry.instructions);
    }
}

TEST(RunLoopPacing, TheFrameClockComparesStrictly) {
    for (const std::int64_t extra : {std::int64_t{0}, std::int64_t{1}}) {
        RunningProgram fake;
        fake.counter.now = fake.machine->lastFrameTick + fake.machine->framePeriod + extra;
        runLoopIteration(fake.app);
        EXPECT_EQ(fake.framesPresented(), static_cast<std::uint64_t>(extra));
    }
}

TEST(RunLoopPacing, UnlimitedRatesServeEveryStep) {
    RunningProgram fake;
    setCpuRate(*fake.machine, 0);
    setFrameRate(*fake.machine, 0);
    for (int step = 0; step < 5; ++step) {
        runLoopIteration(fake.app); // the counter stands still
    }
    EXPECT_EQ(fake.instructionsRun(), 5);
    EXPECT_EQ(fake.framesPresented(), 5u);
}

TEST(RunLoopPacing, NoCatchUpAfterALongPause) {
    RunningProgram fake;
    fake.counter.now += 100 * fake.machine->cpuPeriod;
    runLoopIteration(fake.app);
    runLoopIteration(fake.app);
    EXPECT_EQ(fake.instructionsRun(), 1);
    EXPECT_EQ(fake.machine->lastCpuTick, fake.counter.now);
}

TEST(RunLoopPacing, SmoothMegaStepsRunEveryStepAndLeaveTheFrameClockStill) {
    RunningProgram fake;
    fake.placeAt(0x200, 0x00, 0x11); // enter mega mode
    fake.counter.now += fake.machine->cpuPeriod + 1;
    runLoopIteration(fake.app);
    ASSERT_EQ(fake.machine->megaMode, 1);
    const std::int64_t frameTick = fake.machine->lastFrameTick;
    const auto presents = fake.presenter.presentCount;
    for (int step = 0; step < 4; ++step) {
        fake.counter.now += fake.machine->framePeriod + 1; // both clocks long due
        runLoopIteration(fake.app);
    }
    EXPECT_EQ(fake.instructionsRun(), 5);
    EXPECT_EQ(fake.presenter.presentCount, presents);
    EXPECT_EQ(fake.machine->lastFrameTick, frameTick);

    // A smooth step runs even when the instruction clock is not due.
    runLoopIteration(fake.app);
    EXPECT_EQ(fake.instructionsRun(), 6);
}

TEST(RunLoopPacing, EnteringMegaModeInADueFrameStepPresentsNothingButMovesTheFrameClock) {
    RunningProgram fake;
    fake.placeAt(0x200, 0x00, 0x11);
    fake.counter.now += fake.machine->framePeriod + 1;
    runLoopIteration(fake.app);
    EXPECT_EQ(fake.framesPresented(), 0u);
    EXPECT_EQ(fake.machine->lastFrameTick, fake.counter.now);
}

TEST(RunLoopPacing, LeavingMegaModeInASmoothStepSkipsItsFrameThenTheClockResumes) {
    RunningProgram fake;
    fake.placeAt(0x200, 0x00, 0x11); // enter mega mode
    fake.placeAt(0x202, 0x00, 0x10); // leave it
    runLoopIteration(fake.app);      // not due: nothing
    fake.counter.now += fake.machine->cpuPeriod + 1;
    runLoopIteration(fake.app); // 0011
    const std::int64_t frameTickBeforeMega = fake.machine->lastFrameTick;
    fake.counter.now += fake.machine->framePeriod + 1;
    const auto presents = fake.presenter.presentCount;
    runLoopIteration(fake.app); // smooth step running 0010
    EXPECT_EQ(fake.machine->megaMode, 0);
    EXPECT_EQ(fake.presenter.presentCount, presents) << "frame part skipped";
    EXPECT_EQ(fake.machine->lastFrameTick, frameTickBeforeMega);
    runLoopIteration(fake.app); // the frame clock again, long due
    EXPECT_EQ(fake.presenter.presentCount, presents + 1);
    EXPECT_EQ(fake.machine->lastFrameTick, fake.counter.now);
}

TEST(RunLoopPacing, WithoutMegaSmoothMegaModeUsesBothClocks) {
    RunningProgram fake;
    fake.machine->megaSmooth = 0;
    fake.placeAt(0x200, 0x00, 0x11);
    fake.counter.now += fake.machine->cpuPeriod + 1;
    runLoopIteration(fake.app);
    ASSERT_EQ(fake.machine->megaMode, 1);
    runLoopIteration(fake.app); // instruction clock not due
    EXPECT_EQ(fake.instructionsRun(), 1);
    fake.counter.now += fake.machine->framePeriod + 1;
    const auto presents = fake.presenter.presentCount;
    runLoopIteration(fake.app);
    EXPECT_EQ(fake.presenter.presentCount, presents + 1);
    EXPECT_EQ(fake.presenter.lastSyncInterval, 0);
}

TEST(RunLoopStates, NoStepsWithoutAProgramOrWhilePaused) {
    const struct {
        std::uint8_t romLoaded;
        std::uint8_t paused;
        int instructions;
    } cases[] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 1}};
    for (const auto& entry : cases) {
        RunningProgram fake;
        fake.app.romLoaded = entry.romLoaded;
        fake.app.paused = entry.paused;
        setCpuRate(*fake.machine, 0);
        runLoopIteration(fake.app);
        EXPECT_EQ(fake.instructionsRun(), entry.instructions);
    }
}

TEST(RunLoopMessages, OneMessagePerIterationAndTheQuitIterationStillSteps) {
    RunningProgram fake;
    setCpuRate(*fake.machine, 0);
    fake.windows.postKey(fake.app.mainWindow, MessageKind::keyDown, 'Q');
    fake.windows.postKey(fake.app.mainWindow, MessageKind::keyDown, 'W');
    fake.windows.postQuitMessage(0);
    fake.windows.postKey(fake.app.mainWindow, MessageKind::keyDown, 'E');

    EXPECT_FALSE(runLoopIteration(fake.app));
    EXPECT_EQ(fake.machine->keys[0x4], 1);
    EXPECT_EQ(fake.machine->keys[0x5], 0) << "one message per iteration";
    EXPECT_EQ(fake.windows.queuedMessageCount(), 3u);

    runMainLoop(fake.app);
    EXPECT_EQ(fake.machine->keys[0x5], 1);
    EXPECT_EQ(fake.machine->keys[0x6], 0) << "the loop ended at the quit message";
    EXPECT_EQ(fake.instructionsRun(), 3) << "the quit iteration stepped too";
    EXPECT_EQ(fake.app.loopIterations, 3u);
}

TEST(RunLoopMessages, AnEmptyQueueNeverWaits) {
    RunningProgram fake;
    for (int iteration = 0; iteration < 3; ++iteration) {
        EXPECT_FALSE(runLoopIteration(fake.app));
    }
    EXPECT_EQ(fake.windows.peekCount, 3);
}

} // namespace
} // namespace tinkerloom::testing
