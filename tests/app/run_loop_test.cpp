#include "app/run_loop.hpp"
#include "app_fixture.hpp"

namespace tinkerloom::test {
namespace {

using platform::MessageKind;

// A running program of no-operations (6000 sets V0 to 0) from 0x200 on, so that the number
// of instructions executed is how far PC has moved.
struct RunningProgram : FakeApplication {
    // Fills 256 instructions, far more than a test here executes, so PC never runs out of them.
    // The run state is written directly, without going through a load.
    RunningProgram() {
        for (std::uint32_t address = 0x200; address < 0x400; address += 2) {
            machine->memory[address] = 0x60;
            machine->memory[address + 1] = 0x00;
        }
        app.romLoaded = 1;
        app.paused = 0;
        presentsAtStart = presenter.presentCount;
    }
    // An instruction takes two bytes: PC at 0x206 means three were executed. This holds only
    // because none of them jumps or skips.
    int instructionsRun() const { return (machine->PC - 0x200) / 2; }
    std::uint64_t framesPresented() const { return presenter.presentCount - presentsAtStart; }
    std::uint64_t presentsAtStart = 0;
};

// The pacing rules themselves are tested in tests/core/pacing_test.cpp; here, only that each
// iteration steps them at the counter's reading.
TEST(RunLoopStates, EachIterationStepsThePacingAtTheCounterReading) {
    RunningProgram fake;
    // Exactly one period after the last step is still too early; a step needs more than a period
    // to have passed, hence the single tick added below.
    fake.counter.now = fake.machine->lastCpuTick + fake.machine->cpuPeriod;
    runLoopIteration(fake.app);
    EXPECT_EQ(fake.instructionsRun(), 0) << "not due yet";
    ++fake.counter.now;
    runLoopIteration(fake.app);
    EXPECT_EQ(fake.instructionsRun(), 1);
    // The step is dated at the reading itself, last + period + 1, and not at the moment it fell
    // due, so the next period counts from here.
    EXPECT_EQ(fake.machine->lastCpuTick, fake.counter.now);
}

TEST(RunLoopStates, NoStepsWithoutAProgramOrWhilePaused) {
    // The last case is the control: the same set-up does execute an instruction once a program is
    // loaded and not paused.
    const struct {
        std::uint8_t romLoaded;
        std::uint8_t paused;
        int instructions;
    } cases[] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 1}};
    for (const auto& entry : cases) {
        RunningProgram fake;
        fake.app.romLoaded = entry.romLoaded;
        fake.app.paused = entry.paused;
        // Without a limit on the rate an instruction is due at once, so a count of 0 can only come
        // from the run state and not from the pacing.
        setCpuRate(*fake.machine, 0);
        runLoopIteration(fake.app);
        EXPECT_EQ(fake.instructionsRun(), entry.instructions);
    }
}

TEST(RunLoopMessages, OneMessagePerIterationAndTheQuitIterationStillSteps) {
    RunningProgram fake;
    setCpuRate(*fake.machine, 0);
    // Q, W and E are the machine's keys 4, 5 and 6, so the key states tell which messages were
    // handled. E is posted behind the quit message and must never arrive.
    fake.windows.postKey(fake.app.mainWindow, MessageKind::keyDown, 'Q');
    fake.windows.postKey(fake.app.mainWindow, MessageKind::keyDown, 'W');
    fake.windows.postQuitMessage(0);
    fake.windows.postKey(fake.app.mainWindow, MessageKind::keyDown, 'E');

    // False means that no quit message was met and the loop may go on. Q is taken, which leaves W,
    // the quit and E in the queue.
    EXPECT_FALSE(runLoopIteration(fake.app));
    EXPECT_EQ(fake.machine->keys[0x4], 1);
    EXPECT_EQ(fake.machine->keys[0x5], 0) << "one message per iteration";
    EXPECT_EQ(fake.windows.queuedMessageCount(), 3u);

    // Takes W in one iteration and the quit in the next. With the iteration above that makes
    // three, each with one instruction.
    runMainLoop(fake.app);
    EXPECT_EQ(fake.machine->keys[0x5], 1);
    EXPECT_EQ(fake.machine->keys[0x6], 0) << "the loop ended at the quit message";
    EXPECT_EQ(fake.instructionsRun(), 3) << "the quit iteration stepped too";
    EXPECT_EQ(fake.windows.peekCount, 3) << "three iterations, each peeking once";
}

TEST(RunLoopWaits, WithNothingToRunTheLoopWaitsForTheNextMessageWithoutATimeout) {
    const struct {
        const char* what;
        std::uint8_t romLoaded;
        std::uint8_t paused;
    } cases[] = {{"no program", 0, 1}, {"a program paused", 1, 1}};
    for (const auto& entry : cases) {
        RunningProgram fake;
        fake.app.romLoaded = entry.romLoaded;
        fake.app.paused = entry.paused;
        runLoopIteration(fake.app);
        ASSERT_EQ(fake.windows.waits.size(), 1u) << entry.what;
        EXPECT_FALSE(fake.windows.waits.front().has_value()) << entry.what;
    }
}

