// --stop-on: a run ends before the first instruction that meets a fault it names, with exit
// status 5 (0 at end) and a line naming the fault; without it, or with faults the program never
// meets, the run and its outputs are as they always were.
#include "runner/runner_program.hpp"
#include "runner_test_support.hpp"
#include "tests/support/runner_state.hpp"

#include <gtest/gtest.h>
#include <sstream>

namespace tinkerloom::runner::test {
namespace {

struct InProcessRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

InProcessRun runInProcess(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int exitCode = runTinkerloomRun(arguments, out, err);
    return {exitCode, out.str(), err.str()};
}

struct StopCase {
    const char* name;
    const char* rules;
    const char* stopOn;
    std::vector<std::uint16_t> program; // from 0x200
    int exitCode;
    std::string line; // on standard error; empty: none
    const char* stop; // the --state report's "stop"
    unsigned pc;
    unsigned instructions; // executed before the stop
};

void PrintTo(const StopCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class FaultStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(FaultStops, EndTheRunBeforeTheInstruction) {
    const StopCase& c = GetParam();
    TemporaryFolder folder;
    const std::string rom = folder.write("program.ch8", programBytes(c.program));
    const InProcessRun run = runInProcess(
        {"--rules", c.rules, "--stop-on", c.stopOn, "--instructions", "1000", "--state", rom});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err, c.line.empty() ? "" : c.line + "\n");
    const nlohmann::json state = support::stateOf(run.out);
    ASSERT_FALSE(state.is_discarded()) << run.out;
    EXPECT_EQ(state["stop"], c.stop);
    EXPECT_EQ(state["pc"], c.pc);
    EXPECT_EQ(state["instructions"], c.instructions);
}

// Without --stop-on the same programs run through their faults as they always have: the
// unknown instruction passed over, the stack wrapping, memory past the platform's reached.
TEST_P(FaultStops, WithoutTheOptionRunOn) {
    const StopCase& c = GetParam();
    TemporaryFolder folder;
    const std::string rom = folder.write("program.ch8", programBytes(c.program));
    const InProcessRun run =
        runInProcess({"--rules", c.rules, "--instructions", "1000", "--state", rom});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json state = support::stateOf(run.out);
    ASSERT_FALSE(state.is_discarded()) << run.out;
    const std::string stop = state["stop"];
    EXPECT_TRUE(stop == "self-jump" || stop == "limit") << stop;
}

INSTANTIATE_TEST_SUITE_P(
    Runner, FaultStops,
    ::testing::Values(
        StopCase{"UnknownInstruction",
                 "chip8",
                 "unknown-instruction",
                 {0x6005, 0x5121},
                 5,
                 "stopped: unknown-instruction at 0x202: 0x5121",
                 "unknown-instruction",
                 0x202,
                 1},
        // 00FF enters 128 x 64 where the platform has it, then the jump to itself ends it.
        StopCase{"ExtendedModeOnChip8",
                 "chip8",
                 "all",
                 {0x00FF, 0x1202},
                 5,
                 "stopped: unknown-instruction at 0x200: 0x00FF",
                 "unknown-instruction",
                 0x200,
                 0},
        StopCase{"ExtendedModeOnSuperChip11",
                 "superchip-1.1",
                 "all",
                 {0x00FF, 0x1202},
                 0,
                 "stopped: end at 0x202: 0x1202",
                 "end",
                 0x202,
                 1},
        // A call to itself: the 16th finds 15 open.
        StopCase{"StackOverflow",
                 "chip8",
                 "stack-overflow",
                 {0x2200},
                 5,
                 "stopped: stack-overflow at 0x200: 0x2200",
                 "stack-overflow",
                 0x200,
                 15},
        StopCase{"StackUnderflow",
                 "xo-chip",
                 "stack-underflow",
                 {0x6001, 0x00EE},
                 5,
                 "stopped: stack-underflow at 0x202: 0x00EE",
                 "stack-underflow",
                 0x202,
                 1},
        StopCase{"End",
                 "chip8",
                 "end",
                 {0x6001, 0x1202},
                 0,
                 "stopped: end at 0x202: 0x1202",
                 "end",
                 0x202,
                 1},
        StopCase{"OffsetJumpToItself",
                 "modern-chip8",
                 "end",
                 {0x6002, 0xB200},
                 0,
                 "stopped: end at 0x202: 0xB200",
                 "end",
                 0x202,
                 1},
        StopCase{"HaltOnSuperChip10",
                 "superchip-1.0",
                 "end",
                 {0x00FD},
                 0,
                 "stopped: end at 0x200: 0x00FD",
                 "end",
                 0x200,
                 0},
        // MEGA-CHIP's 00NN has no 00FD: the program runs on into zeros.
        StopCase{"HaltOnMegaChip",
                 "megachip",
                 "end,unknown-instruction",
                 {0x00FD},
                 5,
                 "stopped: unknown-instruction at 0x200: 0x00FD",
                 "unknown-instruction",
                 0x200,
                 0},
        StopCase{"MemoryOnChip8",
                 "chip8",
                 "memory",
                 {0xAFFE, 0xF233},
                 5,
                 "stopped: memory at 0x202: 0xF233 writes 0xFFE to 0x1000, past the 0x1000 bytes "
                 "of the platform",
                 "memory",
                 0x202,
                 1},
        // XO-CHIP has 64 KiB: the same store is inside, and the run goes on to its jump.
        StopCase{"MemoryOnXoChip",
                 "xo-chip",
                 "memory",
                 {0xAFFE, 0xF233, 0x1204},
                 0,
                 "",
                 "self-jump",
                 0x204,
                 3},
        StopCase{"DrawPastEnd",
                 "chip8",
                 "draw-past-end",
                 {0xAFFC, 0xD015},
                 5,
                 "stopped: draw-past-end at 0x202: 0xD015 reads 0xFFC to 0x1000, past the 0x1000 "
                 "bytes of the platform",
                 "draw-past-end",
                 0x202,
                 1},
        // Faults not named are run through as without --stop-on.
        StopCase{"OtherFaultsRunOn",
                 "chip8",
                 "memory,stack-overflow",
                 {0x6105, 0x5121, 0x1204},
                 0,
                 "",
                 "self-jump",
                 0x204,
                 3}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The programs above, and real ones, print the same with faults to stop at that they never
// meet as without any: the instructions then run one at a time, each looked at first, and
// give what the batches give.
TEST(FaultStops, UnmetLeaveEveryOutputAsItWas) {
    struct Program {
        const char* rules;
        fs::path rom;
        const char* unmet;
    };
    TemporaryFolder folder;
    std::vector<Program> programs = {
        {"chip8", folder.write("unknown.ch8", programBytes({0x6105, 0x5121, 0x1204})),
         "memory,draw-past-end"},
        // Draws glyph 8, then calls itself ever deeper: the stack wraps.
        {"chip8", folder.write("deep.ch8", programBytes({0x6008, 0xF029, 0xD015, 0x7101, 0x2206})),
         "unknown-instruction,draw-past-end"},
    };
    if (fs::exists(romsFolder)) {
        programs.push_back({"superchip-1.1", romsFolder / "schip-programs/roms/octogon.ch8",
                            "stack-overflow,stack-underflow"});
        programs.push_back({"xo-chip", romsFolder / "xo-chip/t8nks.ch8", "stack-underflow,end"});
        // In mega mode, where the runner watches for its end one instruction at a time.
        programs.push_back(
            {"megachip",
             romsFolder / "megachip/roms/Megachip enable disable test(oxiti8)(2022).ch8",
             "stack-overflow,draw-past-end"});
    }
    // With a trace the instructions run one at a time; without, in batches.
    for (const bool traced : {false, true}) {
        for (const Program& program : programs) {
            const std::string name =
                program.rom.filename().string() + (traced ? ", traced" : ", in batches");
            const auto outputs = [&](const std::vector<std::string>& stopOn, const char* tag) {
                const fs::path shot = folder / (std::string(tag) + ".png");
                const fs::path trace = folder / (std::string(tag) + ".trace");
                std::vector<std::string> arguments = {
                    "--rules", program.rules, "--instructions", "20000",        "--ascii",
                    "--state", "--key",       "5@3000-3600",    "--screenshot", shot.string()};
                if (traced) {
                    arguments.insert(arguments.end(), {"--trace", trace.string()});
                }
                arguments.insert(arguments.end(), stopOn.begin(), stopOn.end());
                arguments.push_back(program.rom.string());
                const InProcessRun run = runInProcess(arguments);
                EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
                return std::vector<std::string>{run.out, run.err, readText(shot),
                                                traced ? readText(trace) : ""};
            };
            const auto plain = outputs({}, "plain");
            const auto checked = outputs({"--stop-on", program.unmet}, "checked");
            EXPECT_EQ(plain[0], checked[0]) << name << ": standard output";
            EXPECT_EQ(plain[1], checked[1]) << name << ": standard error";
            EXPECT_TRUE(plain[2] == checked[2]) << name << ": the screenshots differ";
            EXPECT_TRUE(plain[3] == checked[3]) << name << ": the traces differ";
        }
    }
}

// Stopped at a fault, the outputs show the machine before the instruction: --state its
// registers with PC on it, --ascii and --screenshot the screen drawn so far, as at an idle
// stop in the same place.
TEST(FaultStops, OutputsShowTheMachineAtTheStop) {
    TemporaryFolder folder;
    // Glyph 8 at (8, 5), then the fault (or the idle jump) before the frame clock first falls
    // due.
    const std::vector<std::uint16_t> glyph = {0x6008, 0xF029, 0x6105, 0xD015};
    std::vector<std::uint16_t> faulty = glyph;
    faulty.push_back(0x8128);
    std::vector<std::uint16_t> idle = glyph;
    idle.push_back(0x1208);
    const fs::path faultShot = folder / "fault.png";
    const fs::path idleShot = folder / "idle.png";
    const ProcessResult fault =
        runExecutable({"--rules", "chip8", "--stop-on", "all", "--ascii", "--screenshot",
                       faultShot.string(), folder.write("fault.ch8", programBytes(faulty))});
    const ProcessResult atIdle =
        runExecutable({"--rules", "chip8", "--ascii", "--screenshot", idleShot.string(),
                       folder.write("idle.ch8", programBytes(idle))});
    EXPECT_EQ(fault.exitCode, exitFaultStop) << fault.err;
    EXPECT_EQ(fault.err, "stopped: unknown-instruction at 0x208: 0x8128\n");
    ASSERT_EQ(atIdle.exitCode, 0) << atIdle.err;
    EXPECT_NE(fault.out.find('#'), std::string::npos) << fault.out;
    EXPECT_EQ(fault.out, atIdle.out);
    EXPECT_TRUE(readFile(faultShot) == readFile(idleShot)) << "the screenshots differ";
}

TEST(FaultStops, OptionNamesAndMistakes) {
    struct ListCase {
        std::vector<std::string> arguments;
        std::string error; // empty: accepted
        FaultSet faults;
    };
    const auto of = [](std::initializer_list<Fault> faults) {
        FaultSet set;
        for (Fault fault : faults) {
            set.add(fault);
        }
        return set;
    };
    const std::string takes = "--stop-on takes a comma-separated list of unknown-instruction, "
                              "stack-overflow, stack-underflow, end, memory, draw-past-end or all, "
                              "not ";
    const std::vector<ListCase> cases = {
        {{"--stop-on", "memory"}, "", of({Fault::memory})},
        {{"--stop-on=end,draw-past-end"}, "", of({Fault::end, Fault::drawPastEnd})},
        {{"--stop-on", "all"}, "", FaultSet::all()},
        {{"--stop-on", "memory", "--stop-on", "end"}, "", of({Fault::memory, Fault::end})},
        {{"--stop-on", "stack-overflow,stack-overflow"}, "", of({Fault::stackOverflow})},
        {{"--stop-on", "nonsense"}, takes + "\"nonsense\"", {}},
        {{"--stop-on", "memory,Stack-Overflow"},
         takes + "\"Stack-Overflow\" in "
                 "\"memory,Stack-Overflow\"",
         {}},
        {{"--stop-on", "memory,,end"}, takes + "an empty name in \"memory,,end\"", {}},
        {{"--stop-on", "end,"}, takes + "an empty name in \"end,\"", {}},
        {{"--stop-on", ""}, takes + "an empty list", {}},
        {{"--stop-on="}, "--stop-on= needs a value", {}},
    };
    for (const ListCase& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("program.ch8");
        const ParsedCommandLine parsed = parseRunnerCommandLine(arguments);
        const std::string shown = ::testing::PrintToString(c.arguments);
        if (c.error.empty()) {
            ASSERT_EQ(parsed.request, CommandLineRequest::run) << shown << ": " << parsed.error;
            EXPECT_EQ(parsed.options.stopOn, c.faults) << shown;
        } else {
            EXPECT_EQ(parsed.request, CommandLineRequest::invalid) << shown;
            EXPECT_EQ(parsed.error, c.error) << shown;
        }
    }
    EXPECT_TRUE(parseRunnerCommandLine({"program.ch8"}).options.stopOn.empty());
}

} // namespace
} // namespace tinkerloom::runner::test
