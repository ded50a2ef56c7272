#include "app/timer_thread.hpp"
#include "app_fixture.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace tinkerloom::testing {
namespace {

// The sleep of the scripted timer thread: counts passes and asks for a stop after a set
// number of them.
std::atomic<int> passesSlept{0};
std::atomic<int> passesBeforeStop{0};
std::atomic<bool>* scriptedStop = nullptr;
std::atomic<int> lastSleepMilliseconds{0};

void scriptedSleep(int milliseconds) {
    lastSleepMilliseconds = milliseconds;
    if (++passesSlept >= passesBeforeStop) {
        scriptedStop->store(true);
    }
}

int runScriptedPasses(Machine* machine, int passes) {
    std::atomic<bool> stop{false};
    passesSlept = 0;
    passesBeforeStop = passes;
    scriptedStop = &stop;
    timerThreadMain(machine, stop, scriptedSleep);
    return passesSlept;
}

TEST(TimerThread, CountsEachTimerDownOncePerPassAndStopsAtZero) {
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
        FakeApplication fake;
        fake.machine->delayTimer = entry.delay;
        fake.machine->soundTimer = entry.sound;
        EXPECT_EQ(runScriptedPasses(fake.machine.get(), entry.passes), entry.passes);
        EXPECT_EQ(fake.machine->delayTimer.load(), entry.delayAfter);
        EXPECT_EQ(fake.machine->soundTimer.load(), entry.soundAfter);
        EXPECT_EQ(lastSleepMilliseconds.load(), 16);
    }
}

TEST(TimerThread, WithoutAMachineItEndsAtOnce) {
    EXPECT_EQ(runScriptedPasses(nullptr, 3), 0);
}

TEST(TimerThread, StartPacingStartsItAndAStopRequestEndsIt) {
    FakeApplication fake; // no program loaded, paused: the timers count down all the same
    startPacing(*fake.machine, fake.app.timerThread, fake.counter);
    EXPECT_TRUE(fake.app.timerThread.thread.joinable());
    EXPECT_EQ(fake.machine->cpuHz, 600u);
    EXPECT_EQ(fake.machine->lastCpuTick, fake.counter.now);

    fake.machine->delayTimer = 3;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fake.machine->delayTimer.load() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(fake.machine->delayTimer.load(), 0);

    stopTimerThread(fake.app.timerThread);
    EXPECT_FALSE(fake.app.timerThread.thread.joinable());
    fake.machine->delayTimer = 5;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fake.machine->delayTimer.load(), 5) << "the thread has ended";
}

TEST(TimerThread, StoppingAThreadNeverStartedDoesNothing) {
    TimerThread never;
    stopTimerThread(never);
    EXPECT_FALSE(never.thread.joinable());
}

} // namespace
} // namespace tinkerloom::testing
