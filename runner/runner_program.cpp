#include "runner/runner_program.hpp"

#include "display/image_upkeep.hpp"
#include "runner/fault_stops.hpp"
#include "runner/file_replacement.hpp"
#include "runner/instruction_clock.hpp"
#include "runner/instruction_trace.hpp"
#include "runner/machine_state_json.hpp"
#include "runner/png_screenshot.hpp"
#include "runner/run_script.hpp"
#include "runner/runner_options.hpp"
#include "runner/screen_text.hpp"
#include "runner/simulated_run.hpp"
#include "session/program_file.hpp"
#include "session/program_session.hpp"
#include "tinkerloom/version.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tinkerloom::runner {

namespace {

const char* const programName = "tinkerloom-run";

std::string benchReport(const RunResult& run, const RunnerOptions& options) {
    const double seconds = run.wallSeconds > 0 ? run.wallSeconds : 1e-9;
    const auto perSecond = static_cast<unsigned long long>(
        std::llround(static_cast<double>(run.instructions) / seconds));
    char line[200];
    std::snprintf(line, sizeof line,
                  "%llu instructions in %.3f s of wall-clock time, %.6g s of machine time\n",
                  static_cast<unsigned long long>(run.instructions), run.wallSeconds,
                  static_cast<double>(run.instructions) / options.rate);
    return std::string(line) + "instructions per second: " + std::to_string(perSecond) + "\n";
}

// A full disk or a closed reader makes the stream fail without a word, and a script that reads
// the report would take its loss for success. Flushes `out`; when anything written to it was
// lost, says so in one line and gives the exit code of an output that cannot be written. The
// caller clears errno before its first write, so that a reason found here is the stream's own.
int finishOutput(std::ostream& out, std::ostream& err, int status) {
    out.flush();
    if (out) {
        return status;
    }
    const int error = errno;
    err << programName << ": cannot write the standard output";
    if (error != 0) {
        err << ": " << std::strerror(error);
    }
    err << '\n';
    return exitOutputFailure;
}

// The machines of one run: the one that runs, and for a screenshot of a repeatable run the
// one that runs again to keep only the last presented frame.
struct RunMachines {
    HeadlessMachine run;
    HeadlessMachine replay;
};

// Loads the program and prepares the machines; nothing when it cannot be loaded (said on
// `err`).
std::optional<RunMachines> prepareMachines(RunnerOptions& options, std::ostream& err) {
    // Without a screenshot no presented image is needed. With one, a run that can be repeated
    // keeps none and is then run again to keep only the last one; a --bench run, which
    // depends on the wall clock, keeps every one.
    const bool screenshot = !options.screenshotPath.empty();
    const bool replayForScreenshot = screenshot && !options.benchSeconds;
    const std::uint64_t kept =
        screenshot && !replayForScreenshot ? ImageKeeping::every : ImageKeeping::none;
    RunMachines machines;
    machines.run = makeHeadlessMachine(kept);
    // The image as read, before the pokes change it: the replay loads it as the run did, and
    // finds the same entry of the program table.
    const ProgramFile file = readProgramFile(options.romPath);
    const LoadResult loaded =
        file.result ? loadImageForRun(machines.run, file.image, file.result.path, options)
                    : file.result;
    if (!loaded) {
        err << formatLoadFailure(loaded) << '\n';
        return std::nullopt;
    }
    // Both machines are prepared once, by the same rules: they then present the same frames.
    if (replayForScreenshot) {
        machines.replay = makeHeadlessMachine(ImageKeeping::none);
        loadImageForRun(machines.replay, file.image, file.result.path, options);
    }
    return machines;
}

// Finds out before a long run that the screenshot cannot be written, leaving no file behind.
bool screenshotCanBeWritten(const RunnerOptions& options, std::ostream& err) {
    std::string reason;
    if (options.screenshotPath.empty() || canReplaceFile(options.screenshotPath, reason)) {
        return true;
    }
    err << programName << ": cannot write the screenshot \"" << options.screenshotPath
        << "\": " << reason << '\n';
    return false;
}

void reportTraceFailure(const RunnerOptions& options, const std::string& reason,
                        std::ostream& err) {
    err << programName << ": cannot write the trace \"" << options.tracePath << "\": " << reason
        << '\n';
}

// What --ascii, --state and --bench ask for, on `out`.
void writeReport(std::ostream& out, const RunMachines& machines, const RunResult& run,
                 const RunnerOptions& options) {
    if (options.ascii) {
        out << displayAsText(*machines.run.machine);
    }
    if (options.state) {
        out << machineStateJson(*machines.run.machine, *machines.run.presenter, run,
                                sessionReport(machines.run.session).programTitle);
    }
    if (options.benchSeconds) {
        out << benchReport(run, options);
    }
}

// What the screen shows as the run ends, as a PNG: the last presented frame, or after an idle
// stop the frame the program presents while it waits. It comes from the run itself, or from
// its replay, which keeps only that frame.
bool writeScreenshot(RunMachines& machines, const RunResult& run, const RunnerOptions& options,
                     std::ostream& err) {
    HeadlessMachine& shown = machines.replay.machine ? machines.replay : machines.run;
    if (machines.replay.machine) {
        machines.replay.presenter->keptPresentation = machines.run.presenter->presentCount;
        // The replay has no trace: it stops where a failed write stopped the run.
        RunnerOptions replay = options;
        if (run.stop == StopReason::traceFailed) {
            replay.instructionLimit = run.instructions;
        }
        runInMachineTime(*machines.replay.machine, replay);
    }
    // Stopped at a fault, the program stands where it is, as it would wait at an idle stop.
    if (isIdleStop(run.stop) || run.stop == StopReason::fault) {
        shown.presenter->keptPresentation = ImageKeeping::every;
        presentWhileIdle(*shown.machine);
    }
    std::string reason;
    if (!writeScreenshotPng(*shown.presenter, options.screenshotScale, options.screenshotPath,
                            reason)) {
        err << programName << ": cannot write the screenshot \"" << options.screenshotPath
            << "\": " << reason << '\n';
        return false;
    }
    return true;
}

// --back: the run stepped back through its history, and its counts with it. A run stepped back
// stands in the middle of where it went, stopped by its count, at no fault. False when the run
// did not go so far or its history does not reach back so far (said on `err`).
bool stepRunBack(RunMachines& machines, RecordedRun& recording, RunResult& run, std::uint64_t count,
                 std::ostream& err) {
    const std::uint64_t reach =
        recording.history.position - debugger::oldestPosition(recording.history);
    if (count > run.instructions || count > reach) {
        err << programName << ": --back " << count << " goes back past ";
        if (count > run.instructions) {
            err << "the start: the run executed " << run.instructions << " instructions\n";
        } else {
            err << "the history, which holds the last " << reach << " instructions\n";
        }
        return false;
    }
    stepRecordedRunBack(*machines.run.machine, recording, count);
    if (count != 0) {
        run.instructions -= count;
        run.stop = StopReason::limit;
        run.fault.reset();
    }
    return true;
}

} // namespace

