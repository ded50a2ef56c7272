// executeInstruction on typical instruction streams, reported as instructions per second,
// next to a bare table-dispatch loop of the same shape measured in the same run. Every case
// also counts heap allocations made while it runs (there should be none).
#include "bench/heap_allocations.hpp"
#include "core/execute_batch.hpp"
#include "core/machine.hpp"
#include "core/rule_set.hpp"
#include "display/display_modes.hpp"
#include "display/plane_blend.hpp"
#include "testing/recording_presenter.hpp"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tinkerloom {
namespace {

struct Rig {
    std::unique_ptr<RecordingPresenter> presenter = std::make_unique<RecordingPresenter>();
    std::unique_ptr<Machine> machine = std::make_unique<Machine>(presenter->frame, *presenter);

    explicit Rig(const std::vector<std::uint16_t>& program) {
        reset(*machine);
        std::uint32_t address = programStart;
        for (std::uint16_t word : program) {
            machine->memory[address++] = static_cast<std::uint8_t>(word >> 8);
            machine->memory[address++] = static_cast<std::uint8_t>(word);
        }
    }
};

// One executeInstruction at a time, or (batched) 1024 at a time through executeInstructions.
void runCase(benchmark::State& state, Rig& rig, bool batched = false) {
    Machine& machine = *rig.machine;
    constexpr int batch = 1024;
    const std::uint64_t allocationsBefore = bench::heapAllocations();
    for (auto _ : state) {
        if (batched) {
            executeInstructions(machine, batch, false);
        } else {
            for (int k = 0; k < batch; ++k) {
                executeInstruction(machine);
            }
        }
        benchmark::ClobberMemory();
    }
    const auto allocations = static_cast<double>(bench::heapAllocations() - allocationsBefore);
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate);
    state.counters["allocations"] = allocations;
}

// 6XNN, 7XNN, 8XY4, 8XY3, ANNN, 3XNN (not taken), 1NNN back to the start.
void RegisterAndFlowMix(benchmark::State& state) {
    Rig rig({0x6105, 0x7203, 0x8124, 0x8313, 0xA456, 0x30FF, 0x1200});
    runCase(state, rig);
}

// A one-instruction jump loop: 1200 at 0x200.
void JumpToItself(benchmark::State& state) {
    Rig rig({0x1200});
    runCase(state, rig);
}

void RegisterAndFlowMixBatched(benchmark::State& state) {
    Rig rig({0x6105, 0x7203, 0x8124, 0x8313, 0xA456, 0x30FF, 0x1200});
    runCase(state, rig, true);
}

void JumpToItselfBatched(benchmark::State& state) {
    Rig rig({0x1200});
    runCase(state, rig, true);
}

// A game waiting for the delay timer: F007, 3000 (not taken while the timer runs), 1200.
void DelayTimerPollBatched(benchmark::State& state) {
    Rig rig({0xF007, 0x3000, 0x1200});
    rig.machine->delayTimer.store(200, std::memory_order_relaxed);
    runCase(state, rig, true);
}

// Fills `count` sprite bytes at 0x300 with a pattern of about half its bits set, and points
// I at them.
void placeSpriteRows(Rig& rig, int count) {
    rig.machine->I = 0x300;
    for (int k = 0; k < count; ++k)
        rig.machine->memory[0x300 + k] = static_cast<std::uint8_t>(0xA5 ^ k);
}

// Block-mode sprites at moving places: 7007 then DXYN, in the mode that `enterMode` selects
// (nothing for lores), then the jump back.
void blockSpriteCase(benchmark::State& state, void (*enterMode)(Machine&), std::uint16_t draw,
                     int spriteBytes) {
    Rig rig({0x7007, draw, 0x1200});
    if (enterMode != nullptr) {
        enterMode(*rig.machine);
        rig.machine->PC = programStart;
    }
    placeSpriteRows(rig, spriteBytes);
    runCase(state, rig);
}

