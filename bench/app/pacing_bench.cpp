// What waiting between the steps costs the pacing, and what it saves: the real program (Qt
// window backend, OpenGL presentation, under an X display) runs a program at 600 instructions
// and 60 frames a second, in slices that alternate between the run
// loop (runLoopIteration, which waits until shortly before each due step) and a loop that never
// waits (it takes a message, steps and yields the processor, as the run loop did before it
// waited). Over the same ten seconds each, both give their instructions and frames per second
// against the setting, and the process's processor time as a share of one core; the ratios of
// the waiting loop to the spinning one are the medians of the pairs'. The program is the
// counting one of writeBenchProgram (drawing=0), which never changes the picture, so that the
// figures are the loop's own, or its drawing one (drawing=1), whose every frame is drawn anew:
// on a software renderer the presentations then take most of the core, whichever the loop.
#include "app/desktop_program.hpp"
#include "app/run_loop.hpp"
#include "bench/app/main_loop_measure.hpp"
#include "core/machine.hpp"
#include "core/pacing.hpp"
#include "display/presenter.hpp"
#include "platform/system/clock.hpp"
#include "platform/system/sleep.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace tinkerloom;

constexpr int slicePairs = 5;
constexpr double sliceSeconds = 2.0;
constexpr std::uint32_t cpuHz = 600;
constexpr std::uint32_t frameHz = 60;
constexpr std::uint16_t countingEntry = 0x200; // see writeBenchProgram
constexpr std::uint16_t drawingEntry = 0x20A;

double processorSeconds() {
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// Counts the frames presented, and passes them on.
class CountingPresenter final : public Presenter {
public:
    explicit CountingPresenter(Presenter& real) : real_(real) {}
    void presentFrame(std::uint8_t syncInterval) override {
        ++frames;
        real_.presentFrame(syncInterval);
    }
    std::int32_t uploadPalette() override { return real_.uploadPalette(); }
    std::uint64_t frames = 0;

private:
    Presenter& real_;
};

struct Slice {
    double instructionsPerSecond = 0;
    double framesPerSecond = 0;
    double coreShare = 0;
};

// The loop as it was before it waited: one message at most, one step, one yield.
void spinningIteration(Application& app) {
    platform::Message message;
    if (app.windows->peekMessage(message)) {
        app.windows->dispatchMessage(message);
    }
    stepPaced(*app.machine, *app.counter);
    platform::yieldProcessor();
}

template <typename Iteration>
Slice runSlice(Application& app, CountingPresenter& presenter, Iteration iteration) {
    Machine& machine = *app.machine;
    const std::int64_t frequency = platform::clockTicksPerSecond();
    const std::int64_t start = platform::readClockTicks();
    const std::int64_t end = start + static_cast<std::int64_t>(sliceSeconds * frequency);
    const double processorAtStart = processorSeconds();
    const std::uint64_t framesAtStart = presenter.frames;
    std::uint64_t instructions = 0;
    std::int64_t now = start;
    while (now < end) {
        const std::int64_t lastInstruction = machine.lastCpuTick;
        iteration(app);
        if (machine.lastCpuTick != lastInstruction) {
            ++instructions;
        }
        now = platform::readClockTicks();
    }
    const double elapsed = static_cast<double>(now - start) / static_cast<double>(frequency);
    return Slice{static_cast<double>(instructions) / elapsed,
                 static_cast<double>(presenter.frames - framesAtStart) / elapsed,
                 (processorSeconds() - processorAtStart) / elapsed};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double mean(const std::vector<Slice>& slices, double Slice::*figure) {
    double total = 0;
    for (const Slice& slice : slices) {
        total += slice.*figure;
    }
    return slices.empty() ? 0.0 : total / static_cast<double>(slices.size());
}

void BM_WaitingLoopAgainstSpinningLoop(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("DISPLAY is not set: run under Xvfb");
        return;
    }
    const std::string program = bench::writeBenchProgram();
    std::vector<Slice> waiting;
    std::vector<Slice> spinning;
    for (auto _ : state) {
        DesktopProgramHooks hooks;
        hooks.beforeMainLoop = [&](Application& app) {
            Machine& machine = *app.machine;
            Presenter* real = machine.presenter;
            CountingPresenter presenter(*real);
            machine.presenter = &presenter;
            setCpuRate(machine, cpuHz);
            setFrameRate(machine, frameHz);
            machine.PC = state.range(0) != 0 ? drawingEntry : countingEntry;
            runSlice(app, presenter, runLoopIteration); // the first frames, the first messages
            for (int pair = 0; pair < slicePairs; ++pair) {
                waiting.push_back(runSlice(app, presenter, runLoopIteration));
                spinning.push_back(runSlice(app, presenter, spinningIteration));
            }
            machine.presenter = real; // the counting one ends with this hook
            app.windows->postQuitMessage(0);
        };
        std::string name = "tinkerloom";
        char* arguments[] = {name.data(), const_cast<char*>(program.c_str()), nullptr};
        if (runDesktopProgram(2, arguments, hooks) != 0) {
            state.SkipWithError("the program did not start");
        }
    }
    std::filesystem::remove(program);
    if (waiting.empty()) {
        return;
    }
    std::vector<double> rateRatios;
    std::vector<double> shareRatios;
    for (std::size_t pair = 0; pair < waiting.size(); ++pair) {
        rateRatios.push_back(waiting[pair].instructionsPerSecond /
                             spinning[pair].instructionsPerSecond);
        shareRatios.push_back(waiting[pair].coreShare / spinning[pair].coreShare);
    }
    state.counters["waiting_instructions_to_setting"] =
        mean(waiting, &Slice::instructionsPerSecond) / cpuHz;
    state.counters["spinning_instructions_to_setting"] =
        mean(spinning, &Slice::instructionsPerSecond) / cpuHz;
    state.counters["waiting_frames_to_setting"] = mean(waiting, &Slice::framesPerSecond) / frameHz;
    state.counters["spinning_frames_to_setting"] =
        mean(spinning, &Slice::framesPerSecond) / frameHz;
    state.counters["waiting_core_share"] = mean(waiting, &Slice::coreShare);
    state.counters["spinning_core_share"] = mean(spinning, &Slice::coreShare);
    state.counters["waiting_to_spinning_instructions"] = median(rateRatios);
    state.counters["waiting_to_spinning_core_share"] = median(shareRatios);
}

BENCHMARK(BM_WaitingLoopAgainstSpinningLoop)
    ->ArgName("drawing")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
