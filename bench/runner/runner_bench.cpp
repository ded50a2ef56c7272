// The headless runner against the bare core, on the same programs and in the same run. Each
// iteration is one whole run of a fixed number of instructions from a freshly loaded machine
// (the loading is not timed). "Core" runs them through the core's batch, executeInstructions,
// with nothing between the batches but the timer thread's passes at the same machine times as
// the runner's (so that a program that waits on its timers runs the same instructions in
// both); "Runner" runs them through runInMachineTime, with its machine time, timer passes,
// frames, key events and stop conditions. The ratio of their instructions per second is the
// share of the core's speed that the runner keeps; "stopOnAll" is the runner looking for every
// fault before each instruction, as --stop-on all does. Times are the process's CPU time, as the
// machine may be shared.
#include "core/execute_batch.hpp"
#include "core/machine.hpp"
#include "core/pacing.hpp"
#include "runner/instruction_clock.hpp"
#include "runner/simulated_run.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace tinkerloom::runner {
namespace {

struct Program {
    const char* name;
    std::string path;
    std::uint64_t instructions; // per iteration
};

HeadlessMachine loaded(RunnerOptions options, benchmark::State& state) {
    HeadlessMachine headless = makeHeadlessMachine(ImageKeeping::none);
    if (!loadForRun(headless, options)) {
        state.SkipWithError(("cannot load " + options.romPath).c_str());
    }
    return headless;
}

RunnerOptions benchOptions(const Program& program, std::uint32_t rate, bool idleStop) {
    RunnerOptions options;
    options.romPath = program.path;
    options.rate = rate;
    options.instructionLimit = program.instructions;
    options.idleStop = idleStop;
    options.rulesByProgram = false; // as --rules tinkerloom: the default rules at `rate`
    return options;
}

void coreLoop(benchmark::State& state, const Program& program, std::uint32_t rate) {
    const RunnerOptions options = benchOptions(program, rate, false);
    const InstructionClock clock{rate};
    for (auto _ : state) {
        state.PauseTiming();
        HeadlessMachine headless = loaded(options, state);
        state.ResumeTiming();
        Machine& machine = *headless.machine;
        std::uint64_t done = 0;
        std::uint64_t pass = 1;
        while (done < program.instructions) {
            std::uint64_t nextPass =
                clock.countBefore(static_cast<std::int64_t>(pass) * timerPassTicks);
            while (nextPass <= done) {
                countTimersDown(machine);
                nextPass = clock.countBefore(static_cast<std::int64_t>(++pass) * timerPassTicks);
            }
            done +=
                executeInstructions(machine, std::min(nextPass, program.instructions) - done, false)
                    .executed;
        }
        benchmark::DoNotOptimize(machine.PC);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * program.instructions));
}

void runnerStoppingOn(benchmark::State& state, const Program& program, std::uint32_t rate,
                      bool idleStop, FaultSet stopOn) {
    RunnerOptions options = benchOptions(program, rate, idleStop);
    options.stopOn = stopOn;
    for (auto _ : state) {
        state.PauseTiming();
        HeadlessMachine headless = loaded(options, state);
        state.ResumeTiming();
        const RunResult run = runInMachineTime(*headless.machine, options);
        if (run.instructions != program.instructions) {
            state.SkipWithError("the run stopped before its limit");
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * program.instructions));
}

void runner(benchmark::State& state, const Program& program, std::uint32_t rate, bool idleStop) {
    runnerStoppingOn(state, program, rate, idleStop, FaultSet{});
}

const std::filesystem::path roms = TINKERLOOM_ROMS_DIR;

// 3-corax+ spends nearly all of these in its final jump to itself; octogon is a game at
// play; the MEGA-CHIP program clears and draws a full-screen sprite every five instructions;
// the SUPER-CHIP one draws two 16 x 16 sprites every 46 instructions.
const Program corax{"corax", (roms / "chip8-test-suite/bin/3-corax+.ch8").string(), 40'000'000};
const Program octogon{"octogon", (roms / "schip-programs/roms/octogon.ch8").string(), 40'000'000};
const Program mega{"megaFullScreen", TINKERLOOM_MEGA_BENCH_IMAGE, 2'000};
const Program extendedSprites{"extendedSprites16x16", TINKERLOOM_EXTENDED_SPRITES_BENCH_IMAGE,
                              4'600'000};

void registerAll() {
    for (const Program* program : {&corax, &octogon, &mega, &extendedSprites}) {
        const std::string name = program->name;
        benchmark::RegisterBenchmark(("Core/" + name + "/rate:1000000000").c_str(), coreLoop,
                                     *program, 1'000'000'000u)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Runner/" + name + "/rate:1000000000").c_str(), runner,
                                     *program, 1'000'000'000u, false)
            ->Unit(benchmark::kMillisecond);
    }
    // With the idle checks on (the program never idles) and at the default rate of 600, where
    // a timer pass or a frame falls every ten instructions.
    benchmark::RegisterBenchmark("Runner/octogon/rate:1000000000/idleChecks", runner, octogon,
                                 1'000'000'000u, true)
        ->Unit(benchmark::kMillisecond);
    // Looking for every fault (--stop-on all, which octogon never meets) before each instruction.
    benchmark::RegisterBenchmark("Runner/octogon/rate:1000000000/stopOnAll", runnerStoppingOn,
                                 octogon, 1'000'000'000u, false, FaultSet::all())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Core/octogon/rate:600", coreLoop, octogon, 600u)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Runner/octogon/rate:600", runner, octogon, 600u, false)
        ->Unit(benchmark::kMillisecond);
}

} // namespace
} // namespace tinkerloom::runner

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tinkerloom::runner::registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
