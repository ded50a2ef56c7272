#include "tools/runner/simulated_run.hpp"

#include "core/pacing.hpp"
#include "core/execute_batch.hpp"
#include "tools/runner/instruction_clock.hpp"
#include "tools/runner/instruction_trace.hpp"
#include "tools/runner/key_schedule.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

namespace tinkerloom::runner {

namespace {

std::int64_t readFixedCalendar() {
    return fixedCalendarSeconds;
}

// Why a batch of instructions ended before its count.
enum class BatchStop : std::uint8_t { none, selfJump, keyWait, megaModeLeft };

struct BatchEnd {
    std::uint64_t executed = 0;
    BatchStop stop = BatchStop::none;
};

// After an instruction that left PC where it was: a 1NNN that jumped to itself, or an FX0A
// that found no key and will run again (as the core's batch judges them). Anything else (a
// call or BNNN to itself) goes on.
BatchStop idleStopAfter(const Machine& machine) {
    if ((machine.opcode & 0xF000) == 0x1000) {
        return BatchStop::selfJump;
    }
    if ((machine.opcode & 0xF0FF) == 0xF00A) {
        return BatchStop::keyWait;
    }
    return BatchStop::none;
}

// While an overdue frame waits for smooth mode to end, every instruction is followed by a
// look at megaMode: megaSmooth does not change during a run, and only 0010 clears megaMode.
template <bool checkIdle>
BatchEnd runWatchingMegaMode(Machine& machine, std::uint64_t count) {
    for (std::uint64_t done = 1; done <= count; ++done) {
        [[maybe_unused]] const std::uint16_t address = machine.PC;
        executeInstruction(machine);
        if constexpr (checkIdle) {
            if (machine.PC == address) [[unlikely]] {
                if (const BatchStop stop = idleStopAfter(machine); stop != BatchStop::none) {
                    return {done, stop};
                }
            }
        }
        if (machine.megaMode == 0) [[unlikely]] {
            return {done, BatchStop::megaModeLeft};
        }
    }
    return {count, BatchStop::none};
}

BatchEnd runTracedBatch(Machine& machine, std::uint64_t count, bool checkIdle, bool watchMegaMode,
                        InstructionTrace& trace) {
    for (std::uint64_t done = 1; done <= count; ++done) {
        const std::uint16_t address = machine.PC;
        const std::uint16_t word = fetchInstructionWord(machine, address);
        executeInstruction(machine);
        traceInstruction(trace, address, word, machine);
        if (checkIdle && machine.PC == address) {
            if (const BatchStop stop = idleStopAfter(machine); stop != BatchStop::none) {
                return {done, stop};
            }
        }
        if (watchMegaMode && machine.megaMode == 0) {
            return {done, BatchStop::megaModeLeft};
        }
    }
    return {count, BatchStop::none};
}

BatchEnd runInstructions(Machine& machine, std::uint64_t count, bool checkIdle, bool watchMegaMode,
                         InstructionTrace* trace) {
    if (trace != nullptr) {
        return runTracedBatch(machine, count, checkIdle, watchMegaMode, *trace);
    }
    if (watchMegaMode) {
        return checkIdle ? runWatchingMegaMode<true>(machine, count)
                         : runWatchingMegaMode<false>(machine, count);
    }
    // The common case: the core's own batch, which keeps PC in a register.
    const BatchResult batch = executeInstructions(machine, count, checkIdle);
    switch (batch.idle) {
    case IdleState::selfJump:
        return {batch.executed, BatchStop::selfJump};
    case IdleState::keyWait:
        return {batch.executed, BatchStop::keyWait};
    case IdleState::running:
        break;
    }
    return {batch.executed, BatchStop::none};
}

// The frame clock next falls due at the first tick after a whole frame period.
std::int64_t nextFrameTick(const Machine& machine) {
    return machine.lastFrameTick + machine.framePeriod + 1;
}

// Reads the wall clock only every `chunk` instructions, with `chunk` adapted so that a read
// comes every millisecond or so whatever the instructions cost.
struct BenchTimer {
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    Clock::time_point lastCheck = start;
    double budgetSeconds = 0;
    std::uint64_t chunk = 1024;
    std::uint64_t checkAt = 0;
};

bool benchTimeIsUp(BenchTimer& bench, std::uint64_t executed) {
    const BenchTimer::Clock::time_point now = BenchTimer::Clock::now();
    if (std::chrono::duration<double>(now - bench.start).count() >= bench.budgetSeconds) {
        return true;
    }
    const auto sinceLastCheck = now - bench.lastCheck;
    if (sinceLastCheck < std::chrono::milliseconds(1) && bench.chunk < (1ULL << 30)) {
        bench.chunk *= 2;
    } else if (sinceLastCheck > std::chrono::milliseconds(4) && bench.chunk > 1) {
        bench.chunk /= 2;
    }
    bench.lastCheck = now;
    bench.checkAt = executed + bench.chunk;
    return false;
}

} // namespace

HeadlessMachine makeHeadlessMachine(std::uint64_t keptPresentation) {
    HeadlessMachine headless;
    headless.presenter = std::make_unique<SoftwarePresenter>();
    headless.presenter->keptPresentation = keptPresentation;
    headless.machine = std::make_unique<Machine>(headless.presenter->frame, *headless.presenter);
    headless.machine->calendarClock = &readFixedCalendar;
    initialisePacing(*headless.machine, 0, machineTicksPerSecond);
    return headless;
}

LoadResult loadForRun(HeadlessMachine& headless, const RunnerOptions& options) {
    Machine& machine = *headless.machine;
    LoadResult loaded = loadProgram(machine, options.romPath);
    if (loaded) {
        prepareForRun(headless, options);
    }
    return loaded;
}

void prepareForRun(HeadlessMachine& headless, const RunnerOptions& options) {
    Machine& machine = *headless.machine;
    reset(machine);
    setCpuRate(machine, options.rate);
    setFrameRate(machine, options.fps);
    machine.megaSmooth = options.megaSmooth ? 1 : 0;
    for (const Poke& poke : options.pokes) {
        machine.memory[poke.address] = poke.value;
    }
}

const char* stopReasonName(StopReason reason) {
    switch (reason) {
    case StopReason::limit:
        return "limit";
    case StopReason::selfJump:
        return "self-jump";
    case StopReason::keyWait:
        return "key-wait";
    case StopReason::benchTime:
        return "time";
    }
    return "limit";
}

RunResult runInMachineTime(Machine& machine, const RunnerOptions& options,
                           InstructionTrace* trace) {
    constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();
    const InstructionClock clock{options.rate};
    const std::uint64_t limit = effectiveInstructionLimit(options);
    KeySchedule keys = makeKeySchedule(options.keyHolds);

    RunResult result;
    std::uint64_t& executed = result.instructions;

    TickSchedule timerPasses(clock, timerPassTicks, timerPassTicks);
    const std::int64_t framePeriodTicks = machine.framePeriod + 1;
    TickSchedule frames(clock, nextFrameTick(machine), framePeriodTicks);
    // The frame clock fell due in a smooth step and waits for mega mode to end.
    bool frameOverdue = false;
    // FX0A waits with no key held, and a press is still to come: until the next key event
    // nothing can change that, so the idle checks rest.
    bool waitingForKeyPress = false;

    BenchTimer bench;
    if (options.benchSeconds) {
        bench.budgetSeconds = *options.benchSeconds;
        bench.checkAt = bench.chunk;
    }
    auto finish = [&](StopReason reason) {
        result.stop = reason;
        if (options.benchSeconds) {
            result.wallSeconds =
                std::chrono::duration<double>(BenchTimer::Clock::now() - bench.start).count();
        }
        return result;
    };
    // Returns true when the run ends with this batch's stop.
    auto ends = [&](BatchStop stop) {
        if (stop == BatchStop::keyWait && keyPressPending(keys)) {
            waitingForKeyPress = true;
            return false;
        }
        return stop == BatchStop::selfJump || stop == BatchStop::keyWait;
    };
    auto scheduleNextFrame = [&] {
        if (machine.lastFrameTick == frames.tick) {
            frames.advance(); // served on time: the next falls a whole period later
        } else {
            frames = TickSchedule(clock, nextFrameTick(machine), framePeriodTicks);
        }
    };

    for (;;) {
        if (executed >= limit) {
            return finish(StopReason::limit);
        }
        if (options.benchSeconds && executed >= bench.checkAt && benchTimeIsUp(bench, executed)) {
            return finish(StopReason::benchTime);
        }

        // Everything that happens between the last instruction and the next one.
        if (nextKeyEventInstruction(keys) <= executed) {
            applyKeyEvents(keys, machine, executed);
            waitingForKeyPress = false;
        }
        while (timerPasses.countBefore() <= executed) {
            countTimersDown(machine);
            timerPasses.advance();
        }
        const bool checkIdle = options.idleStop && !waitingForKeyPress;
        if (frameOverdue && machine.megaMode == 0) {
            // The first step after the instruction that left mega mode.
            runFrameClock(machine, clock.tickAfter(executed - 1), false);
            frameOverdue = false;
            scheduleNextFrame();
        }
        if (!frameOverdue && frames.countBefore() <= executed) {
            const bool smoothAtStepStart = isSmoothStep(machine);
            if (frames.instructionRunsAt()) {
                const BatchEnd end = runInstructions(machine, 1, checkIdle, false, trace);
                executed += end.executed;
                if (ends(end.stop)) {
                    return finish(end.stop == BatchStop::selfJump ? StopReason::selfJump
                                                                  : StopReason::keyWait);
                }
                if (executed >= limit) {
                    return finish(StopReason::limit); // nothing happens after the last one
                }
            }
            if (runFrameClock(machine, frames.tick, smoothAtStepStart)) {
                scheduleNextFrame();
            } else {
                frameOverdue = true;
            }
            continue;
        }

        std::uint64_t batchEnd =
            std::min({limit, timerPasses.countBefore(), nextKeyEventInstruction(keys),
                      frameOverdue ? never : frames.countBefore()});
        if (options.benchSeconds) {
            batchEnd = std::min(batchEnd, bench.checkAt);
        }
        const BatchEnd end =
            runInstructions(machine, batchEnd - executed, checkIdle, frameOverdue, trace);
        executed += end.executed;
        if (ends(end.stop)) {
            return finish(end.stop == BatchStop::selfJump ? StopReason::selfJump
                                                          : StopReason::keyWait);
        }
    }
}

} // namespace tinkerloom::runner
