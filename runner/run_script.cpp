// Running a script: the program loaded by the script's settings, then each step in turn on a
// run that goes on in pieces. A failing check is reported where it stands and the script goes
// on to its end; only a failed write of the trace, after which nothing would be recorded,
// ends it early.
#include "runner/run_script.hpp"

#include "display/image_upkeep.hpp"
#include "runner/file_replacement.hpp"
#include "runner/instruction_clock.hpp"
#include "runner/instruction_trace.hpp"
#include "runner/machine_state_json.hpp"
#include "runner/png_screenshot.hpp"
#include "runner/runner_program.hpp"
#include "runner/screen_text.hpp"
#include "runner/simulated_run.hpp"
#include "script_expectations.hpp"
#include "session/program_file.hpp"
#include "session/program_session.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

namespace tinkerloom::runner {

namespace {

const char* const commandName = "tinkerloom-run";

// The options that a script takes the place of, with why.
std::optional<std::string> optionAgainstScript(const RunnerOptions& options) {
    // The first clash found is the one reported, even when several of these options are given.
    if (!options.keyHolds.empty()) {
        return "--key and --script do not go together: a script presses its keys with press, "
               "release and tap";
    }
    if (options.instructionLimit) {
        return "--instructions and --script do not go together: a script runs as long as its "
               "steps";
    }
    if (options.benchSeconds) {
        return "--bench and --script do not go together: a script runs in machine time";
    }
    return std::nullopt;
}

// The script's rules and rate replace those of the command line, while its pokes are added after
// the command line's. Settings the script leaves out keep the options as they were.
void applySettings(const ScriptSettings& settings, RunnerOptions& options) {
    if (settings.rules) {
        options.rulesByProgram = settings.rules->byProgram;
        options.rules = defaultRuleSet(settings.rules->platform);
        options.rulesGiven = true;
    }
    if (settings.rate) {
        options.rate = *settings.rate;
        options.rateGiven = true;
    }
    options.pokes.insert(options.pokes.end(), settings.pokes.begin(), settings.pokes.end());
}

// Finds out before the run that every file the script writes can be written.
bool outputsCanBeWritten(const Script& script, const RunnerOptions& options, std::ostream& err) {
    // A path that several steps write is tested once. A path found here again has already passed,
    // since the first failure ends the whole check.
    std::set<std::string> checked;
    const auto check = [&](const std::string& path, const std::string& where) {
        std::string reason;
        if (checked.insert(path).second && !canReplaceFile(path, reason)) {
            err << where << "cannot write \"" << path << "\": " << reason << '\n';
            return false;
        }
        return true;
    };
    for (const ScriptStep& step : script.steps) {
        const std::string where = script.name + ":" + std::to_string(step.line) + ": ";
        // Stays null for steps that are not one of the three kinds below, and they are passed
        // over.
        const std::string* path = nullptr;
        if (const auto* shot = std::get_if<ScreenshotStep>(&step.action)) {
            path = &shot->path;
        } else if (const auto* ascii = std::get_if<AsciiStep>(&step.action)) {
            path = &ascii->path;
        } else if (const auto* state = std::get_if<StateStep>(&step.action)) {
            path = &state->path;
        }
        if (path != nullptr && !check(*path, where)) {
            return false;
        }
    }
    // The option's file has no script line to point to, so its message names the option instead.
    return options.screenshotPath.empty() ||
           check(options.screenshotPath, std::string(commandName) + ": --screenshot: ");
}

// The script's place in time and what its steps have come to.
class ScriptRun {
public:
    // Keeps references to the script, machine, options and error stream, which must all outlive
    // it. The clock takes its rate here, so the script's settings have to be applied to the
    // options beforehand.
    ScriptRun(const Script& script, HeadlessMachine& headless, const RunnerOptions& options,
              InstructionTrace* trace, std::ostream& err)
        : script_(script), headless_(headless), machine_(*headless.machine),
          options_(options), clock_{options.rate}, err_(err),
          run_(beginSteppedRun(*headless.machine, options, trace)) {}

