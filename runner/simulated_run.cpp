#include "runner/simulated_run.hpp"

#include "core/execute_batch.hpp"
#include "core/faults.hpp"
#include "core/instructions.hpp"
#include "core/pacing.hpp"
#include "core/watched_batch.hpp"
#include "key_schedule.hpp"
#include "runner/instruction_clock.hpp"
#include "runner/instruction_trace.hpp"
#include "session/program_file.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <utility>

namespace tinkerloom::runner {

namespace {

std::int64_t readFixedCalendar() {
    return fixedCalendarSeconds;
}

// Why a batch of instructions ended before its count.
enum class BatchStop : std::uint8_t { none, selfJump, keyWait, megaModeLeft, traceFailed, fault };

struct BatchEnd {
    std::uint64_t executed = 0;
    BatchStop stop = BatchStop::none;
};

// After an instruction that left PC where it was: a 1NNN that jumped to itself, or an FX0A
// that found no key and will run again (as the core's batch judges them). Anything else (a
// call or BNNN to itself) goes on.
BatchStop idleStopAfter(const Machine& machine) {
    if ((machine.opcode & 0xF000) == 0x1000 || machine.opcode == 0x00FD) {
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
        if (trace.failed) [[unlikely]] {
            return {done, BatchStop::traceFailed}; // what follows would be lost as well
        }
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

// The batch stop of a core batch's, the history's or the watched batch's idle state.
BatchStop batchStopOf(IdleState stop) {
    switch (stop) {
    case IdleState::selfJump:
        return BatchStop::selfJump;
    case IdleState::keyWait:
        return BatchStop::keyWait;
    case IdleState::running:
        break;
    }
    return BatchStop::none;
}

// Through the history. While an instruction may present (a clear in smooth mega mode) or mega
// mode is watched, one at a time, each followed by its look and by a note of the presentations.
BatchEnd runRecordedInstructions(Machine& machine, std::uint64_t count, bool checkIdle,
                                 bool watchMegaMode, RecordedRun& recording) {
    debugger::RewindHistory& history = recording.history;
    if (!watchMegaMode && !isSmoothStep(machine)) {
        const debugger::RecordedBatch batch =
            debugger::runRecorded(history, machine, count, checkIdle);
        return {batch.executed, batchStopOf(batch.stop)};
    }
    for (std::uint64_t done = 1; done <= count; ++done) {
        const debugger::RecordedBatch one = debugger::runRecorded(history, machine, 1, checkIdle);
        notePresentCount(recording, 2 * history.position);
        if (one.stop != IdleState::running) {
            return {done, batchStopOf(one.stop)};
        }
        if (watchMegaMode && machine.megaMode == 0) {
            return {done, BatchStop::megaModeLeft};
        }
    }
    return {count, BatchStop::none};
}

BatchEnd runInstructions(Machine& machine, std::uint64_t count, bool checkIdle, bool watchMegaMode,
                         InstructionTrace* trace, RecordedRun* recording) {
    if (recording != nullptr) {
        return runRecordedInstructions(machine, count, checkIdle, watchMegaMode, *recording);
    }
    if (trace != nullptr) {
        return runTracedBatch(machine, count, checkIdle, watchMegaMode, *trace);
    }
    if (watchMegaMode) {
        return checkIdle ? runWatchingMegaMode<true>(machine, count)
                         : runWatchingMegaMode<false>(machine, count);
    }
    // The common case: the core's own batch, which keeps PC in a register.
    const BatchResult batch = executeInstructions(machine, count, checkIdle);
    return {batch.executed, batchStopOf(batch.idle)};
}

// With faults to stop at, the run stops before the first instruction that meets one: the
// core's watched batch, or with a trace or while mega mode is watched one instruction at a
// time, each after a look. Without, the batches above run as they are.
BatchStop batchStopOf(const WatchedBatchResult& watched) {
    return watched.fault ? BatchStop::fault : batchStopOf(watched.batch.idle);
}

struct CheckedBatchEnd {
    BatchEnd batch;
    std::optional<FaultReport> fault; // for BatchStop::fault
};

CheckedBatchEnd runStoppingAtFaults(Machine& machine, std::uint64_t count, bool checkIdle,
                                    bool watchMegaMode, InstructionTrace* trace,
                                    RecordedRun* recording, FaultSet stops) {
    if (stops.empty()) {
        return {runInstructions(machine, count, checkIdle, watchMegaMode, trace, recording),
                std::nullopt};
    }
    if (trace == nullptr && recording == nullptr && !watchMegaMode) {
        const WatchedBatchResult watched =
            executeInstructionsWatching(machine, count, checkIdle, stops);
        return {{watched.batch.executed, batchStopOf(watched)}, watched.fault};
    }
    for (std::uint64_t done = 0; done < count; ++done) {
        if (std::optional<FaultReport> fault = faultAt(machine, stops)) {
            return {{done, BatchStop::fault}, fault};
        }
        const BatchEnd step =
            runInstructions(machine, 1, checkIdle, watchMegaMode, trace, recording);
        if (step.stop != BatchStop::none) {
            return {{done + step.executed, step.stop}, std::nullopt};
        }
    }
    return {{count, BatchStop::none}, std::nullopt};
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

RulesChoice rulesChoiceOf(const RunnerOptions& options) {
    return RulesChoice{options.rulesByProgram, options.rules.platform};
}

namespace {

// After the session's load: the rate in force, then the frame rate, Mega Smooth, the seed and
// the pokes.
void prepareForRun(HeadlessMachine& headless, RunnerOptions& options) {
    Machine& machine = *headless.machine;
    const SessionReport inForce = sessionReport(headless.session);
    if (inForce.tableRate && !options.rateGiven) {
        options.rate = *inForce.tableRate;
    }
    setCpuRate(machine, options.rate);
    setFrameRate(machine, options.fps);
    machine.megaSmooth = options.megaSmooth ? 1 : 0;
    if (options.seed) {
        // In place of the seed that the load's reset took from the fixed calendar second.
        seedRandom(machine, static_cast<std::int64_t>(*options.seed));
    }
    for (const Poke& poke : options.pokes) {
        machine.memory[poke.address] = poke.value;
    }
}

} // namespace

LoadResult loadForRun(HeadlessMachine& headless, RunnerOptions& options) {
    ProgramFile file = readProgramFile(options.romPath);
    if (!file.result) {
        return std::move(file.result);
    }
    return loadImageForRun(headless, file.image, file.result.path, options);
}

LoadResult loadImageForRun(HeadlessMachine& headless, std::span<const std::uint8_t> image,
                           std::string_view name, RunnerOptions& options) {
    const RulesChoice before = headless.session.choice;
    headless.session.choice = rulesChoiceOf(options);
    LoadResult loaded = loadProgramImage(headless.session, *headless.machine, image, name);
    if (!loaded) {
        headless.session.choice = before; // a failure leaves the session as it was
        return loaded;
    }
    prepareForRun(headless, options);
    return loaded;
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
    case StopReason::traceFailed:
        return "trace-failed";
    case StopReason::fault:
        return "fault";
    }
    return "limit";
}

std::string_view stopName(const RunResult& run) {
    if (run.stop == StopReason::fault && run.fault) {
        return faultName(run.fault->fault);
    }
    return stopReasonName(run.stop);
}

namespace {

constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

StopReason stopReasonOf(BatchStop stop) {
    switch (stop) {
    case BatchStop::selfJump:
        return StopReason::selfJump;
    case BatchStop::traceFailed:
        return StopReason::traceFailed;
    case BatchStop::fault:
        return StopReason::fault;
    case BatchStop::keyWait:
    case BatchStop::none:
    case BatchStop::megaModeLeft:
        break;
    }
    return StopReason::keyWait;
}

// One run in machine time: the schedules of the timer passes, the frame clock and the key
// events, and what the run has come to.
class MachineTimeRun : public SteppedRun {
public:
    MachineTimeRun(Machine& machine, const RunnerOptions& options, InstructionTrace* trace,
                   RecordedRun* recording = nullptr)
        : machine_(machine), options_(options), trace_(trace),
          recording_(recording), clock_{options.rate}, limit_(effectiveInstructionLimit(options)),
          keys_(makeKeySchedule(options.keyHolds)),
          timerPasses_(clock_, timerPassTicks, timerPassTicks),
          framePeriodTicks_(machine.framePeriod + 1),
          frames_(clock_, nextFrameTick(machine), framePeriodTicks_) {
        if (options.benchSeconds) {
            bench_.budgetSeconds = *options.benchSeconds;
            bench_.checkAt = bench_.chunk;
        }
    }

    RunResult run() {
        for (;;) {
            if (result_.instructions >= limit_) {
                return finish(StopReason::limit);
            }
            if (options_.benchSeconds && result_.instructions >= bench_.checkAt &&
                benchTimeIsUp(bench_, result_.instructions)) {
                return finish(StopReason::benchTime);
            }
            serveEventsBeforeTheNextInstruction();
            std::optional<StopReason> stop;
            if (!frameOverdue_ && frames_.countBefore() <= result_.instructions) {
                stop = serveTheFrameClock();
            } else {
                stop = runUntilTheNextEvent();
            }
            if (stop) {
                return finish(*stop);
            }
        }
    }

    RunResult runUntilInstruction(std::uint64_t count) override {
        limit_ = count;
        return run();
    }

    RunResult runThroughTick(std::int64_t tick) override {
        limit_ = clock_.countBefore(tick + 1); // every instruction up to `tick`
        const RunResult ran = run();
        if (ran.stop != StopReason::limit) {
            return ran;
        }
        serveEventsThrough(tick);
        return result_;
    }

private:
    // The key events and timer passes due before the next instruction, and a frame that waited
    // for mega mode to end.
    void serveEventsBeforeTheNextInstruction() {
        const std::uint64_t executed = result_.instructions;
        if (nextKeyEventInstruction(keys_) <= executed) {
            applyKeyEvents(keys_, machine_, executed);
            waitingForKeyPress_ = false;
            recordEvent(debugger::EventKind::state);
        }
        while (timerPasses_.countBefore() <= executed) {
            countTimersDown(machine_);
            timerPasses_.advance();
            recordEvent(debugger::EventKind::timerPass);
        }
        if (frameOverdue_ && machine_.megaMode == 0) {
            // The first step after the instruction that left mega mode.
            runFrameClock(machine_, clock_.tickAfter(executed - 1), false);
            recordEvent(debugger::EventKind::frameStep);
            frameOverdue_ = false;
            scheduleNextFrame();
        }
    }

    // After the last instruction up to `tick`: the timer passes and frame clock steps that fall
    // between it and `tick`, as the next piece would serve them before its first instruction.
    void serveEventsThrough(std::int64_t tick) {
        while (timerPasses_.tick <= tick) {
            countTimersDown(machine_);
            timerPasses_.advance();
        }
        if (frameOverdue_ && machine_.megaMode == 0 && result_.instructions != 0 &&
            clock_.tickAfter(result_.instructions - 1) <= tick) {
            runFrameClock(machine_, clock_.tickAfter(result_.instructions - 1), false);
            frameOverdue_ = false;
            scheduleNextFrame();
        }
        while (!frameOverdue_ && frames_.tick <= tick) {
            serveTheFrameClock();
        }
    }

    // The step at which the frame clock falls due: an instruction due at that very tick runs
    // first, then the frame half. A piece that ends with that instruction leaves the frame
    // half to the next, which serves it first.
    std::optional<StopReason> serveTheFrameClock() {
        const bool smoothAtStepStart = frameHalfPending_.value_or(isSmoothStep(machine_));
        if (frames_.instructionRunsAt() && !frameHalfPending_) {
            const CheckedBatchEnd checked = runStoppingAtFaults(
                machine_, 1, checkIdle(), false, trace_, recording_, options_.stopOn);
            const BatchEnd& end = checked.batch;
            result_.instructions += end.executed;
            result_.fault = checked.fault;
            if (ends(end.stop)) {
                return stopReasonOf(end.stop);
            }
            if (result_.instructions >= limit_) {
                frameHalfPending_ = smoothAtStepStart;
                return StopReason::limit; // nothing happens after the last one
            }
        }
        frameHalfPending_.reset();
        const bool presented = runFrameClock(machine_, frames_.tick, smoothAtStepStart);
        recordEvent(debugger::EventKind::frameStep);
        if (presented) {
            scheduleNextFrame();
        } else {
            frameOverdue_ = true;
        }
        return std::nullopt;
    }

    // Instructions up to the next event of any schedule.
    std::optional<StopReason> runUntilTheNextEvent() {
        std::uint64_t batchEnd =
            std::min({limit_, timerPasses_.countBefore(), nextKeyEventInstruction(keys_),
                      frameOverdue_ ? never : frames_.countBefore()});
        if (options_.benchSeconds) {
            batchEnd = std::min(batchEnd, bench_.checkAt);
        }
        const CheckedBatchEnd checked =
            runStoppingAtFaults(machine_, batchEnd - result_.instructions, checkIdle(),
                                frameOverdue_, trace_, recording_, options_.stopOn);
        const BatchEnd& end = checked.batch;
        result_.instructions += end.executed;
        result_.fault = checked.fault;
        if (ends(end.stop)) {
            return stopReasonOf(end.stop);
        }
        return std::nullopt;
    }

    // An event has just taken effect after the instructions run so far: into the history.
    void recordEvent(debugger::EventKind kind) {
        if (recording_ != nullptr) {
            debugger::RewindHistory& history = recording_->history;
            switch (kind) {
            case debugger::EventKind::timerPass:
                debugger::recordTimerPass(history);
                break;
            case debugger::EventKind::frameStep:
                debugger::recordFrameStep(history, machine_);
                break;
            case debugger::EventKind::state:
                debugger::recordEvent(history, machine_);
                break;
            }
            notePresentCount(*recording_, 2 * recording_->history.position + 1);
        }
    }

    // FX0A waiting with no key held while a press is still to come: until the next key event
    // nothing can change that, so the idle checks rest.
    bool checkIdle() const { return options_.idleStop && !waitingForKeyPress_; }

    // True when the run ends with this batch's stop.
    bool ends(BatchStop stop) {
        if (stop == BatchStop::keyWait && keyPressPending(keys_)) {
            waitingForKeyPress_ = true;
            return false;
        }
        return stop == BatchStop::selfJump || stop == BatchStop::keyWait ||
               stop == BatchStop::traceFailed || stop == BatchStop::fault;
    }

    void scheduleNextFrame() {
        if (machine_.lastFrameTick == frames_.tick) {
            frames_.advance(); // served on time: the next falls a whole period later
        } else {
            frames_ = TickSchedule(clock_, nextFrameTick(machine_), framePeriodTicks_);
        }
    }

    RunResult finish(StopReason reason) {
        result_.stop = reason;
        if (options_.benchSeconds) {
            result_.wallSeconds =
                std::chrono::duration<double>(BenchTimer::Clock::now() - bench_.start).count();
        }
        return result_;
    }

    Machine& machine_;
    const RunnerOptions& options_;
    InstructionTrace* trace_;
    RecordedRun* recording_; // null: no history kept
    const InstructionClock clock_;
    std::uint64_t limit_; // a stepped run sets it for each piece
    KeySchedule keys_;
    TickSchedule timerPasses_;
    const std::int64_t framePeriodTicks_;
    TickSchedule frames_;
    // The frame clock fell due in a smooth step and waits for mega mode to end.
    bool frameOverdue_ = false;
    // The instruction of a frame clock step ran as the last of a piece, and its frame half
    // waits for the next piece: whether the step began smooth.
    std::optional<bool> frameHalfPending_;
    bool waitingForKeyPress_ = false;
    BenchTimer bench_;
    RunResult result_;
};

} // namespace

RunResult runInMachineTime(Machine& machine, const RunnerOptions& options, InstructionTrace* trace,
                           RecordedRun* recording) {
    return MachineTimeRun(machine, options, recording != nullptr ? nullptr : trace, recording)
        .run();
}

std::unique_ptr<SteppedRun> beginSteppedRun(Machine& machine, const RunnerOptions& options,
                                            InstructionTrace* trace) {
    return std::make_unique<MachineTimeRun>(machine, options, trace);
}

bool isIdleStop(StopReason reason) {
    return reason == StopReason::selfJump || reason == StopReason::keyWait;
}

void presentWhileIdle(Machine& machine) {
    runFrameClock(machine, nextFrameTick(machine), isSmoothStep(machine));
}

} // namespace tinkerloom::runner
