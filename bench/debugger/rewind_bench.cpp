// What the rewind history costs a run: the same program run in machine time by the runner's
// loop (timer passes, frames, presentation) with and without a history, in one run, at the
// default rate and at a rate standing for MAX, where the instructions run back to back. The
// ratio of the two is the cost; the counters say how much history the run left and how many
// instructions of it the budget holds.
#include "debugger/rewind_history.hpp"
#include "runner/runner_options.hpp"
#include "runner/simulated_run.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <optional>
#include <vector>

namespace tinkerloom {
namespace {

// A game's mix: random numbers, their digits stored, registers stored and loaded, a sprite
// drawn, arithmetic, a jump. Two of every nine instructions write memory.
const std::vector<std::uint16_t> gameMix = {
    0xA300, 0xC0FF, 0xF033, 0xF255, 0xF165, 0xD015, 0x7101, 0x8014, 0x1200,
};
// The cheapest instructions: registers and a jump, where a history's share is largest.
const std::vector<std::uint16_t> registerMix = {
    0x6105, 0x7203, 0x8124, 0x8313, 0xA456, 0x30FF, 0x1200,
};

// A rate standing for MAX: instructions back to back, a timer pass every 16 ms of machine
// time some 5 million instructions apart, as on a fast machine.
constexpr std::uint32_t maxRate = 300'000'000;

std::vector<std::uint8_t> imageOf(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> image;
    for (std::uint16_t word : words) {
        image.push_back(static_cast<std::uint8_t>(word >> 8));
        image.push_back(static_cast<std::uint8_t>(word));
    }
    return image;
}

void runCase(benchmark::State& state, const std::vector<std::uint16_t>& program, std::uint32_t rate,
             std::uint64_t instructions, bool withHistory) {
    const std::vector<std::uint8_t> image = imageOf(program);
    std::size_t bytesHeld = 0;
    std::uint64_t reach = 0;
    for (auto _ : state) {
        state.PauseTiming();
        runner::RunnerOptions options;
        options.rulesByProgram = false;
        options.rate = rate;
        options.rateGiven = true;
        options.idleStop = false;
        options.instructionLimit = instructions;
        runner::HeadlessMachine headless = runner::makeHeadlessMachine(ImageKeeping::none);
        runner::loadImageForRun(headless, image, "bench", options);
        std::optional<runner::RecordedRun> recording;
        if (withHistory) {
            recording = runner::beginRecordedRun(headless);
        }
        state.ResumeTiming();
        const runner::RunResult run = runner::runInMachineTime(*headless.machine, options, nullptr,
                                                               recording ? &*recording : nullptr);
        benchmark::DoNotOptimize(run.instructions);
        if (recording) {
            bytesHeld = recording->history.bytesHeld;
            reach = recording->history.position - debugger::oldestPosition(recording->history);
        }
    }
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * instructions), benchmark::Counter::kIsRate);
    if (withHistory) {
        state.counters["historyMiB"] = static_cast<double>(bytesHeld) / (1 << 20);
        state.counters["historyInstructions"] = static_cast<double>(reach);
    }
}

// Ten seconds of machine time at the default rate: 6000 instructions, 625 timer passes and
// 600 frames.
void BM_DefaultRatePlain(benchmark::State& state) {
    runCase(state, gameMix, runner::defaultRate, 6000, false);
}
void BM_DefaultRateWithHistory(benchmark::State& state) {
    runCase(state, gameMix, runner::defaultRate, 6000, true);
}
// A fifth of a second at MAX: 60 million instructions.
void BM_MaxRateGameMixPlain(benchmark::State& state) {
    runCase(state, gameMix, maxRate, 60'000'000, false);
}
void BM_MaxRateGameMixWithHistory(benchmark::State& state) {
    runCase(state, gameMix, maxRate, 60'000'000, true);
}
void BM_MaxRateRegisterMixPlain(benchmark::State& state) {
    runCase(state, registerMix, maxRate, 60'000'000, false);
}
void BM_MaxRateRegisterMixWithHistory(benchmark::State& state) {
    runCase(state, registerMix, maxRate, 60'000'000, true);
}

BENCHMARK(BM_DefaultRatePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DefaultRateWithHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaxRateGameMixPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxRateGameMixWithHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxRateRegisterMixPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxRateRegisterMixWithHistory)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tinkerloom

BENCHMARK_MAIN();