    // Each step in turn; false when the trace failed and the script ended there.
    bool runSteps() {
        for (const ScriptStep& step : script_.steps) {
            // The type of the action picks the perform overload; a new kind of step needs its own
            // overload before this compiles.
            std::visit([this, &step](const auto& action) { perform(step, action); }, step.action);
            // Tested after the step rather than inside it, since several kinds of step let time
            // pass and leave their result in progress_.
            if (progress_.stop == StopReason::traceFailed) {
                err_ << where(step) << "the trace failed here; the script ends\n";
                return false;
            }
        }
        return true;
    }

    // Reflects the last step that let time pass; until then it is a default RunResult.
    const RunResult& progress() const { return progress_; }
    std::size_t checks() const { return checks_; }
    std::size_t failures() const { return failures_; }
    bool outputFailed() const { return outputFailed_; }

private:
    std::string where(const ScriptStep& step) const {
        return script_.name + ":" + std::to_string(step.line) + ": ";
    }

    // Lets time pass until the end of frame `frame`.
    void runThroughFrame(std::uint64_t frame) {
        // The target is counted from the start of the run, not from the current position, so
        // successive waits do not add up rounding errors.
        progress_ = run_->runThroughTick(static_cast<std::int64_t>(frame) * scriptFrameTicks);
        frame_ = frame;
    }

    // Takes no machine time: the key stays down through the following steps until a release or the
    // end of a tap of the same key.
    void perform(const ScriptStep&, const PressStep& press) { machine_.keys[press.key] = 1; }
    void perform(const ScriptStep&, const ReleaseStep& release) { machine_.keys[release.key] = 0; }
    void perform(const ScriptStep&, const TapStep& tap) {
        machine_.keys[tap.key] = 1;
        // From frame 10, a tap of 3 frames holds the key to the end of frame 13, and frame_ is
        // then 13.
        runThroughFrame(frame_ + tap.frames);
        machine_.keys[tap.key] = 0;
    }
    void perform(const ScriptStep&, const WaitStep& wait) {
        // A wait of 0 frames leaves the run, progress_ and frame_ as they are.
        if (wait.frames != 0) {
            runThroughFrame(frame_ + wait.frames);
        }
    }

    // Instruction by instruction, since a condition such as PC == ADDR may hold after one
    // instruction only.
    void perform(const ScriptStep& step, const WaitUntilStep& wait) {
        // Counted before the outcome is known, so a wait that succeeds is part of the total in the
        // closing message too.
        ++checks_;
        // A condition that already holds lets no time pass.
        if (holds(wait.condition, machine_)) {
            return;
        }
        const std::uint64_t lastFrame = frame_ + wait.frames;
        const std::int64_t lastTick = static_cast<std::int64_t>(lastFrame) * scriptFrameTicks;
        // One past the last tick, so that an instruction falling on the frame's final tick is
        // counted in.
        const std::uint64_t instructions = clock_.countBefore(lastTick + 1);
        while (progress_.instructions < instructions) {
            progress_ = run_->runUntilInstruction(progress_.instructions + 1);
            if (progress_.stop == StopReason::traceFailed) {
                return;
            }
            if (holds(wait.condition, machine_)) {
                // Inside the frame that the last instruction ran in.
                const std::int64_t tick = clock_.tickAfter(progress_.instructions - 1) - 1;
                // The tick that ends a frame still belongs to it, hence the subtraction. If a
                // frame had 100 ticks, tick 250 would give 2 and tick 200 would give 1. frame_
                // thus stays the last completed frame, and a following wait of 1 goes to the end
                // of the frame now under way.
                frame_ = tick == 0 ? 0 : static_cast<std::uint64_t>((tick - 1) / scriptFrameTicks);
                return;
            }
        }
        // The instructions are used up, but time may remain until the frame ends. The condition is
        // tested once more after it, as the machine may have changed in that time.
        runThroughFrame(lastFrame);
        if (holds(wait.condition, machine_)) {
            return;
        }
        fail(step, "it did not hold within " + std::to_string(wait.frames) +
                       " frames (until frame " + std::to_string(lastFrame) + "): saw " +
                       conditionAsSeen(wait.condition, machine_));
    }