// 8 x 15 lores sprites at moving places: 7007, D01F, 1200.
void LoresSprite8x15(benchmark::State& state) {
    blockSpriteCase(state, nullptr, 0xD01F, 15);
}

// 8 x 6 lores sprites: 7007, D016, 1200.
void LoresSprite8x6(benchmark::State& state) {
    blockSpriteCase(state, nullptr, 0xD016, 6);
}

// 16 x 16 sprites at 128 x 64: 7007, D010, 1200 after 00FF.
void ExtendedSprite16x16(benchmark::State& state) {
    blockSpriteCase(state, enterExtendedMode, 0xD010, 32);
}

// 8 x 1 sprites at 128 x 64: 7007, D011, 1200 after 00FF.
void ExtendedSprite8x1(benchmark::State& state) {
    blockSpriteCase(state, enterExtendedMode, 0xD011, 1);
}

// Two 16 x 16 sprites at 128 x 64 in a loop of 46 instructions, the other 44 register
// instructions, as a game's main loop draws: 00FF first, then the loop below. Both sprites move
// sideways, wrapping at the right edge; their rows stay within the screen (VY & 0x2F).
void ExtendedSprite16x16Loop(benchmark::State& state) {
    const std::vector<std::uint16_t> filler = {0x6405, 0x7503, 0x8454, 0x8643, 0x8761,
                                               0x8872, 0x3BFF, 0x8980, 0x7A11, 0x8A94};
    std::vector<std::uint16_t> program = {0xA300, 0x7007, 0x7101, 0x6C2F, 0x81C2, 0xD010};
    for (int k = 0; k < 20; ++k)
        program.push_back(filler[k % filler.size()]);
    program.insert(program.end(), {0x7203, 0x7302, 0x83C2, 0xD230});
    for (int k = 0; k < 15; ++k)
        program.push_back(filler[k % filler.size()]);
    program.push_back(0x1200);
    Rig rig(program);
    enterExtendedMode(*rig.machine);
    placeSpriteRows(rig, 32);
    runCase(state, rig);
}

// A full-screen 256 x 192 mega sprite: 0011, then D000 and 1202 in a loop.
void MegaSpriteFullScreen(benchmark::State& state) {
    Rig rig({0x0011, 0x0300, 0x04C0, 0xD000, 0x1206});
    rig.machine->I = 0x1000;
    for (int k = 0; k < 256 * 192; ++k)
        rig.machine->memory[0x1000 + k] = static_cast<std::uint8_t>(k * 7);
    for (int k = 0; k < 3; ++k)
        executeInstruction(*rig.machine);
    runCase(state, rig);
}

// A scroll instruction and a jump back to it, in one of the four modes, over a screen on
// which sprites were drawn in that mode first. 00BN, scrolling up on other machines, does
// nothing here; it stands for the fourth scroll instruction.
enum class ScrollMode { lores, hires, extended, mega };

void ScrollCase(benchmark::State& state, ScrollMode mode, std::uint16_t scroll) {
    Rig rig({0x6000, 0x6100, 0xD01F, 0x7011, 0x7105, 0xD01F, 0x7023, 0xD01F, scroll, 0x1210});
    Machine& machine = *rig.machine;
    switch (mode) {
    case ScrollMode::lores:
        break;
    case ScrollMode::hires:
        enterHiresMode(machine);
        break;
    case ScrollMode::extended:
        enterExtendedMode(machine);
        break;
    case ScrollMode::mega:
        enterMegaMode(machine);
        machine.spriteWidth = 24;
        machine.spriteHeight = 15;
        break;
    }
    machine.PC = programStart;
    machine.I = 0x400;
    for (int k = 0; k < 24 * 15; ++k)
        machine.memory[0x400 + k] = static_cast<std::uint8_t>(0xA5 ^ k);
    for (int k = 0; k < 8; ++k)
        executeInstruction(machine);
    runCase(state, rig);
}

