/*
 * Runs the main loop by hand, one iteration at a time or until a quit message, on a fake counter
 * and a fake message queue. Time moves only when a test sets the counter, and a CPU rate of 0 lets
 * each iteration execute an instruction without that. Every test starts from a machine filled with
 * harmless instructions and reads off PC how many were executed. Together they fix the order of
 * one iteration: at most one message is taken, then the machine steps, even if that message was
 * the quit.
 */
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

// A loop that blocked for a message would stop the machine whenever the user does nothing. Each
// iteration has to look at the queue once and return.
TEST(RunLoopMessages, AnEmptyQueueNeverWaits) {
    RunningProgram fake;
    for (int iteration = 0; iteration < 3; ++iteration) {
        EXPECT_FALSE(runLoopIteration(fake.app));
    }
    EXPECT_EQ(fake.windows.peekCount, 3);
}

} // namespace
} // namespace tinkerloom::test