    void perform(const ScriptStep& step, const ScreenshotStep& shot) {
        std::string reason;
        // Saves the picture the presenter shows, whereas the text screen below is taken from the
        // machine's own display.
        if (!writeScreenshotPng(*headless_.presenter, options_.screenshotScale, shot.path,
                                reason)) {
            outputFailure(step, "the screenshot \"" + shot.path + "\"", reason);
        }
    }
    void perform(const ScriptStep& step, const AsciiStep& ascii) {
        std::string reason;
        if (!writeTextFile(ascii.path, displayAsText(machine_), reason)) {
            outputFailure(step, "the screen \"" + ascii.path + "\"", reason);
        }
    }
    void perform(const ScriptStep& step, const StateStep& state) {
        // The state reports the frame image as drawing has left it, presented or not.
        updateFrameImage(machine_);
        std::string reason;
        // The instruction count and stop reason in the report come from progress_, so they are
        // those of the last step that let time pass.
        const std::string json = machineStateJson(machine_, *headless_.presenter, progress_,
                                                  sessionReport(headless_.session).programTitle);
        if (!writeTextFile(state.path, json, reason)) {
            outputFailure(step, "the state \"" + state.path + "\"", reason);
        }
    }

    void perform(const ScriptStep& step, const ExpectScreenStep& screen) {
        // Text is compared with the machine's display, a picture with what the presenter shows.
        check(step, screen.asText ? compareScreenText(machine_, screen.path)
                                  : comparePicture(*headless_.presenter, screen.path));
    }
    void perform(const ScriptStep& step, const ExpectConditionStep& expect) {
        check(step, compareCondition(expect.condition, machine_));
    }
    void perform(const ScriptStep& step, const ExpectMemoryStep& memory) {
        check(step, compareMemory(machine_, memory.address, memory.bytes));
    }
    void perform(const ScriptStep& step, const ExpectColoursStep& colours) {
        check(step, compareColours(*headless_.presenter, colours.colours));
    }

    // A failed expectation is counted and reported without ending the script. An outcome can also
    // carry an output failure, which is remembered apart from whether the check held.
    void check(const ScriptStep& step, const Outcome& outcome) {
        ++checks_;
        if (!outcome.held) {
            fail(step, outcome.report);
        }
        outputFailed_ = outputFailed_ || outcome.outputFailed;
    }

    // Callers have already raised checks_, so failures never exceed checks in the closing message.
    void fail(const ScriptStep& step, const std::string& report) {
        ++failures_;
        err_ << where(step) << step.text << ": " << report << '\n';
    }

    // Not counted among the failed checks: it shows in the exit code through outputFailed_, and
    // the script goes on.
    void outputFailure(const ScriptStep& step, const std::string& what, const std::string& reason) {
        outputFailed_ = true;
        err_ << where(step) << "cannot write " << what << ": " << reason << '\n';
    }

