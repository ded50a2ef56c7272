// A breakpoint's condition is evaluated each time its address is reached: holds() on typical
// conditions, next to the same test written in C++ and measured in the same run. Every case
// also counts the heap allocations made while it runs (there should be none).
#include "bench/heap_allocations.hpp"
#include "debugger/condition.hpp"
#include "testing/recording_presenter.hpp"

#include <benchmark/benchmark.h>
#include <memory>
#include <variant>

namespace tinkerloom {
namespace {

struct Rig {
    std::unique_ptr<RecordingPresenter> presenter = std::make_unique<RecordingPresenter>();
    std::unique_ptr<Machine> machine = std::make_unique<Machine>(presenter->frame, *presenter);

    Rig() {
        machine->I = 0x300;
        machine->V[3] = 0x10;
        machine->V[0xF] = 1;
        machine->memory[0x301] = 0x80;
    }
};

// The machine changes between evaluations as a running program's would, so that neither
// side can be worked out once.
template <typename Test>
void runCase(benchmark::State& state, Test&& test) {
    Rig rig;
    Machine& machine = *rig.machine;
    const std::uint64_t allocationsBefore = bench::heapAllocations();
    std::uint64_t held = 0;
    for (auto _ : state) {
        machine.V[0xF] ^= 1;
        held += test(machine) ? 1 : 0;
        benchmark::DoNotOptimize(held);
    }
    state.counters["allocations"] =
        static_cast<double>(bench::heapAllocations() - allocationsBefore);
    state.SetItemsProcessed(state.iterations());
}

void conditionCase(benchmark::State& state, const char* text) {
    const auto parsed = parseCondition(text);
    if (!std::holds_alternative<Condition>(parsed)) {
        state.SkipWithError(std::get<ConditionError>(parsed).message.c_str());
        return;
    }
    const Condition& condition = std::get<Condition>(parsed);
    runCase(state, [&](const Machine& machine) { return holds(condition, machine); });
}

void BM_RegistersCondition(benchmark::State& state) {
    conditionCase(state, "I >= 0x300 && VF != 0");
}
void BM_RegistersInCpp(benchmark::State& state) {
    runCase(state, [](const Machine& machine) { return machine.I >= 0x300 && machine.V[15] != 0; });
}

void BM_MemoryCondition(benchmark::State& state) {
    conditionCase(state, "[I+1] & 0x80 != 0 && (V3 == 0x10 || VF == 0)");
}
void BM_MemoryInCpp(benchmark::State& state) {
    runCase(state, [](const Machine& machine) {
        return (machine.memory[(machine.I + 1) & 0x1FFFFFF] & 0x80) != 0 &&
               (machine.V[3] == 0x10 || machine.V[15] == 0);
    });
}

BENCHMARK(BM_RegistersCondition);
BENCHMARK(BM_RegistersInCpp);
BENCHMARK(BM_MemoryCondition);
BENCHMARK(BM_MemoryInCpp);

} // namespace
} // namespace tinkerloom

BENCHMARK_MAIN();
