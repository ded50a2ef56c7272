#include "tools/runner/runner_program.hpp"

#include "display/image_upkeep.hpp"
#include "known_programs/known_program.hpp"
#include "known_programs/rules_choice.hpp"
#include "tools/runner/instruction_clock.hpp"
#include "tools/runner/instruction_trace.hpp"
#include "tools/runner/machine_state_json.hpp"
#include "tools/runner/png_screenshot.hpp"
#include "tools/runner/runner_options.hpp"
#include "tools/runner/screen_text.hpp"
#include "tools/runner/simulated_run.hpp"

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

// By program: the program table's rules for the image loaded (the default's for one it does
// not know), its rate unless --rate gave one, and its colours; returns its title when known.
std::optional<std::string> chooseRulesByProgram(RunnerOptions& options, const Machine& machine,
                                                std::size_t imageSize) {
    const std::span<const std::uint8_t> image(machine.memory.data() + programStart, imageSize);
    const RulesInForce inForce = resolveRules(RulesChoice{true}, findKnownProgram(image));
    options.rules = inForce.rules;
    if (inForce.cpuHz && !options.rateGiven) {
        options.rate = *inForce.cpuHz;
    }
    options.planeColours = inForce.planeColours;
    if (!inForce.programTitle) {
        return std::nullopt;
    }
    return std::string(*inForce.programTitle);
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
        out << TINKERLOOM_VERSION << '\n';
        return finishOutput(out, err, exitSuccess);
    case CommandLineRequest::invalid:
        err << programName << ": " << parsed.error << "\n\n" << runnerUsage();
        return exitBadOptions;
    case CommandLineRequest::run:
        break;
    }
    RunnerOptions& options = parsed.options;

    // Without a screenshot no presented image is needed. With one, a run that can be repeated
    // keeps none and is then run again to keep only the last one; a --bench run, which
    // depends on the wall clock, keeps every one.
    const bool screenshot = !options.screenshotPath.empty();
    const bool replayForScreenshot = screenshot && !options.benchSeconds;
    const std::uint64_t kept =
        screenshot && !replayForScreenshot ? ImageKeeping::every : ImageKeeping::none;
    HeadlessMachine headless = makeHeadlessMachine(kept);
    const LoadResult loaded = loadForRun(headless, options);
    if (!loaded) {
        err << formatLoadFailure(loaded) << '\n';
        return exitLoadFailure;
    }
    std::optional<std::string> programTitle;
    if (options.rulesByProgram) {
        programTitle = chooseRulesByProgram(options, *headless.machine, loaded.imageSize);
        // The run starts on a machine prepared once, for the rules chosen, as the replay for
        // the screenshot is: both then present the same frames.
        HeadlessMachine chosen = makeHeadlessMachine(kept);
        chosen.machine->memory = headless.machine->memory;
        prepareForRun(chosen, options);
        headless = std::move(chosen);
    }

    // The second run starts from the same memory, taken before the first changes it.
    HeadlessMachine replay;
    if (replayForScreenshot) {
        replay = makeHeadlessMachine(ImageKeeping::none);
        replay.machine->memory = headless.machine->memory;
        prepareForRun(replay, options);
    }

    // Find out before a long run that the screenshot cannot be written. Opening for appending
    // creates a missing file and leaves an existing one as it is until it is replaced.
    if (screenshot) {
        std::FILE* probe = std::fopen(options.screenshotPath.c_str(), "ab");
        if (probe == nullptr) {
            err << programName << ": cannot write the screenshot \"" << options.screenshotPath
                << "\": " << std::strerror(errno) << '\n';
            return exitOutputFailure;
        }
        std::fclose(probe);
    }

    std::string reason;
    InstructionTrace trace;
    const bool tracing = !options.tracePath.empty();
    if (tracing && !openInstructionTrace(trace, options.tracePath, reason)) {
        err << programName << ": cannot write the trace \"" << options.tracePath << "\": " << reason
            << '\n';
        return exitOutputFailure;
    }

    const RunResult run = runInMachineTime(*headless.machine, options, tracing ? &trace : nullptr);
    // The state reports the frame image as drawing has left it, presented or not.
    updateFrameImage(*headless.machine);

    int status = exitSuccess;
    if (tracing && !closeInstructionTrace(trace, reason)) {
        err << programName << ": cannot write the trace \"" << options.tracePath << "\": " << reason
            << '\n';
        status = exitOutputFailure;
    }
    errno = 0;
    if (options.ascii) {
        out << displayAsText(*headless.machine);
    }
    if (options.state) {
        out << machineStateJson(*headless.machine, *headless.presenter, run, options.rulesGiven,
                                programTitle);
    }
    if (options.benchSeconds) {
        out << benchReport(run, options);
    }
    // Checked before the screenshot is written, so that the reason is the stream's.
    status = finishOutput(out, err, status);

    if (screenshot) {
        if (replayForScreenshot) {
            replay.presenter->keptPresentation = headless.presenter->presentCount;
            headless = std::move(replay);
            runInMachineTime(*headless.machine, options);
        }
        if (!writeScreenshotPng(*headless.presenter, options.screenshotScale,
                                options.screenshotPath, reason)) {
            err << programName << ": cannot write the screenshot \"" << options.screenshotPath
                << "\": " << reason << '\n';
            status = exitOutputFailure;
        }
    }
    return status;
}

} // namespace tinkerloom::runner