    const Script& script_;
    HeadlessMachine& headless_;
    // The same machine that headless_ owns and run_ advances, so key changes made here are seen by
    // the next instructions run.
    Machine& machine_;
    const RunnerOptions& options_;
    const InstructionClock clock_;
    std::ostream& err_;
    std::unique_ptr<SteppedRun> run_;
    RunResult progress_;
    std::uint64_t frame_ = 0; // the last frame whose end the script has reached
    std::size_t checks_ = 0;
    std::size_t failures_ = 0;
    bool outputFailed_ = false;
};

// --ascii, --state and --screenshot, at the end of the script.
bool writeEndOfRunOutputs(const HeadlessMachine& headless, const RunResult& progress,
                          const RunnerOptions& options, std::ostream& out, std::ostream& err) {
    // Cleared so that an error number read after the flush does not date from earlier work.
    errno = 0;
    if (options.ascii) {
        out << displayAsText(*headless.machine);
    }
    if (options.state) {
        out << machineStateJson(*headless.machine, *headless.presenter, progress,
                                sessionReport(headless.session).programTitle);
    }
    // Buffered text may fail only when flushed, so the stream is tested once after this, for both
    // outputs together.
    out.flush();
    bool written = true;
    if (!out) {
        // Copied before anything is written to err, which could change errno.
        const int error = errno;
        err << commandName << ": cannot write the standard output"
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
        written = false;
    }
    std::string reason;
    // Tried even when the standard output has failed, so one lost output does not cost the other.
    if (!options.screenshotPath.empty() &&
        !writeScreenshotPng(*headless.presenter, options.screenshotScale, options.screenshotPath,
                            reason)) {
        err << commandName << ": cannot write the screenshot \"" << options.screenshotPath
            << "\": " << reason << '\n';
        written = false;
    }
    return written;
}

} // namespace

// Changes the caller's options in place. Bad options or an unreadable script, a failed load and
// unwritable outputs each end the command before the first instruction, with their own exit codes.
int runScriptCommand(RunnerOptions& options, std::ostream& out, std::ostream& err) {
    if (const std::optional<std::string> against = optionAgainstScript(options)) {
        err << commandName << ": " << *against << '\n';
        return exitBadOptions;
    }
    const std::variant<Script, ScriptError> read = readScript(options.scriptPath);
    if (const auto* error = std::get_if<ScriptError>(&read)) {
        err << error->message << '\n';
        return exitBadOptions;
    }
    // Refers into read, which therefore has to live until the end of the function.
    const Script& script = std::get<Script>(read);
    applySettings(script.settings, options);
    options.idleStop = false; // the program's time goes on as long as the script's steps

    // Every presented image is kept: any step may look at the screen.
    HeadlessMachine headless = makeHeadlessMachine(ImageKeeping::every);
    const ProgramFile file = readProgramFile(options.romPath);
    // Loading comes after the settings are applied, because it takes the options. When the file
    // could not be read, its own result stands in for the load's and is reported the same way.
    const LoadResult loaded = file.result
                                  ? loadImageForRun(headless, file.image, file.result.path, options)
                                  : file.result;
    if (!loaded) {
        err << formatLoadFailure(loaded) << '\n';
        return exitLoadFailure;
    }
    if (!outputsCanBeWritten(script, options, err)) {
        return exitOutputFailure;
    }
    InstructionTrace trace;
    std::string reason;
    const bool tracing = !options.tracePath.empty();
    if (tracing && !openInstructionTrace(trace, options.tracePath, reason)) {
        err << commandName << ": cannot write the trace \"" << options.tracePath << "\": " << reason
            << '\n';
        return exitOutputFailure;
    }

    // The run gets a pointer to the trace, or null when none was asked for; the trace is declared
    // earlier and so outlives it.
    ScriptRun run(script, headless, options, tracing ? &trace : nullptr, err);
    const bool ranToTheEnd = run.runSteps();
    bool outputsWritten = !run.outputFailed();
    // Closing writes the lines still pending, so it can fail after a script that ran to its end.
    // After a trace failure during the run, this message adds the system's reason.
    if (tracing && !closeInstructionTrace(trace, reason)) {
        err << commandName << ": cannot write the trace \"" << options.tracePath << "\": " << reason
            << '\n';
        outputsWritten = false;
    }
    // The state report hashes the frame image, so it has to be brought up to date first.
    updateFrameImage(*headless.machine);
    // The call stands left of the && so that the outputs are written even when an earlier one
    // failed.
    outputsWritten =
        writeEndOfRunOutputs(headless, run.progress(), options, out, err) && outputsWritten;
    if (run.failures() != 0) {
        err << script.name << ": " << run.failures() << " of " << run.checks()
            << (run.checks() == 1 ? " check" : " checks") << " failed\n";
    }
    // An output failure outranks failed checks: with 2 of 5 checks failed and a screenshot not
    // written, the result is exitOutputFailure.
    if (!ranToTheEnd || !outputsWritten) {
        return exitOutputFailure;
    }
    return run.failures() != 0 ? exitExpectationFailed : exitSuccess;
}

} // namespace tinkerloom::runner
