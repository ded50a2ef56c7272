// The command line of tinkerloom-run: what to run, how fast, when to stop, what to feed the
// keypad and what to report.
#pragma once

#include "core/faults.hpp"
#include "core/rule_set.hpp"
#include "known_programs/rules_choice.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tinkerloom::runner {

inline constexpr std::uint32_t defaultRate = 600;
inline constexpr std::uint32_t defaultFps = 60;
inline constexpr std::uint64_t defaultInstructionLimit = 100'000'000;
inline constexpr std::uint32_t largestScreenshotScale = 16;
inline constexpr double longestBenchSeconds = 86'400.0;

// Machine time is counted in nanoseconds on 64 bits; runs are kept well inside that, below
// 2^32 seconds (about 136 years) of machine time.
inline constexpr std::uint64_t longestMachineSeconds = 1ULL << 32;

// A byte written to memory after loading, before the first instruction.
struct Poke {
    std::uint32_t address = 0;
    std::uint8_t value = 0;
};

// Keypad key `key` goes down just before instruction `from` runs and up just before
// instruction `to` runs; instructions are counted from 0.
struct KeyHold {
    std::uint8_t key = 0;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};

struct RunnerOptions {
    std::string romPath;
    std::uint32_t rate = defaultRate; // instructions per second of machine time
    bool rateGiven = false;           // --rate was given: it wins over the program table's
    std::uint32_t fps = defaultFps;   // frames per second of the frame clock
    bool megaSmooth = true;
    // Empty: defaultInstructionLimit, or no limit but machine time with --bench.
    std::optional<std::uint64_t> instructionLimit;
    bool idleStop = true;
    // --stop-on: the run ends before an instruction that meets one of these.
    FaultSet stopOn{};
    std::vector<Poke> pokes;
    std::vector<KeyHold> keyHolds;
    std::string screenshotPath; // empty: no screenshot
    std::uint32_t screenshotScale = 1;
    bool ascii = false;
    bool state = false;
    std::string tracePath; // empty: no trace
    std::optional<double> benchSeconds;
    // --seed: CXNN's generator starts from this seed, as from the calendar second the program
    // starts at; without it, from the fixed second of every run (fixedCalendarSeconds).
    std::optional<std::uint64_t> seed;
    // --rules: the rule set to run by when not by program.
    RuleSet rules{};
    bool rulesGiven = false;
    // By program (--rules by-program, and without --rules as in the desktop program): the
    // program session takes the rules, rate and colours of the program table's entry for the
    // image, and the default rule set for an image it does not know.
    bool rulesByProgram = RulesChoice{}.byProgram;
    // --back: after the run, step back this many instructions through the run's history and
    // report the state there, which is the state after that many fewer.
    std::optional<std::uint64_t> back;
    // --script: the steps to run (see runner/include/runner/run_script.hpp); empty: none.
    std::string scriptPath;
};

// The instruction count after which a run with these options ends at the latest.
std::uint64_t effectiveInstructionLimit(const RunnerOptions& options);

enum class CommandLineRequest : std::uint8_t { run, help, version, invalid };

struct ParsedCommandLine {
    CommandLineRequest request = CommandLineRequest::invalid;
    RunnerOptions options;
    std::string error; // for invalid: what is wrong, naming the option
};

// `arguments` excludes the program's own name. Options and the ROM may come in any order;
// "--" ends the options, so that a ROM whose name starts with '-' can be given. Options take
// their value as the next argument or after '='.
ParsedCommandLine parseRunnerCommandLine(const std::vector<std::string>& arguments);

std::string runnerUsage();

// A number in decimal, or in hexadecimal after "0x" or "0X", no larger than `largest`.
std::optional<std::uint64_t> parseNumber(const std::string& text, std::uint64_t largest);

} // namespace tinkerloom::runner