// The rule sets: the same register and flow mix and sprite loops with each platform's
// handlers in the tables. A draw that waits for the display would wait here for a timer pass
// that never comes, so the sprite loops measure the drawing itself, without the wait.
void applyRules(Rig& rig, Platform platform) {
    RuleSet rules = defaultRuleSet(platform);
    rules.quirks.waitForDisplay = false;
    applyRuleSet(*rig.machine, rules);
    reset(*rig.machine);
}

// The XO-CHIP scrolls, which move only the selected planes, under XO-CHIP's rules: the same
// loop as ScrollCase over sprites drawn on both planes, then the planes of `planeMask`
// selected (FN01) for the scrolls. 00DN scrolls up here.
void XoScrollCase(benchmark::State& state, bool extended, unsigned planeMask,
                  std::uint16_t scroll) {
    const auto select = static_cast<std::uint16_t>(0xF001 | planeMask << 8);
    Rig rig({0xF301, 0x6000, 0x6100, 0xD01F, 0x7011, 0x7105, 0xD01F, 0x7023, 0xD01F, select, scroll,
             0x1214});
    applyRules(rig, Platform::xoChip);
    Machine& machine = *rig.machine;
    if (extended) {
        enterExtendedMode(machine);
    }
    machine.I = 0x400;
    for (int k = 0; k < 2 * 15; ++k)
        machine.memory[0x400 + k] = static_cast<std::uint8_t>(0xA5 ^ k);
    for (int k = 0; k < 10; ++k)
        executeInstruction(machine);
    runCase(state, rig);
}

// The blend under the XO-CHIP scrolls, kernel by kernel, on a display memory moved eight
// columns sideways (a scroll right in 128 x 64), next to the block move of a SUPER-CHIP
// scroll right over the same bytes: bytes per second, and the kernels the processor lacks are
// skipped.
void PlaneBlendKernel(benchmark::State& state, BlendKernel kernel) {
    if (!blendKernelAvailable(kernel)) {
        state.SkipWithError("this processor cannot run the kernel");
        return;
    }
    auto display = std::make_unique<std::array<std::uint8_t, displaySize>>();
    for (std::size_t k = 0; k < displaySize; ++k)
        (*display)[k] = static_cast<std::uint8_t>(k * 7 % 4);
    constexpr std::size_t shift = 8 * displayHeight;
    for (auto _ : state) {
        blendPlanes(display->data() + shift, displaySize - shift, shift, 1, kernel);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(displaySize - shift));
}

void BlockMoveBaseline(benchmark::State& state) {
    auto display = std::make_unique<std::array<std::uint8_t, displaySize>>();
    constexpr std::size_t shift = 8 * displayHeight;
    for (auto _ : state) {
        std::memmove(display->data() + shift, display->data(), displaySize - shift);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(displaySize - shift));
}

void RuleSetMix(benchmark::State& state, Platform platform, bool batched) {
    Rig rig({0x6105, 0x7203, 0x8124, 0x8313, 0xA456, 0x30FF, 0x1200});
    applyRules(rig, platform);
    runCase(state, rig, batched);
}

void RuleSetSprite(benchmark::State& state, Platform platform, bool extended, std::uint16_t draw,
                   int spriteBytes, bool batched = false) {
    Rig rig({0x7007, draw, 0x1200});
    applyRules(rig, platform);
    if (extended) {
        enterExtendedMode(*rig.machine);
    }
    placeSpriteRows(rig, spriteBytes);
    runCase(state, rig, batched);
}

void RuleSetLoresSprite8x15(benchmark::State& state, Platform platform, bool batched) {
    RuleSetSprite(state, platform, false, 0xD01F, 15, batched);
}

void RuleSetExtendedSprite16x16(benchmark::State& state, Platform platform) {
    RuleSetSprite(state, platform, true, 0xD010, 32);
}

