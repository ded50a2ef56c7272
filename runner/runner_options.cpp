/*
 * Turns the runner's arguments into checked options or a one-line error, and holds the help text.
 * parseRunnerCommandLine calls parseOptions, which registers the options with CLI11 through
 * addValueOptions and addFlags; their callbacks check each value and write it straight into the
 * options of the result being built. Rules that need the whole line, such as the ROM count or the
 * instruction limit at the final rate, are checked after that parse. effectiveInstructionLimit is
 * for later, when a run needs its actual bound from the parsed options.
 */
#include "runner/runner_options.hpp"

#include "core/machine.hpp"
#include "known_programs/rules_choice.hpp"
#include "runner/fault_stops.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

namespace tinkerloom::runner {

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for any other character. It knows nothing of
// the base in use, so parseNumber must itself refuse 'a' in a decimal number.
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

// Takes the whole text or nothing: from_chars skips no leading space and ignores the locale, and a
// stop short of the end, as in "5s", is refused. It does read "inf" and "nan", hence the isfinite
// test, without which "inf" would reach the range check of --bench. Zero and negative numbers pass
// here; the caller sets the range.
std::optional<double> parseSeconds(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    return seconds;
}

// "K@FROM-TO"
std::optional<KeyHold> parseKeyHold(const std::string& text) {
    // For "A@10-20", `at` is 1 and `dash` is 4, which gives key 10, FROM 10 and TO 20. The dash is
    // sought from the "@" on, so a dash before it is never taken for the separator.
    const std::size_t at = text.find('@');
    const std::size_t dash = text.find('-', at == std::string::npos ? 0 : at);
    // The order of the tests matters: text[0] is read after `at` is known to be 1, so an empty
    // text never gets that far. Requiring 1 also limits the key to a single character.
    if (at != 1 || dash == std::string::npos || digitValue(text[0]) < 0) {
        return std::nullopt;
    }
    // An empty FROM or TO is refused by parseNumber, and so is a second dash, which ends up in the
    // TO part. Whether TO lies after FROM is left to the --key callback, which has its own message
    // for it.
    const auto from =
        parseNumber(text.substr(at + 1, dash - at - 1), std::numeric_limits<std::uint64_t>::max());
    const auto to = parseNumber(text.substr(dash + 1), std::numeric_limits<std::uint64_t>::max());
    if (!from || !to) {
        return std::nullopt;
    }
    return KeyHold{static_cast<std::uint8_t>(digitValue(text[0])), *from, *to};
}

// "ADDR=BYTE"
std::optional<Poke> parsePoke(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    // The largest values allowed are what make the narrowing casts below lossless: "0x200=0xFF"
    // becomes address 512 and byte 255, while "0x200=256" is refused instead of wrapping to 0. A
    // missing address or byte is an empty number, which parseNumber refuses too.
    const auto address = parseNumber(text.substr(0, equals), memorySize - 1);
    const auto value = parseNumber(text.substr(equals + 1), 0xFF);
    if (!address || !value) {
        return std::nullopt;
    }
    return Poke{static_cast<std::uint32_t>(*address), static_cast<std::uint8_t>(*value)};
}

// A value that is not what its option takes; `message` names the option and says why.
struct BadValue {
    // A type of its own, unrelated to CLI11's errors, so that it passes out of app.parse to its
    // own handler in parseOptions with the message unchanged.
    std::string message;
};

// Throws BadValue with `message` when `accepted` is false.
void require(bool accepted, const std::string& message) {
    // The caller builds `message` before this test, for accepted values as well. A message must
    // therefore quote the text as typed and not dereference the parsed optional, which may be
    // empty.
    if (!accepted) {
        throw BadValue{message};
    }
}

// The names of the options that take a value, and of the flags, which take none.
struct OptionNames {
    // Filled while the options are registered and then read by firstMisreadEquals. An option
    // registered with CLI11 but missing here would not be checked for a misread "=".
    std::vector<std::string> withValue;
    std::vector<std::string> flags;
};

// Each option with a value: how it is parsed and checked, and where it goes. The checks are
// ours so that each message says what the option takes.
void addValueOptions(CLI::App& app, RunnerOptions& options, OptionNames& names) {
    // Registers one option and records its name in the same step, so the two cannot drift apart.
    // The callbacks keep a reference to `options`, which must stay alive and in place until the
    // parse is over.
    const auto option = [&app, &names](const char* name,
                                       std::function<void(const std::string&)> take) {
        // With trigger_on_parse the callback runs as soon as the option is met, once for each time
        // it is given. That lets --poke and --key collect several values, and makes the leftmost
        // wrong value the one reported.
        app.add_option_function<std::string>(name, std::move(take))->trigger_on_parse();
        names.withValue.emplace_back(name);
    };
    // The upper bound makes the cast to 32 bits exact. Zero is refused because the rate is a
    // divisor when instructions are turned into machine time. rateGiven tells an explicit --rate
    // from the default, even when both have the same value.
    option("--rate", [&options](const std::string& value) {
        const auto rate = parseNumber(value, std::numeric_limits<std::uint32_t>::max());
        require(rate && *rate != 0, "--rate takes a whole number of instructions per second from "
                                    "1 to 4294967295, not \"" +
                                        value + "\"");
        options.rate = static_cast<std::uint32_t>(*rate);
        options.rateGiven = true;
    });
    // One thousand million fits in 32 bits, so the cast below loses nothing.
    option("--fps", [&options](const std::string& value) {
        const auto fps = parseNumber(value, 1'000'000'000);
        require(fps && *fps != 0, "--fps takes a whole number of frames per second from 1 to "
                                  "1000000000, not \"" +
                                      value + "\"");
        options.fps = static_cast<std::uint32_t>(*fps);
    });
    // Zero is accepted, and is not the same as leaving the option out, since the field is an
    // optional. The bound that depends on the rate cannot be checked yet, because --rate may still
    // follow.
    option("--instructions", [&options](const std::string& value) {
        const auto limit = parseNumber(value, std::numeric_limits<std::uint64_t>::max());
        require(limit.has_value(), "--instructions takes a whole number, not \"" + value + "\"");
        options.instructionLimit = *limit;
    });
    // Zero counts as given: it steps back nothing, but still rules out the options that --back
    // cannot be combined with.
    option("--back", [&options](const std::string& value) {
        const auto back = parseNumber(value, std::numeric_limits<std::uint64_t>::max());
        require(back.has_value(),
                "--back takes a whole number of instructions, not \"" + value + "\"");
        options.back = *back;
    });
    // Pokes are collected in the order given. The address bound in the message is written out, so
    // it has to be changed together with memorySize, which parsePoke checks against.
    option("--poke", [&options](const std::string& value) {
        const auto poke = parsePoke(value);
        require(poke.has_value(), "--poke takes ADDR=BYTE with ADDR below 0x2000000 and BYTE at "
                                  "most 255 (hex after 0x, else decimal), not \"" +
                                      value + "\"");
        options.pokes.push_back(*poke);
    });
    option("--key", [&options](const std::string& value) {
        const auto hold = parseKeyHold(value);
        require(hold.has_value(), "--key takes K@FROM-TO with K one hex digit and FROM and TO "
                                  "instruction counts, not \"" +
                                      value + "\"");
        // The hold covers FROM but not TO, so 5@10-11 lasts for one instruction and 5@10-10 would
        // hold nothing; the latter is refused here.
        require(hold->to > hold->from, "--key " + value + ": TO must be after FROM");
        options.keyHolds.push_back(*hold);
    });
    option("--screenshot", [&options](const std::string& value) {
        // runTinkerloomRun takes an empty path to mean that the option was not given, so an empty
        // name has to be refused or the request would be dropped in silence. The same holds for
        // --trace and --script.
        require(!value.empty(), "--screenshot takes a file name");
        options.screenshotPath = value;
    });
    // The message takes its bound from largestScreenshotScale and follows a change of it, unlike
    // the usage text, where the bound is written out.
    option("--scale", [&options](const std::string& value) {
        const auto scale = parseNumber(value, largestScreenshotScale);
        require(scale && *scale != 0, "--scale takes a whole number from 1 to " +
                                          std::to_string(largestScreenshotScale) + ", not \"" +
                                          value + "\"");
        options.screenshotScale = static_cast<std::uint32_t>(*scale);
    });
    option("--trace", [&options](const std::string& value) {
        require(!value.empty(), "--trace takes a file name");
        options.tracePath = value;
    });
    option("--rules", [&options](const std::string& value) {
        options.rulesGiven = true;
        const std::optional<RulesChoice> choice = rulesChoiceFromName(value);
        require(choice.has_value(),
                "--rules takes one of " + rulesChoiceNames() + ", not \"" + value + "\"");
        // Both fields are set from the one choice, so a later --rules replaces the earlier one
        // completely.
        options.rulesByProgram = choice->byProgram;
        options.rules = defaultRuleSet(choice->platform);
    });
    option("--script", [&options](const std::string& value) {
        require(!value.empty(), "--script takes a file name");
        options.scriptPath = value;
    });
    option("--stop-on", [&options](const std::string& value) {
        // parseStopList supplies the end of the message through `error`, so it has to run before
        // the message is put together.
        std::string error;
        const std::optional<FaultSet> faults = parseStopList(value, error);
        require(faults.has_value(),
                "--stop-on takes a comma-separated list of " + stopListNames() + ", not " + error);
        // Faults are added to those already chosen, which is what makes the option repeatable:
        // bits 001 and then 100 leave 101. The cast is needed because "|" widens its operands to
        // int.
        options.stopOn.bits = static_cast<std::uint8_t>(options.stopOn.bits | faults->bits);
    });
    option("--seed", [&options](const std::string& value) {
        const auto seed = parseNumber(value, std::numeric_limits<std::uint64_t>::max());
        require(seed.has_value(), "--seed takes a whole number from 0 to 18446744073709551615, "
                                  "not \"" +
                                      value + "\"");
        options.seed = *seed;
    });
    option("--bench", [&options](const std::string& value) {
        const auto seconds = parseSeconds(value);
        // Zero is excluded and the upper bound included: 0.5 passes, 0 and -1 do not. A value set
        // here also lifts the default instruction limit, as effectiveInstructionLimit shows.
        require(seconds && *seconds > 0 && *seconds <= longestBenchSeconds,
                "--bench takes a number of seconds above 0 and at most 86400, not \"" + value +
                    "\"");
        options.benchSeconds = *seconds;
    });
}

void addFlags(CLI::App& app, RunnerOptions& options, OptionNames& names) {
    // These callbacks lack trigger_on_parse, so CLI11 runs them once the arguments have been read.
    // Each just sets a fixed value, so neither order nor repetition matters. disable_flag_override
    // stops CLI11 from accepting a value such as "--ascii=false".
    const auto flag = [&app, &names](const char* name, std::function<void()> set) {
        app.add_flag_callback(name, std::move(set))->disable_flag_override();
        names.flags.emplace_back(name);
    };
    flag("--no-mega-smooth", [&options] { options.megaSmooth = false; });
    flag("--no-idle-stop", [&options] { options.idleStop = false; });
    flag("--ascii", [&options] { options.ascii = true; });
    flag("--state", [&options] { options.state = true; });
    // Taken where they stand: an option that is wrong before them is reported instead.
    app.add_flag_callback("-h,--help", [] { throw CLI::CallForHelp(); })->trigger_on_parse();
    app.add_flag_callback("--version", [] { throw CLI::CallForVersion(); })->trigger_on_parse();
    // Added by hand, since these two do not go through `flag`. "-h" is left out because
    // firstMisreadEquals looks at arguments that start with two dashes.
    names.flags.insert(names.flags.end(), {"--help", "--version"});
}

// Starts from a fresh result, so options read before the mistake do not reach the caller along
// with the error.
ParsedCommandLine invalid(const std::string& message) {
    ParsedCommandLine parsed;
    parsed.request = CommandLineRequest::invalid;
    parsed.error = message;
    return parsed;
}

bool isOneOf(const std::string& name, const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// An "=" that CLI11 would misread: given "--rules=" it takes the next argument, the ROM
// perhaps, as the value, and it names a flag given a value by its inner name only. The first
// such argument before "--", with what is wrong with it.
struct MisreadEquals {
    // Index into the argument list; parseOptions parses what stands before it.
    std::size_t position = 0;
    std::string message;
};

std::optional<MisreadEquals> firstMisreadEquals(const std::vector<std::string>& arguments,
                                                const OptionNames& names) {
    // Stops at "--", after which an argument such as "--ascii=1" is a file name and not an option.
    for (std::size_t k = 0; k < arguments.size() && arguments[k] != "--"; ++k) {
        const std::string& argument = arguments[k];
        const std::size_t equals = argument.find('=');
        // An "=" inside a separate value, as in "--poke 0x200=1", is passed over here because that
        // argument does not start with two dashes.
        if (argument.rfind("--", 0) != 0 || equals == std::string::npos) {
            continue;
        }
        const std::string name = argument.substr(0, equals);
        // True when the "=" is the last character: in "--rate=" it is at index 6 of 7 characters.
        // "--rate=600" is left for CLI11, and so is an unknown name, which parseOptions reports
        // later.
        if (isOneOf(name, names.withValue) && equals + 1 == argument.size()) {
            return MisreadEquals{k, name + "= needs a value"};
        }
        if (isOneOf(name, names.flags)) {
            return MisreadEquals{k, name + " takes no value, but was given \"" +
                                        argument.substr(equals + 1) + "\""};
        }
    }
    return std::nullopt;
}

// The options in `arguments`, and in `programs` what is not an option. Help, version or the
// first option found wrong end the parse.
ParsedCommandLine parseOptions(const std::vector<std::string>& arguments,
                               std::vector<std::string>& programs) {
    ParsedCommandLine parsed;
    parsed.request = CommandLineRequest::run;
    CLI::App app;
    app.set_help_flag(); // ours, in addFlags, with our own usage text
    app.allow_extras();  // unknown options are reported below, by name
    // CLI11 would take "/name" for an option on Windows; there it is a path, as on Linux, and
    // the options are spelt alike on every system.
    app.allow_windows_style_options(false);
    OptionNames names;
    // The callbacks write into parsed.options by reference, so `parsed` must not be moved or
    // replaced before app.parse has returned.
    addValueOptions(app, parsed.options, names);
    addFlags(app, parsed.options, names);
    // Bound to a list so that surplus names are gathered too; parseRunnerCommandLine then counts
    // them and can quote them in its message.
    app.add_option("ROM", programs);
    // What comes before a misread "=" is parsed first, so that an option wrong before it, or
    // --help, is taken where it stands.
    const std::optional<MisreadEquals> misread = firstMisreadEquals(arguments, names);
    // For --fps 50 game --rate= the position is 3, so the first three arguments are parsed, handed
    // over as game, 50, --fps. Without a misread "=" the whole list is.
    const auto end = misread ? arguments.begin() + static_cast<std::ptrdiff_t>(misread->position)
                             : arguments.end();
    // The order of the handlers matters: CallForHelp and CallForVersion derive from ParseError, so
    // placed after it they would be reported as invalid options.
    try {
        // CLI11 takes the arguments last first.
        app.parse(std::vector<std::string>(std::make_reverse_iterator(end), arguments.rend()));
    } catch (const CLI::CallForHelp&) {
        parsed.request = CommandLineRequest::help;
        return parsed;
    } catch (const CLI::CallForVersion&) {
        parsed.request = CommandLineRequest::version;
        return parsed;
    } catch (const BadValue& bad) {
        return invalid(bad.message);
    } catch (const CLI::ParseError& error) {
        return invalid(error.what());
    }
    // Unknown options are reported before the misread "=", which stands further right. For
    // "--bogus=3" the message names "--bogus"; without an "=" find gives npos and substr keeps the
    // whole argument.
    for (const std::string& extra : app.remaining()) {
        if (extra != "--") { // "--" ends the options; CLI11 leaves it among the extras
            return invalid("unknown option " + extra.substr(0, extra.find('=')));
        }
    }
    if (misread) {
        return invalid(misread->message);
    }
    return parsed;
}

} // namespace

// Reads decimal digits, or hexadecimal ones after 0x, and gives nothing for a sign, a space, an
// empty text or a number above `largest`. `largest` must be at least 15, the highest digit, or the
// subtraction in the range test would wrap round.
std::optional<std::uint64_t> parseNumber(const std::string& text, std::uint64_t largest) {
    std::string_view digits = text;
    unsigned base = 10;
    // More than two characters are required, so a bare "0x" stays decimal and is refused at its
    // 'x'.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = digitValue(c);
        // The base is checked before the digit is used: in "1a" the 'a' is worth 10, which is no
        // decimal digit.
        if (digit < 0 || static_cast<unsigned>(digit) >= base) {
            return std::nullopt;
        }
        // Tests before multiplying, so the sum cannot overflow even when `largest` is the highest
        // 64-bit number. With `largest` 255, "255" passes at its last digit since 25 is not above
        // (255 - 5) / 10 = 25, while "256" fails since 25 is above (255 - 6) / 10 = 24.
        if (value > (largest - static_cast<std::uint64_t>(digit)) / base) {
            return std::nullopt; // above `largest`
        }
        value = value * base + static_cast<std::uint64_t>(digit);
    }
    return value;
}

// The rate is widened before the multiplication, which in 32 bits would wrap. The product is the
// number of instructions that fill the longest machine time at this rate.
std::uint64_t effectiveInstructionLimit(const RunnerOptions& options) {
    const std::uint64_t longestRun =
        static_cast<std::uint64_t>(options.rate) * longestMachineSeconds;
    if (options.instructionLimit) {
        // A limit from the command line is already within this bound, because
        // parseRunnerCommandLine refuses a larger one; the minimum also holds for options filled
        // in some other way.
        return std::min(*options.instructionLimit, longestRun);
    }
    // A --bench run is meant to end by wall-clock time, so the default limit, which could cut it
    // short, is not applied to it.
    return options.benchSeconds ? longestRun : defaultInstructionLimit;
}

ParsedCommandLine parseRunnerCommandLine(const std::vector<std::string>& arguments) {
    std::vector<std::string> programs;
    ParsedCommandLine parsed = parseOptions(arguments, programs);
    // Returns before the ROM is looked for, so --help and --version work without one, and a wrong
    // option is reported ahead of a missing ROM.
    if (parsed.request != CommandLineRequest::run) {
        return parsed;
    }
    if (programs.empty()) {
        return invalid("no ROM given");
    }
    if (programs.size() > 1) {
        return invalid("one ROM only, but " + std::to_string(programs.size()) + " were given: \"" +
                       programs[0] + "\", \"" + programs[1] + "\"");
    }
    parsed.options.romPath = programs[0];

    const RunnerOptions& options = parsed.options;
    // Tests that the option is present, not that it is above zero. The first conflict in the order
    // of the table is the one named.
    if (options.back) {
        // Each of these reports on the run as it went, not on the state stepped back to.
        const std::pair<bool, const char*> others[] = {
            {!options.tracePath.empty(), "--trace"},
            {!options.scriptPath.empty(), "--script"},
            {options.benchSeconds.has_value(), "--bench"},
            {!options.screenshotPath.empty(), "--screenshot"}};
        for (const auto& [given, name] : others) {
            if (given) {
                return invalid(std::string("--back cannot be combined with ") + name);
            }
        }
    }
    // Done here because both numbers are final only once the whole line is read, in whichever
    // order they were given. A limit equal to the product is still accepted.
    if (options.instructionLimit &&
        *options.instructionLimit >
            static_cast<std::uint64_t>(options.rate) * longestMachineSeconds) {
        return invalid("--instructions " + std::to_string(*options.instructionLimit) +
                       " at --rate " + std::to_string(options.rate) +
                       " would pass 2^32 seconds of machine time");
    }
    return parsed;
}

// Printed on standard output for --help and after the message for a bad command line. Defaults,
// ranges and exit codes are plain text here, so a change to one in the code has to be repeated by
// hand; the names for --rules come from rulesOptionHelp. The text ends with a line break, and
// callers add none.
std::string runnerUsage() {
    return R"(Usage: tinkerloom-run [options] ROM

Runs a CHIP-8, SUPER-CHIP, MEGA-CHIP or XO-CHIP program without a window, in machine time:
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
  --back K            then step back K instructions through the run's history: the
                      outputs show the state after K fewer, as a run of that many would
                      (not with --trace, --script, --bench or --screenshot; exit status 2
                      when the run executed fewer than K)
  --stop-on LIST      before an instruction that meets a fault of LIST, comma-separated:
                      unknown-instruction  the rule set in force does not have it
                      stack-overflow       a call with 15 calls open
                      stack-underflow      a return with none open
                      end                  a jump to itself, or 00FD (exits 0)
                      memory               a fetch, read or write past the platform's memory
                      draw-past-end        a sprite whose bytes run past it
                      all                  every one of these
                      (repeatable; prints "stopped: FAULT at ADDR: WORD" on standard error)

Rules
  --rules NAME        )" +
           rulesOptionHelp(
               ": the program table's rules, rate and colours for a program it knows, as "
               "in the desktop program, tinkerloom's for any other",
               22, 88) +
           R"(
Randomness
  --seed N            start CXNN's generator from seed N, as from calendar second N
                      (default 0: the same numbers in every run)

Input
  --poke ADDR=BYTE    write BYTE at ADDR after loading, before the first instruction
                      (numbers in decimal, or hexadecimal after 0x; repeatable)
  --key K@FROM-TO     hold keypad key K (one hex digit) from just before instruction FROM
                      until just before instruction TO, counted from 0 (repeatable)

Scripts
  --script FILE       run the steps of FILE: keys pressed, waits and outputs timed in
                      frames of 60 Hz, and expectations of screen, memory and registers;
                      exit status 4 when one fails (see the README, "Testing your program")

Output, any combination
  --screenshot FILE   the last presented frame as a 256 x 192 RGBA PNG; after a stop
                      at a self-jump, key wait or fault, the frame presented while it waits
  --scale N           enlarge the screenshot N times, 1 to 16 (default 1)
  --ascii             the display as text, one line per row of the mode in force,
                      '#' for a lit pixel and '.' for a dark one
  --state             the machine's state as one JSON object on one line: registers,
                      the run's counts, hashes of display, image and memory, every other
                      field, and "rules", the short name of the rule set in force
  --trace FILE        one line per instruction: address, word, then V0 to VF, I and SP
                      after it ran; a write that fails stops the run
  --bench SECONDS     run for that long in wall-clock time and end with the line
                      "instructions per second: N"

  --help              this text
  --version           the version

Standard output carries --ascii, then --state, then --bench.
Exit status: 0 after a run, 1 when the ROM cannot be loaded, 2 for bad options or a
script with a mistake, 3 when an output file or standard output cannot be written, 4 when
an expectation of the script failed, 5 when --stop-on stopped the run at a fault other
than end.
)";
}

} // namespace tinkerloom::runner
