// The command line: every option's accepted forms and limits, and every kind of mistake.
#include "runner/runner_options.hpp"

#include <functional>
#include <gtest/gtest.h>

namespace tinkerloom::runner {
namespace {

// Hands argument lists straight to parseRunnerCommandLine and inspects the ParsedCommandLine it
// returns, so no process starts and ROM names such as "x" are only text. Two tables carry most of
// the cases: one pairs arguments with a check on the resulting options, the other pairs them with
// a fragment of the expected error. The plain tests after them fix the exact wording for empty
// values, which of several mistakes is reported, and where help and version take effect. The lists
// hold no program name, so the first element is already a real argument. The tests share no state,
// and each parse starts afresh.
struct AcceptedCase {
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // must be unique within the table and hold only letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    // A function rather than expected values, so that a row looks only at the options it is about.
    std::function<void(const RunnerOptions&)> check;
};

// Names the case in a failure.
void PrintTo(const AcceptedCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

// Empty because it only carries the parameter; its name ties the TEST_P body to the table
// instantiated below.
class AcceptedCommandLine : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedCommandLine, GivesTheOptions) {
    const ParsedCommandLine parsed = parseRunnerCommandLine(GetParam().arguments);
    // Must stop the test on failure: the options of a line that was not accepted say nothing, and
    // the parser's own error explains the failure better than the checks would.
    ASSERT_EQ(parsed.request, CommandLineRequest::run) << parsed.error;
    GetParam().check(parsed.options);
}

// Rows with a limit have a partner in the rejected table one step further on. For example, rate
// 4294967295 (2^32 - 1) and seed 18446744073709551615 (2^64 - 1) pass here, and the next number up
// fails there. Change both rows when a limit moves.
INSTANTIATE_TEST_SUITE_P(
    RunnerOptions, AcceptedCommandLine,
    ::testing::Values(
        AcceptedCase{"Defaults",
                     {"game.ch8"},
                     [](const RunnerOptions& o) {
                         EXPECT_EQ(o.romPath, "game.ch8");
                         EXPECT_EQ(o.rate, 600u);
                         EXPECT_EQ(o.fps, 60u);
                         EXPECT_TRUE(o.megaSmooth);
                         EXPECT_TRUE(o.idleStop);
                         // Asked through the function because the limit depends on more than
                         // --instructions: this default of 100 million gives way to a different
                         // one once --bench is given.
                         EXPECT_EQ(effectiveInstructionLimit(o), 100'000'000u);
                         EXPECT_FALSE(o.ascii || o.state || o.benchSeconds);
                         EXPECT_TRUE(o.screenshotPath.empty() && o.tracePath.empty());
                         EXPECT_EQ(o.screenshotScale, 1u);
                         // An absent seed stays distinguishable from every number, including 0.
                         EXPECT_FALSE(o.seed.has_value());
                     }},
        AcceptedCase{"ValueAfterEquals",
                     {"--rate=1000", "--fps=30", "x.ch8", "--instructions=0x10"},
                     [](const RunnerOptions& o) {
                         EXPECT_EQ(o.rate, 1000u);
                         EXPECT_EQ(o.fps, 30u);
                         // 0x10 is read as hexadecimal, giving 16. The ROM stands between two
                         // options in this row, so its position among them is free.
                         EXPECT_EQ(effectiveInstructionLimit(o), 16u);
                     }},
        AcceptedCase{"LargestRate",
                     {"--rate", "4294967295", "x"},
                     [](const RunnerOptions& o) { EXPECT_EQ(o.rate, 4294967295u); }},
        AcceptedCase{"Seeds",
                     {"--seed", "0x5EED", "x"},
                     [](const RunnerOptions& o) { EXPECT_EQ(o.seed, 0x5EEDu); }},
        AcceptedCase{"LargestSeedLastGiven",
                     {"--seed", "7", "--seed=18446744073709551615", "x"},
                     [](const RunnerOptions& o) { EXPECT_EQ(o.seed, 18446744073709551615u); }},
        AcceptedCase{"ZeroInstructions",
                     {"--instructions", "0", "x"},
                     [](const RunnerOptions& o) { EXPECT_EQ(effectiveInstructionLimit(o), 0u); }},
        AcceptedCase{"Flags",
                     {"--no-mega-smooth", "--no-idle-stop", "--ascii", "--state", "x"},
                     [](const RunnerOptions& o) {
                         // The two --no- flags switch off what the Defaults row shows to be on,
                         // while --ascii and --state switch on what it shows to be off.
                         EXPECT_FALSE(o.megaSmooth);
                         EXPECT_FALSE(o.idleStop);
                         EXPECT_TRUE(o.ascii && o.state);
                     }},
        AcceptedCase{"PokesInHexAndDecimal",
                     {"--poke", "0x1FF=1", "--poke", "511=0xFF", "--poke=0x1FFFFFF=0", "x"},
                     [](const RunnerOptions& o) {
                         // Stops the lambda before the indexing below could reach past the end of
                         // a shorter list.
                         ASSERT_EQ(o.pokes.size(), 3u);
                         EXPECT_EQ(o.pokes[0].address, 0x1FFu);
                         EXPECT_EQ(o.pokes[0].value, 1);
                         // 511 is 0x1FF again, so the first two pokes name one address. Both are
                         // kept, in the order given, rather than merged.
                         EXPECT_EQ(o.pokes[1].address, 511u);
                         EXPECT_EQ(o.pokes[1].value, 0xFF);
                         // 0x1FFFFFF is 2^25 - 1, the last address of 32 MiB; the rejected table
                         // tries 0x2000000, the address after it.
                         EXPECT_EQ(o.pokes[2].address, 0x1FFFFFFu);
                     }},
        AcceptedCase{"KeyHolds",
                     {"--key", "a@0-10", "--key", "F@0x10-0x20", "x"},
                     [](const RunnerOptions& o) {
                         ASSERT_EQ(o.keyHolds.size(), 2u);
                         // The key digit is accepted in either case: "a" here, "F" in the second
                         // hold.
                         EXPECT_EQ(o.keyHolds[0].key, 0xA);
                         EXPECT_EQ(o.keyHolds[0].from, 0u);
                         EXPECT_EQ(o.keyHolds[0].to, 10u);
                         EXPECT_EQ(o.keyHolds[1].key, 0xF);
                         // Both ends of the range accept hexadecimal too: 0x10-0x20 becomes 16 to
                         // 32.
                         EXPECT_EQ(o.keyHolds[1].from, 16u);
                         EXPECT_EQ(o.keyHolds[1].to, 32u);
                     }},
        AcceptedCase{"Outputs",
                     {"--screenshot", "shot.png", "--scale", "16", "--trace", "t.txt", "x"},
                     [](const RunnerOptions& o) {
                         EXPECT_EQ(o.screenshotPath, "shot.png");
                         // 16 is the largest scale accepted; 17 is in the rejected table.
                         EXPECT_EQ(o.screenshotScale, 16u);
                         EXPECT_EQ(o.tracePath, "t.txt");
                     }},
        AcceptedCase{"BenchHasNoDefaultLimit",
                     {"--bench", "0.5", "--rate", "1000", "x"},
                     [](const RunnerOptions& o) {
                         // Exact comparison works because 0.5 has an exact binary form; a value
                         // such as 0.1 would depend on how it was rounded.
                         EXPECT_EQ(*o.benchSeconds, 0.5);
                         // Only the limit of machine time: 2^32 seconds at the rate.
                         EXPECT_EQ(effectiveInstructionLimit(o), 1000ULL << 32);
                     }},
        AcceptedCase{"BenchWithALimit",
                     {"--bench", "5", "--instructions", "7", "x"},
                     [](const RunnerOptions& o) { EXPECT_EQ(effectiveInstructionLimit(o), 7u); }},
        AcceptedCase{"RomAfterDoubleDash",
                     {"--ascii", "--", "--odd name.ch8"},
                     [](const RunnerOptions& o) { EXPECT_EQ(o.romPath, "--odd name.ch8"); }},
        AcceptedCase{
            "RomNamedDash", {"-"}, [](const RunnerOptions& o) { EXPECT_EQ(o.romPath, "-"); }},
        AcceptedCase{"RulesByShortName",
                     {"--rules", "xo-chip", "x"},
                     [](const RunnerOptions& o) {
                         EXPECT_TRUE(o.rulesGiven);
                         // Naming a set turns off the choice by program, which is on when --rules
                         // is absent.
                         EXPECT_FALSE(o.rulesByProgram);
                         EXPECT_EQ(o.rules, defaultRuleSet(Platform::xoChip));
                     }},
        AcceptedCase{"RulesTinkerloomForEveryProgram",
                     {"--rules", "tinkerloom", "x"},
                     [](const RunnerOptions& o) {
                         EXPECT_TRUE(o.rulesGiven);
                         // The rules equal those of a line without --rules, so only these two
                         // flags tell an explicit "tinkerloom" from the default.
                         EXPECT_FALSE(o.rulesByProgram);
                         EXPECT_EQ(o.rules, defaultRuleSet(Platform::tinkerloom));
                     }},
        AcceptedCase{"RulesByProgramRunsTheDefaultForNow",
                     {"--rules=by-program", "x"},
                     [](const RunnerOptions& o) {
                         // Asking for by-program leaves rulesByProgram as it would be anyway;
                         // rulesGiven records that the user asked.
                         EXPECT_TRUE(o.rulesGiven && o.rulesByProgram);
                         EXPECT_EQ(o.rules, RuleSet{});
                     }},
        AcceptedCase{"WithoutRulesByProgram",
                     {"x"},
                     [](const RunnerOptions& o) {
                         EXPECT_FALSE(o.rulesGiven);
                         EXPECT_TRUE(o.rulesByProgram);
                         EXPECT_EQ(o.rules, defaultRuleSet(Platform::tinkerloom))
                             << "for a program the table does not know";
                     }}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

struct RejectedCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* errorPart; // the error names the option and what is wrong
};

// Names the case in a failure.
void PrintTo(const RejectedCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

// Separate from the accepted fixture because a TEST_P body runs for every row of its fixture, and
// these rows need the opposite expectation.
class RejectedCommandLine : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedCommandLine, SaysWhatIsWrong) {
    const ParsedCommandLine parsed = parseRunnerCommandLine(GetParam().arguments);
    EXPECT_EQ(parsed.request, CommandLineRequest::invalid);
    // Looks for a fragment, so a row with just "--rate" requires the option to be named but leaves
    // the wording free. Rows with a longer fragment fix the wording as well.
    EXPECT_NE(parsed.error.find(GetParam().errorPart), std::string::npos) << parsed.error;
}

// InstructionsPastMachineTime fails through two options together: at rate 1 the limit is 1 x 2^32
// = 4294967296 instructions, and the row asks for one more. KeyEndBeforeStart uses equal ends,
// 10-10, so an empty range is refused as well as a reversed one. UnknownRules spells out the whole
// list of names in order, so adding, renaming or reordering a rule set means editing that row.
INSTANTIATE_TEST_SUITE_P(
    RunnerOptions, RejectedCommandLine,
    ::testing::Values(
        RejectedCase{"NoRom", {"--ascii"}, "no ROM given"},
        RejectedCase{"TwoRoms", {"a.ch8", "b.ch8"}, "one ROM only"},
        RejectedCase{"UnknownOption", {"--colour", "x"}, "unknown option --colour"},
        RejectedCase{"MissingValue", {"x", "--rate"}, "--rate"},
        RejectedCase{"RateZero", {"--rate", "0", "x"}, "--rate"},
        RejectedCase{"RateNegative", {"--rate", "-5", "x"}, "--rate"},
        RejectedCase{"RateAbove32Bits", {"--rate", "4294967296", "x"}, "--rate"},
        RejectedCase{"RateWithUnit", {"--rate", "600Hz", "x"}, "--rate"},
        RejectedCase{"RateFraction", {"--rate", "1.5", "x"}, "--rate"},
        RejectedCase{"FpsZero", {"--fps", "0", "x"}, "--fps"},
        RejectedCase{"FpsAboveTheCounter", {"--fps", "1000000001", "x"}, "--fps"},
        RejectedCase{"InstructionsText", {"--instructions", "many", "x"}, "--instructions"},
        RejectedCase{"InstructionsAbove64Bits",
                     {"--instructions", "18446744073709551616", "x"},
                     "--instructions"},
        RejectedCase{"InstructionsPastMachineTime",
                     {"--rate", "1", "--instructions", "4294967297", "x"},
                     "2^32 seconds"},
        RejectedCase{"EmptyHex", {"--instructions", "0x", "x"}, "--instructions"},
        RejectedCase{"PokeWithoutValue", {"--poke", "0x1FF", "x"}, "--poke"},
        RejectedCase{"PokeByteTooLarge", {"--poke", "0x1FF=256", "x"}, "--poke"},
        RejectedCase{"PokeOutsideMemory", {"--poke", "0x2000000=1", "x"}, "--poke"},
        RejectedCase{"KeyNotHex", {"--key", "G@0-10", "x"}, "--key"},
        RejectedCase{"KeyTwoDigits", {"--key", "10@0-10", "x"}, "--key"},
        RejectedCase{"KeyWithoutRange", {"--key", "5", "x"}, "--key"},
        RejectedCase{"KeyWithoutEnd", {"--key", "5@10", "x"}, "--key"},
        RejectedCase{"KeyEndBeforeStart", {"--key", "5@10-10", "x"}, "TO must be after FROM"},
        RejectedCase{"ScaleZero", {"--scale", "0", "x"}, "--scale"},
        RejectedCase{"ScaleTooLarge", {"--scale", "17", "x"}, "--scale"},
        RejectedCase{"BenchZero", {"--bench", "0", "x"}, "--bench"},
        RejectedCase{"BenchNotANumber", {"--bench", "soon", "x"}, "--bench"},
        RejectedCase{"BenchTooLong", {"--bench", "1e9", "x"}, "--bench"},
        RejectedCase{"FlagWithValue", {"--ascii=yes", "x"}, "ascii"},
        RejectedCase{"SeedNegative", {"--seed", "-1", "x"}, "--seed takes a whole number"},
        RejectedCase{"SeedAbove64Bits", {"--seed", "18446744073709551616", "x"}, "--seed"},
        RejectedCase{"SeedText", {"--seed", "now", "x"}, "--seed"},
        RejectedCase{"EmptyScreenshotName", {"--screenshot", "", "x"}, "--screenshot"},
        RejectedCase{
            "UnknownRules",
            {"--rules", "chip-9", "x"},
            "--rules takes one of tinkerloom, chip8, modern-chip8, chip48, "
            "superchip-1.0, superchip-1.1, superchip-legacy, megachip, xo-chip, by-program, "
            "not \"chip-9\""},
        RejectedCase{"RulesInAnotherCase", {"--rules", "XO-CHIP", "x"}, "--rules takes one of"}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// "--NAME=" with nothing after the "=" is a mistake of its own, never a reason to take the
// next argument (the ROM, say) as the value; a flag given "=" anything takes no value.
TEST(RunnerOptions, AnEmptyValueAfterEqualsIsAnErrorNamingTheOption) {
    // The options that take a value. A new one has to be added by hand to be covered here.
    for (const char* name : {"--rate", "--fps", "--instructions", "--poke", "--key", "--screenshot",
                             "--scale", "--trace", "--rules", "--bench", "--seed"}) {
        // Three surroundings for the empty value: a ROM that could be swallowed as the value,
        // nothing following at all, and a "--" that could be swallowed. All must give the same
        // error.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{std::string(name) + "=", "rom.ch8"},
              std::vector<std::string>{"rom.ch8", std::string(name) + "="},
              std::vector<std::string>{std::string(name) + "=", "--", "rom.ch8"}}) {
            const ParsedCommandLine parsed = parseRunnerCommandLine(arguments);
            EXPECT_EQ(parsed.request, CommandLineRequest::invalid) << arguments[0];
            EXPECT_EQ(parsed.error, std::string(name) + "= needs a value") << arguments[0];
        }
    }
    // --help and --version are included: with "=" attached they are mistakes, not requests.
    for (const char* name :
         {"--ascii", "--state", "--no-idle-stop", "--no-mega-smooth", "--help", "--version"}) {
        // The empty string builds "--ascii=", whose message must still show the value, as a pair
        // of empty quotes.
        for (const char* value : {"", "yes"}) {
            const ParsedCommandLine parsed =
                parseRunnerCommandLine({std::string(name) + "=" + value, "rom.ch8"});
            EXPECT_EQ(parsed.request, CommandLineRequest::invalid) << name << "=" << value;
            EXPECT_EQ(parsed.error,
                      std::string(name) + " takes no value, but was given \"" + value + "\"");
        }
    }
    // After "--" it is a ROM's name; a value may itself hold "=" or be given as the next
    // argument, empty.
    const ParsedCommandLine romNamed = parseRunnerCommandLine({"--", "--rules="});
    ASSERT_EQ(romNamed.request, CommandLineRequest::run) << romNamed.error;
    EXPECT_EQ(romNamed.options.romPath, "--rules=");
    // Only the first "=" separates name from value, leaving "0x200=1" for --poke to split into
    // address and byte.
    const ParsedCommandLine poked = parseRunnerCommandLine({"--poke=0x200=1", "rom.ch8"});
    ASSERT_EQ(poked.request, CommandLineRequest::run) << poked.error;
    EXPECT_EQ(poked.options.pokes.size(), 1u);
    // An empty argument of its own reaches the option's check of its value, hence a different
    // message from that of "--trace=".
    EXPECT_EQ(parseRunnerCommandLine({"--trace", "", "rom.ch8"}).error,
              "--trace takes a file name");
}

// The first mistake is the one reported, and --help before an empty value is still help.
TEST(RunnerOptions, AnEmptyValueIsReportedInItsPlace) {
    EXPECT_EQ(parseRunnerCommandLine({"--help", "--rules=", "x"}).request,
              CommandLineRequest::help);
    // rfind with position 0 can match only at the start, so a result of 0 means the error begins
    // with "--rate".
    EXPECT_EQ(parseRunnerCommandLine({"--rate", "0", "--rules=", "x"}).error.rfind("--rate", 0),
              0u);
    EXPECT_EQ(parseRunnerCommandLine({"--colour", "--rules=", "x"}).error,
              "unknown option --colour");
    // The same two mistakes as in the --rate check above, in reverse order: the report follows
    // position, not the kind of mistake.
    EXPECT_EQ(parseRunnerCommandLine({"--rules=", "--rate", "0", "x"}).error,
              "--rules= needs a value");
}

// Apart from the last, these lists name no ROM, yet help is still granted: the request is settled
// before a missing ROM counts as an error.
TEST(RunnerOptions, HelpAndVersionAreTakenWhereTheyStand) {
    EXPECT_EQ(parseRunnerCommandLine({"--rate", "0", "--help"}).request,
              CommandLineRequest::invalid)
        << "a bad option before --help is reported first";
    EXPECT_EQ(parseRunnerCommandLine({"--help", "--rate", "0"}).request, CommandLineRequest::help);
    EXPECT_EQ(parseRunnerCommandLine({"-h"}).request, CommandLineRequest::help);
    EXPECT_EQ(parseRunnerCommandLine({"x", "--version"}).request, CommandLineRequest::version);
}

} // namespace
} // namespace tinkerloom::runner