// Each of them under every platform, named by its short name; the 16 x 16 sprite in 128 x 64
// where the platform has that mode. The Batched cases run the mix and the lores sprite through
// executeInstructions, as the runner does.
[[maybe_unused]] const bool ruleSetBenchmarksRegistered = [] {
    for (const PlatformRow& row : platformTable) {
        const std::string name(row.shortName);
        benchmark::RegisterBenchmark(("RuleSetMix/" + name).c_str(), RuleSetMix, row.platform,
                                     false);
        benchmark::RegisterBenchmark(("RuleSetMixBatched/" + name).c_str(), RuleSetMix,
                                     row.platform, true);
        benchmark::RegisterBenchmark(("RuleSetLoresSprite8x15/" + name).c_str(),
                                     RuleSetLoresSprite8x15, row.platform, false);
        benchmark::RegisterBenchmark(("RuleSetLoresSprite8x15Batched/" + name).c_str(),
                                     RuleSetLoresSprite8x15, row.platform, true);
        if (row.instructions.extendedMode) {
            benchmark::RegisterBenchmark(("RuleSetExtendedSprite16x16/" + name).c_str(),
                                         RuleSetExtendedSprite16x16, row.platform);
        }
    }
    return true;
}();

// The baseline: a bare table-dispatch loop of the same shape as executeInstruction (fetch a
// big-endian word, advance the counter, call through a 16-entry table), running the same
// register and flow mix on a minimal record.
struct BareMachine {
    std::uint8_t memory[0x10000];
    std::uint8_t V[16];
    std::uint16_t PC;
    std::uint16_t opcode;
    std::uint32_t I;
    void (*table[16])(BareMachine&);
};

void bareIgnore(BareMachine&) {}
void bareJump(BareMachine& m) {
    m.PC = m.opcode & 0xFFF;
}
void bareSkipEqual(BareMachine& m) {
    if (m.V[(m.opcode >> 8) & 0xF] == (m.opcode & 0xFF))
        m.PC = static_cast<std::uint16_t>(m.PC + 2);
}
void bareLoad(BareMachine& m) {
    m.V[(m.opcode >> 8) & 0xF] = static_cast<std::uint8_t>(m.opcode);
}
void bareAdd(BareMachine& m) {
    m.V[(m.opcode >> 8) & 0xF] = static_cast<std::uint8_t>(m.V[(m.opcode >> 8) & 0xF] + m.opcode);
}
void bareIndex(BareMachine& m) {
    m.I = m.opcode & 0xFFF;
}
void bareEight(BareMachine& m) {
    auto& x = m.V[(m.opcode >> 8) & 0xF];
    const auto y = m.V[(m.opcode >> 4) & 0xF];
    if ((m.opcode & 0xF) == 4) {
        const unsigned sum = x + y;
        m.V[15] = sum > 255;
        x = static_cast<std::uint8_t>(sum);
    } else {
        x = static_cast<std::uint8_t>(x ^ y);
    }
}

void BareTableDispatchBaseline(benchmark::State& state) {
    auto bare = std::make_unique<BareMachine>();
    for (auto& entry : bare->table)
        entry = bareIgnore;
    bare->table[1] = bareJump;
    bare->table[3] = bareSkipEqual;
    bare->table[6] = bareLoad;
    bare->table[7] = bareAdd;
    bare->table[8] = bareEight;
    bare->table[0xA] = bareIndex;
    const std::uint16_t program[] = {0x6105, 0x7203, 0x8124, 0x8313, 0xA456, 0x30FF, 0x1200};
    std::uint16_t address = 0x200;
    for (std::uint16_t word : program) {
        bare->memory[address++] = static_cast<std::uint8_t>(word >> 8);
        bare->memory[address++] = static_cast<std::uint8_t>(word);
    }
    bare->PC = 0x200;
    BareMachine& m = *bare;
    constexpr int batch = 1024;
    for (auto _ : state) {
        for (int k = 0; k < batch; ++k) {
            const std::uint16_t pc = m.PC;
            m.opcode = static_cast<std::uint16_t>((m.memory[pc] << 8) |
                                                  m.memory[static_cast<std::uint16_t>(pc + 1)]);
            m.PC = static_cast<std::uint16_t>(pc + 2);
            m.table[m.opcode >> 12](m);
        }
        benchmark::ClobberMemory();
    }
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate);
}

