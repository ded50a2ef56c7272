// The tinkerloom-run executable as a user meets it: exit codes and messages for bad input,
// help and version, output files, and identical output from identical runs.
#include "runner/png_screenshot.hpp"
#include "runner_test_support.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::runner::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(RunnerExecutable, HelpPrintsUsageAndSucceeds) {
    const ProcessResult result = runExecutable({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(contains(result.out, "Usage: tinkerloom-run [options] ROM")) << result.out;
    EXPECT_TRUE(result.err.empty());
}

TEST(RunnerExecutable, VersionIsTheProgramsVersion) {
    const ProcessResult result = runExecutable({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "1.0.0.101\n");
}

struct BadOptionCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

// Names the case in a failure.
void PrintTo(const BadOptionCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class BadOptions : public ::testing::TestWithParam<BadOptionCase> {};

TEST_P(BadOptions, PrintTheReasonAndUsageAndExitWithTwo) {
    const ProcessResult result = runExecutable(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.out.empty());
    EXPECT_TRUE(contains(result.err, std::string("tinkerloom-run: ") + GetParam().message))
        << result.err;
    EXPECT_TRUE(contains(result.err, "Usage: tinkerloom-run")) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    RunnerExecutable, BadOptions,
    ::testing::Values(
        BadOptionCase{"NoArguments", {}, "no ROM given"},
        BadOptionCase{"UnknownOption", {"--fast", "x.ch8"}, "unknown option --fast"},
        BadOptionCase{"RateZero", {"--rate", "0", "x.ch8"}, "--rate takes"},
        BadOptionCase{"BadKey", {"--key", "Z@1-2", "x.ch8"}, "--key takes"},
        BadOptionCase{"EmptyRules", {"--rules=", "x.ch8"}, "--rules= needs a value\n"},
        BadOptionCase{"EmptyTrace", {"--trace=", "x.ch8"}, "--trace= needs a value\n"}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

struct BadRomCase {
    const char* name;
    const char* reason;
};

// Names the case in a failure.
void PrintTo(const BadRomCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class BadRoms : public ::testing::TestWithParam<BadRomCase> {};

// A missing file, a directory and a file one byte larger than memory can hold: one line that
// names the file and the reason, exit code 1, nothing on standard output.
TEST_P(BadRoms, PrintOneLineNamingTheFileAndTheReasonAndExitWithOne) {
    TemporaryFolder folder;
    const std::string name = GetParam().name;
    fs::path rom = folder / "missing.ch8";
    if (name == "Directory") {
        rom = folder / "a folder";
        fs::create_directory(rom);
    } else if (name == "Oversized") {
        rom = folder / "huge.ch8";
        writeFile(rom, {});
        fs::resize_file(rom, 0x1FFFE01); // sparse: nothing is written
    }
    const ProcessResult result = runExecutable({"--state", "--ascii", rom.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_EQ(result.err,
              "cannot load program image \"" + rom.string() + "\": " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(RunnerExecutable, BadRoms,
                         ::testing::Values(BadRomCase{"Missing", "no such file"},
                                           BadRomCase{"Directory", "not a regular file"},
                                           BadRomCase{"Oversized", "larger than 33553920 bytes"}),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

TEST(RunnerExecutable, TheLargestImageLoadsAndRuns) {
    TemporaryFolder folder;
    const fs::path rom = folder / "largest.ch8";
    writeFile(rom, programBytes({0x1200}));
    fs::resize_file(rom, 0x1FFFE00);
    const ProcessResult result = runExecutable({"--state", rom.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "\"stop\":\"self-jump\"")) << result.out;
}

TEST(RunnerExecutable, QuotesAroundTheRomAreStrippedAsTheProgramDoes) {
    TemporaryFolder folder;
    const fs::path rom = folder / "with blank.ch8";
    writeFile(rom, programBytes({0x1200}));
    const ProcessResult result = runExecutable({"--state", "\"" + rom.string() + "\""});
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

struct UnwritableCase {
    const char* name;
    const char* option;
    const char* what;
};

// Names the case in a failure.
void PrintTo(const UnwritableCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class UnwritableOutputs : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableOutputs, ExitWithThreeNamingTheFile) {
    TemporaryFolder folder;
    const fs::path rom = folder / "loop.ch8";
    writeFile(rom, programBytes({0x1200}));
    const std::string target = (folder / "no such folder" / "out").string();
    const ProcessResult result = runExecutable({GetParam().option, target, rom.string()});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err, std::string("tinkerloom-run: cannot write the ") + GetParam().what +
                              " \"" + target + "\": No such file or directory\n");
}

INSTANTIATE_TEST_SUITE_P(RunnerExecutable, UnwritableOutputs,
                         ::testing::Values(UnwritableCase{"Screenshot", "--screenshot",
                                                          "screenshot"},
                                           UnwritableCase{"Trace", "--trace", "trace"}),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// Standard output on a full disk: every report that goes there, and the usage and version
// lines, end with exit code 3 and one line saying so, not with a silent success. A screenshot
// asked for beside the lost report is still written.
struct LostOutputCase {
    const char* name;
    std::vector<std::string> options; // the ROM follows, unless it is --help or --version
};

// Names the case in a failure.
void PrintTo(const LostOutputCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class LostStandardOutput : public ::testing::TestWithParam<LostOutputCase> {};

TEST_P(LostStandardOutput, ExitsWithThreeAndSaysSo) {
    TemporaryFolder folder;
    const fs::path rom = folder / "loop.ch8";
    writeFile(rom, programBytes({0x7001, 0x1200}));
    std::vector<std::string> arguments = GetParam().options;
    const bool runs = arguments[0] != "--help" && arguments[0] != "--version";
    const fs::path shot = folder / "shot.png";
    if (runs) {
        arguments.insert(arguments.end(), {"--screenshot", shot.string(), rom.string()});
    }
    const ProcessResult result = runExecutableWithOutputTo("/dev/full", arguments);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err,
              "tinkerloom-run: cannot write the standard output: No space left on device\n");
    if (runs) {
        EXPECT_GT(readPng(shot).width, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RunnerExecutable, LostStandardOutput,
    ::testing::Values(LostOutputCase{"State", {"--instructions", "100", "--state"}},
                      LostOutputCase{"Ascii", {"--instructions", "100", "--ascii"}},
                      LostOutputCase{"Bench", {"--bench", "0.05", "--rate", "100000"}},
                      LostOutputCase{"Help", {"--help"}}, LostOutputCase{"Version", {"--version"}}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// A program that uses CXNN, draws, and runs on past many frames: two runs give the same
// bytes in every output, and the screenshot of the second, kept run is the one of the first.
TEST(RunnerExecutable, TwoRunsGiveIdenticalOutput) {
    TemporaryFolder folder;
    const fs::path rom = folder / "random dots.ch8";
    // 0x200: V0, V1 = random; draw glyph 8 there; clear now and then; loop.
    writeFile(rom, programBytes(
                       {0xC03F, 0xC11F, 0xA028, 0xD015, 0xC2FF, 0x3200, 0x1200, 0x00E0, 0x1200}));
    std::vector<std::string> outputs;
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<std::string> traces;
    for (int run = 0; run < 2; ++run) {
        const fs::path shot = folder / ("shot" + std::to_string(run) + ".png");
        const fs::path trace = folder / ("trace" + std::to_string(run) + ".txt");
        const ProcessResult result =
            runExecutable({"--ascii", "--state", "--instructions", "5000", "--screenshot",
                           shot.string(), "--scale", "2", "--trace", trace.string(), rom.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        outputs.push_back(result.out);
        pictures.push_back(readFile(shot));
        traces.push_back(readText(trace));
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_TRUE(contains(outputs[0], "\"instructions\":5000,\"stop\":\"limit\""));

    // The same run in-process, keeping every presented image.
    RunnerOptions options = runOptions(600, 5000);
    options.romPath = rom.string();
    HeadlessMachine headless = makeHeadlessMachine(ImageKeeping::every);
    ASSERT_TRUE(loadForRun(headless, options));
    runInMachineTime(*headless.machine, options);
    const fs::path kept = folder / "kept.png";
    std::string reason;
    ASSERT_TRUE(writeScreenshotPng(*headless.presenter, 2, kept.string(), reason));
    EXPECT_EQ(readFile(kept), pictures[0]);
}

TEST(RunnerExecutable, BenchEndsWithTheSpeedLine) {
    TemporaryFolder folder;
    const fs::path rom = folder / "loop.ch8";
    writeFile(rom, programBytes({0x7001, 0x1200}));
    const ProcessResult result =
        runExecutable({"--bench", "0.2", "--rate", "1000000", "--state", rom.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::size_t lastLine = result.out.rfind('\n', result.out.size() - 2);
    const std::string last = result.out.substr(lastLine + 1);
    EXPECT_EQ(last.rfind("instructions per second: ", 0), 0u) << result.out;
    EXPECT_TRUE(contains(result.out, "\"stop\":\"time\"")) << result.out;
}

} // namespace
} // namespace tinkerloom::runner::test