// 1 tick is 100 ns on the fake counter: the spin before a due step is 50 us, 500 ticks.
TEST(RunLoopWaits, ARunningProgramWaitsUntilTheSpinBeforeTheNextDueStep) {
    RunningProgram fake;
    const std::int64_t due = *nextStepDueTick(*fake.machine);
    const std::int64_t spin = spinTicks(fake.app.wakeLateness, fake.counter.frequency);
    ASSERT_EQ(spin, 500);
    fake.counter.now = due - 1000;
    runLoopIteration(fake.app);
    ASSERT_EQ(fake.windows.waits.size(), 1u);
    EXPECT_EQ(fake.windows.waits.front(), std::chrono::nanoseconds((1000 - spin) * 100));
    EXPECT_EQ(fake.instructionsRun(), 0);

    fake.counter.now = due - spin;
    runLoopIteration(fake.app);
    EXPECT_EQ(fake.windows.waits.size(), 1u) << "within the spin the loop does not wait";
    fake.counter.now = due;
    runLoopIteration(fake.app);
    EXPECT_EQ(fake.instructionsRun(), 1);
}

TEST(RunLoopWaits, NoWaitWhileEveryStepIsDueAfterAMessageOrAtQuit) {
    const struct {
        const char* what;
        std::uint32_t cpuHz;
        std::uint8_t megaMode;
        bool message;
        bool quit;
    } cases[] = {
        {"instructions unlimited", 0, 0, false, false},
        {"smooth mega mode", 600, 1, false, false},
        {"a message taken: more may wait", 600, 0, true, false},
        {"the quit message", 600, 0, false, true},
    };
    for (const auto& entry : cases) {
        RunningProgram fake;
        setCpuRate(*fake.machine, entry.cpuHz);
        fake.machine->megaMode = entry.megaMode;
        if (entry.message) {
            fake.windows.postKey(fake.app.mainWindow, MessageKind::keyDown, 'Q');
        }
        if (entry.quit) {
            fake.windows.postQuitMessage(0);
        }
        runLoopIteration(fake.app);
        EXPECT_TRUE(fake.windows.waits.empty()) << entry.what;
    }
}

// Wakes that keep coming late make the waits after them end earlier by that much, so that the
// steps are still met on time; a lone late one, which says nothing of the next, changes nothing.
TEST(RunLoopWaits, WakesThatKeepComingLateLengthenTheSpin) {
    RunningProgram fake;
    std::int64_t lateBy = 0;
    fake.windows.whenWaiting = [&](std::optional<std::chrono::nanoseconds> timeout) {
        fake.counter.now += timeout->count() / 100 + lateBy;
    };
    // The wait after `wakes` wakes late by `late` ticks, in ticks: each starts where the
    // program has just run an instruction, the next a whole period away and the frame further.
    const auto waitAfter = [&](int wakes, std::int64_t late) {
        lateBy = late;
        std::int64_t wait = 0;
        for (int wake = 0; wake <= wakes; ++wake) {
            if (wake == wakes) {
                lateBy = 0;
            }
            fake.machine->lastCpuTick = fake.counter.now;
            fake.machine->lastFrameTick = fake.counter.now;
            const std::size_t before = fake.windows.waits.size();
            runLoopIteration(fake.app);
            EXPECT_EQ(fake.windows.waits.size(), before + 1);
            wait = fake.windows.waits.back()->count() / 100;
        }
        return wait;
    };
    const std::int64_t punctual = fake.machine->cpuPeriod + 1 - 500;
    EXPECT_EQ(waitAfter(0, 0), punctual);
    EXPECT_EQ(waitAfter(1, 3000), punctual) << "after one late wake";
    EXPECT_EQ(waitAfter(2, 3000), punctual) << "after two more";
    EXPECT_EQ(waitAfter(1, 3000), punctual - 3000) << "after a fourth";
    EXPECT_EQ(waitAfter(25, 0), punctual - 3000) << "while all four are among the latest 32";
    EXPECT_EQ(waitAfter(0, 0), punctual) << "once the first of them is not";
}

// Wakes so late that the spin takes all the time left leave the loop no wait to learn from: each
// step it spins for from the start counts as a punctual wake, so that it waits again later.
TEST(RunLoopWaits, StepsSpunForFromTheStartCountAsPunctualWakes) {
    RunningProgram fake;
    fake.windows.whenWaiting = [&](std::optional<std::chrono::nanoseconds> timeout) {
        fake.counter.now += timeout->count() / 100 + 30'000; // 3 ms late
    };
    // One iteration where the program has just run an instruction; whether it waited.
    const auto iterationWaits = [&] {
        fake.machine->lastCpuTick = fake.counter.now;
        fake.machine->lastFrameTick = fake.counter.now;
        const std::size_t before = fake.windows.waits.size();
        runLoopIteration(fake.app);
        return fake.windows.waits.size() > before;
    };
    for (int wake = 0; wake < 4; ++wake) {
        ASSERT_TRUE(iterationWaits()) << "wake " << wake;
    }
    ASSERT_GE(spinTicks(fake.app.wakeLateness, fake.counter.frequency), fake.machine->cpuPeriod);
    int spunSteps = 0;
    while (!iterationWaits() && spunSteps < 100) {
        ++fake.counter.now; // the next step, due a tick later than the one before
        ++spunSteps;
    }
    EXPECT_EQ(spunSteps, 29) << "the four late wakes leave the latest 32 after 29 steps";
}

TEST(RunLoopWaits, TheSpinCoversAllButTheThreeLatestOfTheLast32WakesUpToItsLongest) {
    constexpr std::int64_t frequency = 1'000'000'000; // 1 ns
    WakeLateness lateness;
    for (const std::int64_t late : {900'000, -5000, 700'000, 800'000, 300'000, 600'000}) {
        noteWake(lateness, late);
    }
    EXPECT_EQ(spinTicks(lateness, frequency), 50'000 + 600'000);
    for (int wake = 0; wake < 4; ++wake) {
        noteWake(lateness, 10'000'000'000);
    }
    EXPECT_EQ(spinTicks(lateness, frequency), 2'000'000) << "at most the longest spin";
}

} // namespace
} // namespace tinkerloom::test
