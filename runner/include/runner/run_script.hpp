// tinkerloom-run --script FILE: a plain-text list of steps, one a line, that presses keys, lets
// time pass, writes the screen and the state, and checks them against expectations.
//
// Time is counted in frames of the runner's 60 Hz clock (16,666,667 ticks of the 1 GHz
// counter, the period at which a 60 Hz frame clock falls due). Frame n of a script ends with
// the frame clock's step at tick n x 16,666,667: the instructions up to it have run and, at
// 60 frames per second, the frame has just been presented, so the screen as a picture and as
// text agree. A script starts at frame 0, after the load and before the first instruction.
// `wait until` stops right after the instruction after which its condition holds, inside a
// frame; a `wait N` after it ends at the N-th frame end from there.
//
// A run by script does not stop where the program would wait for ever (a jump to itself, a
// key wait): it lasts as long as the script's steps, and the program's time goes on through
// them. Relative file names in a script are relative to the script's folder.
#pragma once

#include "core/rule_set.hpp"
#include "debugger/condition.hpp"
#include "known_programs/rules_choice.hpp"
#include "runner/runner_options.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tinkerloom::runner {

// One frame of the script's clock, in ticks of the 1 GHz counter.
inline constexpr std::int64_t scriptFrameTicks = 16'666'667;
// How long `wait until` waits when the script gives no `within`: ten seconds.
inline constexpr std::uint64_t defaultWaitUntilFrames = 600;
// How long `tap` holds its key when the script gives no number of frames.
inline constexpr std::uint64_t defaultTapFrames = 6;
// A script's waits add up to less than the runner's longest machine time, 2^32 seconds.
inline constexpr std::uint64_t longestScriptFrames =
    (longestMachineSeconds * 1'000'000'000ULL - 1) / scriptFrameTicks;

struct PressStep {
    std::uint8_t key = 0;
};
struct ReleaseStep {
    std::uint8_t key = 0;
};
// Presses the key, lets `frames` frames pass and releases it.
struct TapStep {
    std::uint8_t key = 0;
    std::uint64_t frames = defaultTapFrames;
};
struct WaitStep {
    std::uint64_t frames = 0;
};
// Runs until the condition holds, for at most `frames` frames; past them the step fails.
struct WaitUntilStep {
    Condition condition;
    std::uint64_t frames = defaultWaitUntilFrames;
};
// The outputs of --screenshot, --ascii and --state, at this moment, into a file.
struct ScreenshotStep {
    std::string path;
};
struct AsciiStep {
    std::string path;
};
struct StateStep {
    std::string path;
};
// The screen as a PNG (compared with the picture shown, at the scale the PNG's size gives) or
// as text (compared with the display as --ascii prints it).
struct ExpectScreenStep {
    std::string path;
    bool asText = false;
};
struct ExpectConditionStep {
    Condition condition;
};
struct ExpectMemoryStep {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
};
// How many different colours the screen shows.
struct ExpectColoursStep {
    std::uint32_t colours = 0;
};

using ScriptAction = std::variant<PressStep, ReleaseStep, TapStep, WaitStep, WaitUntilStep,
                                  ScreenshotStep, AsciiStep, StateStep, ExpectScreenStep,
                                  ExpectConditionStep, ExpectMemoryStep, ExpectColoursStep>;

struct ScriptStep {
    std::size_t line = 0; // counted from 1
    std::string text;     // the step as written, without its comment
    ScriptAction action;
};

// The settings of `rules`, `rate` and `poke`, which come before the first frame and apply
// over the command line's.
struct ScriptSettings {
    std::optional<RulesChoice> rules;
    std::optional<std::uint32_t> rate;
    std::vector<Poke> pokes;
};

struct Script {
    std::string name; // the file as given, for the reports
    ScriptSettings settings;
    std::vector<ScriptStep> steps; // the others, in order
};

// "NAME:LINE: what was expected" (with ":COLUMN" after LINE inside a condition).
struct ScriptError {
    std::string message;
};

// Parses the text of the script `name`; relative file names are taken as relative to
// `folder` (empty: the current one). Checks everything that can be checked before a run.
std::variant<Script, ScriptError> parseScript(std::string_view text, const std::string& name,
                                              const std::string& folder);

// Reads and parses the file `path`.
std::variant<Script, ScriptError> readScript(const std::string& path);

// Runs options.romPath by the script options.scriptPath and reports on `out` and `err` as
// tinkerloom-run does; returns its exit status.
int runScriptCommand(RunnerOptions& options, std::ostream& out, std::ostream& err);

} // namespace tinkerloom::runner
