/*
 * Turns the runner's arguments into a RunnerOptions, or into a help, version or error request.
 * parseRunnerCommandLine walks the arguments once and looks each option up in one of two tables,
 * whose handlers check the value and store it in the options. Checks that need several options
 * together wait until the walk is over. The first problem found ends the parse, and its message
 * travels in the result instead of being printed. effectiveInstructionLimit is applied to finished
 * options to get the limit that holds for the run.
 */
#include "tools/runner/runner_options.hpp"

#include "core/machine.hpp"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace tinkerloom::runner {

namespace {

// Accepts hex digits whatever the base, so 'a' gives 10; parseNumber rejects digits too large for
// its base. -1 marks any other character.
int digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<double> parseSeconds(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    // from_chars stops at the first character it cannot use, so "5s" is caught by stop != end. It
    // also reads "inf" and "nan", which isfinite turns away. The sign and range are left to the
    // caller.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    return seconds;
}

// Handlers return an optional of this, so an empty result means success and a value carries the
// message for the user.
struct Failure {
    std::string message;
};

// "K@FROM-TO"
std::optional<KeyHold> parseKeyHold(const std::string& text) {
    const std::size_t at = text.find('@');
    // The dash is searched from the '@' on. For "A@100-200", at is 1 and dash is 5, so FROM is the
    // 3 characters from index 2 and TO starts at index 6. Requiring at == 1 forces exactly one
    // character for the key, and also rejects text with no '@', where at is npos.
    const std::size_t dash = text.find('-', at == std::string::npos ? 0 : at);
    if (at != 1 || dash == std::string::npos || digitValue(text[0]) < 0) {
        return std::nullopt;
    }
    const auto from =
        parseNumber(text.substr(at + 1, dash - at - 1), std::numeric_limits<std::uint64_t>::max());
    const auto to = parseNumber(text.substr(dash + 1), std::numeric_limits<std::uint64_t>::max());
    if (!from || !to) {
        return std::nullopt;
    }
    // The cast cannot lose anything, as the digit was checked above and lies in 0 to 15. That TO
    // comes after FROM is checked by the --key handler, which has its own message for it.
    return KeyHold{static_cast<std::uint8_t>(digitValue(text[0])), *from, *to};
}

// "ADDR=BYTE"
std::optional<Poke> parsePoke(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    // Each half may be decimal or hex on its own: "0x200=18" writes 18 at 512. The bounds given to
    // parseNumber keep the address inside memory and the value within a byte, so the narrowing
    // casts below keep the full value.
    const auto address = parseNumber(text.substr(0, equals), memorySize - 1);
    const auto value = parseNumber(text.substr(equals + 1), 0xFF);
    if (!address || !value) {
        return std::nullopt;
    }
    return Poke{static_cast<std::uint32_t>(*address), static_cast<std::uint8_t>(*value)};
}

using ValueHandler = std::function<std::optional<Failure>(RunnerOptions&, const std::string&)>;
using FlagHandler = std::function<void(RunnerOptions&)>;

std::optional<Failure> failWith(const std::string& message) {
    return Failure{message};
}

const std::map<std::string, ValueHandler>& valueOptions() {
    // Built on the first call and kept for the life of the program, so iterators from separate
    // calls belong to the same map and can be compared. An option added here is picked up by the
    // parser without further change, but the text in runnerUsage has to be extended by hand.
    static const std::map<std::string, ValueHandler> handlers = {
        {"--rate",
         [](RunnerOptions& options, const std::string& value) -> std::optional<Failure> {
             // The bound is the largest 32-bit value, which makes the cast below lossless. Zero is
             // refused because InstructionClock divides by its rate.
             const auto rate = parseNumber(value, std::numeric_limits<std::uint32_t>::max());
             if (!rate || *rate == 0) {
                 return failWith("--rate takes a whole number of instructions per second from 1 "
                                 "to 4294967295, not \"" +
                                 value + "\"");
             }
             options.rate = static_cast<std::uint32_t>(*rate);
             return std::nullopt;
         }},
        {"--fps",
         [](RunnerOptions& options, const std::string& value) -> std::optional<Failure> {
             const auto fps = parseNumber(value, 1'000'000'000);
             if (!fps || *fps == 0) {
                 return failWith("--fps takes a whole number of frames per second from 1 to "
                                 "1000000000, not \"" +
                                 value + "\"");
             }
             options.fps = static_cast<std::uint32_t>(*fps);
             return std::nullopt;
         }},
        {"--instructions",
         [](RunnerOptions& options, const std::string& value) -> std::optional<Failure> {
             const auto limit = parseNumber(value, std::numeric_limits<std::uint64_t>::max());
             if (!limit) {
                 return failWith("--instructions takes a whole number, not \"" + value + "\"");
             }
             // Zero is accepted here. Whether the limit fits the machine time depends on --rate,
             // which may still follow, so that is checked after all arguments are read.
             options.instructionLimit = *limit;
             return std::nullopt;
         }},
        {"--poke",
         [](RunnerOptions& options, const std::string& value) -> std::optional<Failure> {
             const auto poke = parsePoke(value);
             if (!poke) {
                 return failWith("--poke takes ADDR=BYTE with ADDR below 0x2000000 and BYTE "
                                 "at most 255 (hex after 0x, else decimal), not \"" +
                                 value + "\"");
             }
             // Pokes and key holds are appended, so repeating these options adds entries in
             // command-line order. The other value options overwrite what an earlier one stored.
             options.pokes.push_back(*poke);
             return std::nullopt;
         }},
        {"--key",
         [](RunnerOptions& options, const std::string& value) -> std::optional<Failure> {
             const auto hold = parseKeyHold(value);
             if (!hold) {
                 return failWith("--key takes K@FROM-TO with K one hex digit and FROM and TO "
                                 "instruction counts, not \"" +
                                 value + "\"");
             }
             // A hold covers FROM up to but not including TO, so equal counts would hold the key
             // for no instruction at all.
             if (hold->to <= hold->from) {
                 return failWith("--key " + value + ": TO must be after FROM");
             }
             options.keyHolds.push_back(*hold);
             return std::nullopt;
         }},
        {"--screenshot",
         [](RunnerOptions& options, const std::string& value) -> std::optional<Failure> {
             // An empty name can arrive through "--screenshot=" or an empty argument.
             if (value.empty()) {
                 return failWith("--screenshot takes a file name");
             }
             options.screenshotPath = value;
             return std::nullopt;
         }},
        {"--scale",
         [](RunnerOptions& options, const std::string& value) -> std::optional<Failure> {
             const auto scale = parseNumber(value, largestScreenshotScale);
             if (!scale || *scale == 0) {
                 return failWith("--scale takes a whole number from 1 to " +
                                 std::to_string(largestScreenshotScale) + ", not \"" + value +
                                 "\"");
             }
             options.screenshotScale = static_cast<std::uint32_t>(*scale);
             return std::nullopt;
         }},
        {"--trace",
         [](RunnerOptions& options, const std::string& value) -> std::optional<Failure> {
             if (value.empty()) {
                 return failWith("--trace takes a file name");
             }
             options.tracePath = value;
             return std::nullopt;
         }},
        {"--bench",
         [](RunnerOptions& options, const std::string& value) -> std::optional<Failure> {
             const auto seconds = parseSeconds(value);
             // The test for a missing value has to come first, since the comparisons after it read
             // the number. The message spells its bound out as 86400 and must change together with
             // longestBenchSeconds.
             if (!seconds || *seconds <= 0 || *seconds > longestBenchSeconds) {
                 return failWith("--bench takes a number of seconds above 0 and at most 86400, "
                                 "not \"" +
                                 value + "\"");
             }
             options.benchSeconds = *seconds;
             return std::nullopt;
         }},
    };
    return handlers;
}

// Kept apart from valueOptions because these handlers cannot fail and take nothing from the next
// argument.
const std::map<std::string, FlagHandler>& flagOptions() {
    static const std::map<std::string, FlagHandler> handlers = {
        {"--no-mega-smooth", [](RunnerOptions& options) { options.megaSmooth = false; }},
        {"--no-idle-stop", [](RunnerOptions& options) { options.idleStop = false; }},
        {"--ascii", [](RunnerOptions& options) { options.ascii = true; }},
        {"--state", [](RunnerOptions& options) { options.state = true; }},
    };
    return handlers;
}

// Starts from a fresh result, so options gathered before the error are dropped and the caller sees
// only the request and the message.
ParsedCommandLine invalid(const std::string& message) {
    ParsedCommandLine parsed;
    parsed.request = CommandLineRequest::invalid;
    parsed.error = message;
    return parsed;
}

} // namespace

// Reads the whole text as one unsigned number from 0 to `largest`; signs, blanks and trailing
// characters give nullopt. `largest` must be at least 15, or the subtraction in the overflow test
// could wrap.
std::optional<std::uint64_t> parseNumber(const std::string& text, std::uint64_t largest) {
    std::string_view digits = text;
    unsigned base = 10;
    // More than two characters are required, so a bare "0x" stays decimal and fails at the 'x'.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    // Without this, an empty text would skip the loop and be read as 0.
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = digitValue(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) {
            return std::nullopt;
        }
        // Tests before multiplying, so value * base + digit can neither pass `largest` nor wrap 64
        // bits. With largest 255 in decimal and value 25, the digit 5 gives (255 - 5) / 10 = 25
        // and is accepted, while 6 gives 249 / 10 = 24 and is refused.
        if (value > (largest - static_cast<std::uint64_t>(digit)) / base) {
            return std::nullopt; // above `largest`
        }
        value = value * base + static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::uint64_t effectiveInstructionLimit(const RunnerOptions& options) {
    // Widened before the multiplication, which would not fit 32 bits: at rate 600, 2^32 seconds
    // are 2576980377600 instructions. Even the largest 32-bit rate times 2^32 stays below 2^64.
    const std::uint64_t longestRun =
        static_cast<std::uint64_t>(options.rate) * longestMachineSeconds;
    // An explicit limit wins over the other two cases, also with --bench. For options from
    // parseRunnerCommandLine the min changes nothing, since larger limits were refused there; it
    // guards options filled in another way.
    if (options.instructionLimit) {
        return std::min(*options.instructionLimit, longestRun);
    }
    // A benchmark is meant to end by wall-clock time, so it gets the longest run allowed in place
    // of the default limit.
    return options.benchSeconds ? longestRun : defaultInstructionLimit;
}

ParsedCommandLine parseRunnerCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    parsed.request = CommandLineRequest::run;
    std::vector<std::string> programs;
    bool optionsEnded = false;

    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        // A lone "-" and an empty argument are too short to be options and count as ROM names.
        // After "--" everything does, which allows a ROM whose name starts with '-'.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            programs.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Returns at once, so nothing after it is checked and no ROM is needed; an error in an
        // earlier argument still wins.
        if (argument == "--help" || argument == "-h") {
            parsed.request = CommandLineRequest::help;
            return parsed;
        }
        if (argument == "--version") {
            parsed.request = CommandLineRequest::version;
            return parsed;
        }

        // Only the first '=' separates name and value: "--poke=0x200=18" gives "--poke" and
        // "0x200=18". Without one, equals is npos and substr returns the whole argument.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (const auto flag = flagOptions().find(name); flag != flagOptions().end()) {
            if (equals != std::string::npos) {
                return invalid(name + " takes no value");
            }
            flag->second(parsed.options);
            continue;
        }
        const auto option = valueOptions().find(name);
        if (option == valueOptions().end()) {
            return invalid("unknown option " + name);
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (k + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, so "--trace --ascii" writes the
            // trace to a file named "--ascii". Advancing k keeps the value from being read again
            // as an argument.
            value = arguments[++k];
        } else {
            return invalid(name + " needs a value");
        }
        if (const auto failure = option->second(parsed.options, value)) {
            return invalid(failure->message);
        }
    }