int runTinkerloomRun(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err) {
    ParsedCommandLine parsed = parseRunnerCommandLine(arguments);
    switch (parsed.request) {
    case CommandLineRequest::help:
        errno = 0;
        out << runnerUsage();
        return finishOutput(out, err, exitSuccess);
    case CommandLineRequest::version:
        errno = 0;
        out << version << '\n';
        return finishOutput(out, err, exitSuccess);
    case CommandLineRequest::invalid:
        err << programName << ": " << parsed.error << "\n\n" << runnerUsage();
        return exitBadOptions;
    case CommandLineRequest::run:
        break;
    }
    RunnerOptions& options = parsed.options;
    if (!options.scriptPath.empty()) {
        return runScriptCommand(options, out, err);
    }

    std::optional<RunMachines> machines = prepareMachines(options, err);
    if (!machines) {
        return exitLoadFailure;
    }
    if (!screenshotCanBeWritten(options, err)) {
        return exitOutputFailure;
    }
    std::string reason;
    InstructionTrace trace;
    const bool tracing = !options.tracePath.empty();
    if (tracing && !openInstructionTrace(trace, options.tracePath, reason)) {
        reportTraceFailure(options, reason, err);
        return exitOutputFailure;
    }

    std::optional<RecordedRun> recording;
    if (options.back) {
        recording = beginRecordedRun(machines->run);
    }
    RunResult run = runInMachineTime(*machines->run.machine, options, tracing ? &trace : nullptr,
                                     recording ? &*recording : nullptr);
    if (options.back && !stepRunBack(*machines, *recording, run, *options.back, err)) {
        return exitBadOptions;
    }
    // The state reports the frame image as drawing has left it, presented or not.
    updateFrameImage(*machines->run.machine);

    // A fault stop's line comes first; an output that cannot be written then gives its own
    // exit status instead, since what the run reports is lost.
    int status = exitSuccess;
    if (run.fault) {
        err << faultStopLine(*run.fault) << '\n';
        status = run.fault->fault == Fault::end ? exitSuccess : exitFaultStop;
    }
    if (tracing && !closeInstructionTrace(trace, reason)) {
        reportTraceFailure(options, reason, err);
        status = exitOutputFailure;
    }
    errno = 0;
    writeReport(out, *machines, run, options);
    // Checked before the screenshot is written, so that the reason is the stream's.
    status = finishOutput(out, err, status);
    if (!options.screenshotPath.empty() && !writeScreenshot(*machines, run, options, err)) {
        status = exitOutputFailure;
    }
    return status;
}

} // namespace tinkerloom::runner
