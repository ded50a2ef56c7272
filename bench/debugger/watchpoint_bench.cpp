// Watchpoints are met after the instruction that wrote into their range. Two ways to know: tell
// the bytes written from the instruction before it runs (bytesWrittenAt, what the stepping
// uses), or copy the ranges before each instruction and compare them after. Both run the same
// loop of stores, arithmetic and jumps with one range that is never written, of 16 and of 256
// bytes, beside the plain instruction loop as the baseline of the same run; and the whole
// continueRunning with such a watchpoint.
#include "core/execute_batch.hpp"
#include "core/machine.hpp"
#include "debugger/memory_writes.hpp"
#include "debugger/stepping.hpp"
#include "testing/recording_presenter.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace tinkerloom {
namespace {

constexpr std::uint32_t watchedFirst = 0x400;
constexpr std::uint64_t instructionsPerIteration = 10000;

struct StoringLoop {
    std::unique_ptr<RecordingPresenter> presenter = std::make_unique<RecordingPresenter>();
    std::unique_ptr<Machine> machine = std::make_unique<Machine>(presenter->frame, *presenter);

    StoringLoop() {
        // ld i, 0x300; add v0, 1; ld [i], v2; add v1, v0; ld b, v1; jp 0x200
        const std::uint16_t loop[] = {0xA300, 0x7001, 0xF255, 0x8104, 0xF133, 0x1200};
        std::uint32_t address = 0x200;
        for (std::uint16_t word : loop) {
            machine->memory[address++] = static_cast<std::uint8_t>(word >> 8);
            machine->memory[address++] = static_cast<std::uint8_t>(word);
        }
        machine->PC = 0x200;
    }
};

void BM_PlainInstructions(benchmark::State& state) {
    StoringLoop rig;
    for (auto _ : state) {
        for (std::uint64_t k = 0; k < instructionsPerIteration; ++k) {
            executeInstruction(*rig.machine);
        }
        benchmark::DoNotOptimize(rig.machine->V[1]);
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * instructionsPerIteration));
}

void BM_WatchByInstructionKind(benchmark::State& state) {
    StoringLoop rig;
    Machine& machine = *rig.machine;
    const std::uint32_t last = watchedFirst + static_cast<std::uint32_t>(state.range(0)) - 1;
    std::uint64_t written = 0;
    for (auto _ : state) {
        for (std::uint64_t k = 0; k < instructionsPerIteration; ++k) {
            const std::optional<WrittenBytes> bytes = bytesWrittenAt(machine);
            executeInstruction(machine);
            written +=
                bytes && bytes->first <= last && bytes->first + bytes->count > watchedFirst ? 1 : 0;
        }
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * instructionsPerIteration));
}

// The whole command, with its look for breakpoints and faults before each instruction.
void BM_ContinueWithAWatchpoint(benchmark::State& state) {
    StoringLoop rig;
    StopSettings stops;
    stops.watchpoints.push_back(
        {watchedFirst, watchedFirst + static_cast<std::uint32_t>(state.range(0)) - 1});
    for (auto _ : state) {
        const StopReason reason = continueRunning(*rig.machine, stops, instructionsPerIteration);
        benchmark::DoNotOptimize(reason.executed);
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * instructionsPerIteration));
}

void BM_WatchByComparingTheRange(benchmark::State& state) {
    StoringLoop rig;
    Machine& machine = *rig.machine;
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> before(size);
    std::uint64_t written = 0;
    for (auto _ : state) {
        for (std::uint64_t k = 0; k < instructionsPerIteration; ++k) {
            const std::uint8_t* range = machine.memory.data() + watchedFirst;
            std::memcpy(before.data(), range, size);
            executeInstruction(machine);
            written += std::memcmp(before.data(), range, size) != 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * instructionsPerIteration));
}

// The core's batch, as a program runs with the debugger closed, and continueRunning with three
// breakpoints the loop never meets, as with the debugger open.
void BM_PlainBatch(benchmark::State& state) {
    StoringLoop rig;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            executeInstructions(*rig.machine, instructionsPerIteration, false).executed);
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * instructionsPerIteration));
}

void BM_ContinueWithThreeBreakpoints(benchmark::State& state) {
    StoringLoop rig;
    StopSettings stops;
    for (const std::uint16_t address : {0x300, 0x480, 0x2FE}) {
        stops.breakpoints.push_back({address, std::nullopt});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            continueRunning(*rig.machine, stops, instructionsPerIteration).executed);
    }
    state.SetItemsProcessed(
        static_cast<std::int64_t>(state.iterations() * instructionsPerIteration));
}

BENCHMARK(BM_PlainInstructions);
BENCHMARK(BM_PlainBatch);
BENCHMARK(BM_ContinueWithThreeBreakpoints);
BENCHMARK(BM_WatchByInstructionKind)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_ContinueWithAWatchpoint)->Arg(16);
BENCHMARK(BM_WatchByComparingTheRange)->Arg(16)->Arg(256)->Arg(4096);

} // namespace
} // namespace tinkerloom