BENCHMARK(BareTableDispatchBaseline);
BENCHMARK(RegisterAndFlowMix);
BENCHMARK(JumpToItself);
BENCHMARK(RegisterAndFlowMixBatched);
BENCHMARK(JumpToItselfBatched);
BENCHMARK(DelayTimerPollBatched);
BENCHMARK(LoresSprite8x15);
BENCHMARK(LoresSprite8x6);
BENCHMARK(ExtendedSprite16x16);
BENCHMARK(ExtendedSprite8x1);
BENCHMARK(ExtendedSprite16x16Loop);
BENCHMARK(MegaSpriteFullScreen);
BENCHMARK_CAPTURE(ScrollCase, Down1Lores, ScrollMode::lores, 0x00C1);
BENCHMARK_CAPTURE(ScrollCase, RightLores, ScrollMode::lores, 0x00FB);
BENCHMARK_CAPTURE(ScrollCase, LeftLores, ScrollMode::lores, 0x00FC);
BENCHMARK_CAPTURE(ScrollCase, Up1Lores, ScrollMode::lores, 0x00B1);
BENCHMARK_CAPTURE(ScrollCase, Down1Hires, ScrollMode::hires, 0x00C1);
BENCHMARK_CAPTURE(ScrollCase, RightHires, ScrollMode::hires, 0x00FB);
BENCHMARK_CAPTURE(ScrollCase, LeftHires, ScrollMode::hires, 0x00FC);
BENCHMARK_CAPTURE(ScrollCase, Up1Hires, ScrollMode::hires, 0x00B1);
BENCHMARK_CAPTURE(ScrollCase, Down1Extended, ScrollMode::extended, 0x00C1);
BENCHMARK_CAPTURE(ScrollCase, RightExtended, ScrollMode::extended, 0x00FB);
BENCHMARK_CAPTURE(ScrollCase, LeftExtended, ScrollMode::extended, 0x00FC);
BENCHMARK_CAPTURE(ScrollCase, Up1Extended, ScrollMode::extended, 0x00B1);
BENCHMARK_CAPTURE(ScrollCase, Down1Mega, ScrollMode::mega, 0x00C1);
BENCHMARK_CAPTURE(ScrollCase, RightMega, ScrollMode::mega, 0x00FB);
BENCHMARK_CAPTURE(ScrollCase, LeftMega, ScrollMode::mega, 0x00FC);
BENCHMARK_CAPTURE(ScrollCase, Up1Mega, ScrollMode::mega, 0x00B1);
BENCHMARK(BlockMoveBaseline);
BENCHMARK_CAPTURE(PlaneBlendKernel, Portable, BlendKernel::portable);
BENCHMARK_CAPTURE(PlaneBlendKernel, Avx2, BlendKernel::avx2);
BENCHMARK_CAPTURE(PlaneBlendKernel, Avx512, BlendKernel::avx512);
BENCHMARK_CAPTURE(XoScrollCase, Down1Lores, false, 1, 0x00C1);
BENCHMARK_CAPTURE(XoScrollCase, Up1Lores, false, 1, 0x00D1);
BENCHMARK_CAPTURE(XoScrollCase, RightLores, false, 1, 0x00FB);
BENCHMARK_CAPTURE(XoScrollCase, LeftLores, false, 1, 0x00FC);
BENCHMARK_CAPTURE(XoScrollCase, Down1Extended, true, 1, 0x00C1);
BENCHMARK_CAPTURE(XoScrollCase, Up1Extended, true, 1, 0x00D1);
BENCHMARK_CAPTURE(XoScrollCase, RightExtended, true, 1, 0x00FB);
BENCHMARK_CAPTURE(XoScrollCase, LeftExtended, true, 1, 0x00FC);
BENCHMARK_CAPTURE(XoScrollCase, Down1ExtendedBothPlanes, true, 3, 0x00C1);
BENCHMARK_CAPTURE(XoScrollCase, RightExtendedBothPlanes, true, 3, 0x00FB);

} // namespace
} // namespace tinkerloom

BENCHMARK_MAIN();