    // Counted after the loop, so the ROM may stand before, between or after the options.
    if (programs.empty()) {
        return invalid("no ROM given");
    }
    if (programs.size() > 1) {
        return invalid("one ROM only, but " + std::to_string(programs.size()) + " were given: \"" +
                       programs[0] + "\", \"" + programs[1] + "\"");
    }
    parsed.options.romPath = programs[0];

    const RunnerOptions& options = parsed.options;
    // Done last because --rate and --instructions may come in either order. At rate 1 the largest
    // limit accepted is 2^32 instructions, and at the default 600 it is 600 times that. The
    // default limit needs no such test, as it applies only when none was given.
    if (options.instructionLimit &&
        *options.instructionLimit >
            static_cast<std::uint64_t>(options.rate) * longestMachineSeconds) {
        return invalid("--instructions " + std::to_string(*options.instructionLimit) +
                       " at --rate " + std::to_string(options.rate) +
                       " would pass 2^32 seconds of machine time");
    }
    return parsed;
}

std::string runnerUsage() {
    // Defaults and bounds are written out here as plain text, so a changed constant has to be
    // changed here too.
    return R"(Usage: tinkerloom-run [options] ROM

Runs a CHIP-8, SUPER-CHIP or MEGA-CHIP program without a window, in machine time:
instruction k runs at k / rate seconds, the timers count down every 16 ms and the frame
clock presents as the program's would. The same ROM and options give the same output on
every run and machine.

Timing
  --rate HZ           instructions per second, from 1 (default 600)
  --fps HZ            frames per second of the frame clock, from 1 (default 60)
  --no-mega-smooth    in mega mode, present by the frame clock instead of at each clear

Stopping, at the first of these
  --instructions N    N instructions have run (default 100000000; no limit with --bench)
                      a 1NNN jumps to its own address
                      FX0A waits with no key held and no --key press still to come
  --no-idle-stop      run on through the last two until the limit

Input
  --poke ADDR=BYTE    write BYTE at ADDR after loading, before the first instruction
                      (numbers in decimal, or hexadecimal after 0x; repeatable)
  --key K@FROM-TO     hold keypad key K (one hex digit) from just before instruction FROM
                      until just before instruction TO, counted from 0 (repeatable)

Output, any combination
  --screenshot FILE   the last presented frame as a 256 x 192 RGBA PNG
  --scale N           enlarge the screenshot N times, 1 to 16 (default 1)
  --ascii             the display as text, one line per row of the mode in force,
                      '#' for a lit pixel and '.' for a dark one
  --state             the machine's state as one JSON object on one line
  --trace FILE        one line per instruction: address, word, then V0 to VF, I and SP
                      after it ran
  --bench SECONDS     run for that long in wall-clock time and end with the line
                      "instructions per second: N"

  --help              this text
  --version           the version

Standard output carries --ascii, then --state, then --bench.
Exit status: 0 after a run, 1 when the ROM cannot be loaded, 2 for bad options,
3 when an output file cannot be written.
)";
}

} // namespace tinkerloom::runner
