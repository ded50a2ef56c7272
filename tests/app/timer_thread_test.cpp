// The timer thread counts down while it lives and is gone when its object is.
#include "app/timer_thread.hpp"
#include "app_fixture.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace tinkerloom::test {
namespace {

using namespace std::chrono_literals;

// Waits, for as long as a loaded machine under sanitizers may need, until the delay timer
// reads `value`.
bool delayTimerReaches(const Machine& machine, std::uint8_t value) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (machine.delayTimer.load() != value) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(TimerThread, CountsDownWhateverTheRunStateAndStopsWithItsObject) {
    FakeApplication fake; // no program loaded, paused: the timers count down all the same
    {
        const TimerThread timerThread(*fake.machine);
        fake.machine->delayTimer = 3;
        EXPECT_TRUE(delayTimerReaches(*fake.machine, 0))
            << "the delay timer still read " << int(fake.machine->delayTimer.load())
            << " after 60 s";
    }
    fake.machine->delayTimer = 5;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(fake.machine->delayTimer.load(), 5) << "the thread has ended with its object";
}

TEST(TimerThread, AStopDoesNotWaitForTheNextPass) {
    // With a pass due only in an hour, ending the object must not wait for it: the test
    // would time out.
    FakeApplication fake;
    fake.machine->delayTimer = 9;
    { const TimerThread timerThread(*fake.machine, std::chrono::hours(1)); }
    EXPECT_LE(fake.machine->delayTimer.load(), 9);
}

TEST(TimerThread, AnExceptionLeavingTheScopeStopsItBeforeTheMachineGoes) {
    // The order of the program: the machine first, then the thread that counts it.
    EXPECT_THROW(
        {
            RecordingPresenter presenter;
            const auto machine = std::make_unique<Machine>(presenter.frame, presenter);
            const TimerThread timerThread(*machine);
            machine->delayTimer = 200;
            throw std::runtime_error("start-up failed");
        },
        std::runtime_error);
}

} // namespace
} // namespace tinkerloom::test
