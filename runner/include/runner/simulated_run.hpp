// A headless run in machine time: the machine on a software presenter, prepared as the
// program prepares it, and run with the program's pacing rules on a simulated counter.
//
// Instruction k runs at k / rate seconds. The timer thread's passes fall every 16 ms; a pass
// that falls at the same moment as an instruction comes first. The main loop is taken to
// iterate at every tick of the 1 GHz counter, so the frame clock falls due at the first tick
// after the frame period has passed (the program's strict comparison) and presents the
// image as the instructions up to that tick left it; an instruction due at that very tick
// runs in the same step, before the frame half. While mega mode and Mega Smooth are on, the
// frame clock presents nothing and frames come from the clear-screen instructions; once mega
// mode is left, the overdue frame is presented right after the instruction that left it.
//
// Between those events the instructions run in the core's batch (executeInstructions), which
// keeps PC in a register and looks for the idle stops itself, or with faults to stop at
// (--stop-on) in its watched batch (executeInstructionsWatching), which looks before each
// instruction that could meet one; only while an overdue frame waits for mega mode to end, or
// with a trace, do they run one at a time.
#pragma once

#include "core/faults.hpp"
#include "core/load_program.hpp"
#include "core/machine.hpp"
#include "debugger/rewind_history.hpp"
#include "display/software_presenter.hpp"
#include "runner/runner_options.hpp"
#include "session/program_session.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tinkerloom::runner {

struct InstructionTrace;

// The calendar second from which reset seeds CXNN's generator in every run.
inline constexpr std::int64_t fixedCalendarSeconds = 0;

struct HeadlessMachine {
    std::unique_ptr<SoftwarePresenter> presenter;
    std::unique_ptr<Machine> machine;
    // The program loaded into the machine and the rules in force for it.
    ProgramSession session;
};

// A machine on a software presenter with the pacing initialised at tick 0 of the 1 GHz
// counter (which resets it and presents one blank frame), as the program starts. The
// presenter keeps the images that `keptPresentation` names (see ImageKeeping).
HeadlessMachine makeHeadlessMachine(std::uint64_t keptPresentation = ImageKeeping::every);

// The session's choice for --rules: the rule set named, or by program.
RulesChoice rulesChoiceOf(const RunnerOptions& options);

// As the program opens a program image: loads options.romPath into the machine's session by
// the rules that `options` choose (which resets the machine: a second blank frame, as after
// the program's load) and, when that succeeded, prepares the run. The rate of the run becomes
// the one in force: the table's, by program, for a program it gives one for, unless --rate
// gave another, which wins as a rate the user sets after the load does. On failure the
// machine, its session and `options` are left as they were.
LoadResult loadForRun(HeadlessMachine& headless, RunnerOptions& options);

// The same for an image already in memory, which `name` stands for.
LoadResult loadImageForRun(HeadlessMachine& headless, std::span<const std::uint8_t> image,
                           std::string_view name, RunnerOptions& options);

// traceFailed: a write to the trace failed, and the run stopped after the instruction whose
// line made it. fault: the instruction at PC meets a fault of --stop-on, and has not run.
enum class StopReason : std::uint8_t { limit, selfJump, keyWait, benchTime, traceFailed, fault };

// "limit", "self-jump", "key-wait", "time", "trace-failed", "fault".
const char* stopReasonName(StopReason reason);

struct RunResult {
    std::uint64_t instructions = 0; // executed
    StopReason stop = StopReason::limit;
    double wallSeconds = 0;           // how long the run took, measured only with --bench
    std::optional<FaultReport> fault; // what a fault stop stopped at
};

// The run's stop as the --state report names it: the fault's own name ("memory", "end") for a
// fault stop, else stopReasonName.
std::string_view stopName(const RunResult& run);

// A run that keeps its history, so that it can step back (--back): every instruction goes
// through the history, and the timer passes, key events and frame clock steps are recorded
// as its events. The presentations are not state of the machine: their count is kept apart,
// by position, as (2 * count, presentations) after the instructions up to `count` and
// (2 * count + 1, presentations) after the events at `count`, an entry only where it moved.
struct RecordedRun {
    debugger::RewindHistory history;
    SoftwarePresenter* presenter = nullptr;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> presentCounts;
};

// A recording of `headless` as it stands, which has run nothing since it was prepared.
RecordedRun beginRecordedRun(HeadlessMachine& headless);
// Notes the presentations at `key` (see RecordedRun) when they moved since the last note.
void notePresentCount(RecordedRun& recording, std::uint64_t key);

// Runs until the first stop condition of `options`. With a trace, every instruction is
// written to it, until a write fails; with a recording (and no trace), into its history.
RunResult runInMachineTime(Machine& machine, const RunnerOptions& options,
                           InstructionTrace* trace = nullptr, RecordedRun* recording = nullptr);

// Steps the recorded run back `count` instructions: the machine as a run of that many fewer
// leaves it, before the events due after its last instruction, with the frame image drawn
// again from the display and the presentations counted as that run counts them. The number
// stepped back: fewer only when the history does not reach so far.
std::uint64_t stepRecordedRunBack(Machine& machine, RecordedRun& recording, std::uint64_t count);

// A run in machine time that goes on in pieces, as a script drives it: between two pieces the
// caller may look at the machine, press keys or write files. The pieces together run the
// instructions, timer passes and frames of one run without a break; the run's stop conditions
// of `options` hold as in runInMachineTime, but the instruction limit is each piece's.
class SteppedRun {
public:
    virtual ~SteppedRun() = default;
    // Runs on until `count` instructions have run since the start (nothing when they have).
    virtual RunResult runUntilInstruction(std::uint64_t count) = 0;
    // Runs on through every instruction, timer pass and frame clock step that falls at a
    // counter value up to `tick`, the frame half of a step at `tick` itself included.
    virtual RunResult runThroughTick(std::int64_t tick) = 0;
};

// A stepped run of `machine`, which has run nothing since it was prepared.
std::unique_ptr<SteppedRun> beginSteppedRun(Machine& machine, const RunnerOptions& options,
                                            InstructionTrace* trace = nullptr);

// Whether the run ended where the program would wait for ever: a jump to itself or a key wait.
bool isIdleStop(StopReason reason);

// After an idle stop the window's frame clock keeps falling due while the program waits, so
// the screen soon shows the display as the program left it. Presents that frame, as the frame
// clock does at its next due tick (nothing while mega mode and Mega Smooth present at each
// clear instead).
void presentWhileIdle(Machine& machine);

} // namespace tinkerloom::runner
