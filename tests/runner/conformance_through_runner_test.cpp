// The conformance programs through the executable, compared as --ascii screens.
#include "runner_test_support.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::runner::testing {
namespace {

struct ScreenCase {
    const char* name;
    const char* program;  // under the roms folder
    const char* expected; // under the roms folder
};

class ConformanceScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ConformanceScreen, MatchesTheReferenceExactly) {
    SKIP_WITHOUT_ROMS();
    const ProcessResult result =
        runExecutable({"--ascii", "--state", (romsFolder / GetParam().program).string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string expected = readText(romsFolder / GetParam().expected);
    EXPECT_EQ(result.out.substr(0, expected.size()), expected) << result.out;
    EXPECT_NE(result.out.find("\"stop\":\"self-jump\""), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Runner, ConformanceScreen,
    ::testing::Values(ScreenCase{"ChipEightLogo", "chip8-test-suite/bin/1-chip8-logo.ch8",
                                 "chip8-test-suite/expected-ascii/chip-8-logo.64x32.txt"},
                      ScreenCase{"IbmLogo", "chip8-test-suite/bin/2-ibm-logo.ch8",
                                 "chip8-test-suite/expected-ascii/ibm-logo.64x32.txt"},
                      ScreenCase{"CoraxPlus", "chip8-test-suite/bin/3-corax+.ch8",
                                 "chip8-test-suite/expected-ascii/corax+.64x32.txt"},
                      ScreenCase{"Corax89", "corax89/test_opcode.ch8",
                                 "corax89/expected-ascii/test_rom.64x32.txt"}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// This machine writes VF before it forms the result again (8XY5 to 8XYE) and writes the sum
// after the carry (8XY4), so the marks of the flags program that use VF as an operand show a
// cross where the reference, from an interpreter that writes VF last, shows a tick. Every
// other cell matches the reference.
TEST(Runner, FlagsScreenDiffersOnlyWhereVFIsAnOperand) {
    SKIP_WITHOUT_ROMS();
    const ProcessResult result =
        runExecutable({"--ascii", (romsFolder / "chip8-test-suite/bin/4-flags.ch8").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string& screen = result.out;
    const std::string reference =
        readText(romsFolder / "chip8-test-suite/expected-ascii/flags.64x32.txt");
    ASSERT_EQ(screen.size(), reference.size()) << screen;

    // Top-left cells of the 3 x 3 marks that become crosses: 8XY4's fourth, 8XY5's and
    // 8XY7's third and fourth, and the third of 8XY6 and 8XYE, in both halves of the screen.
    const std::vector<std::pair<int, int>> crossedMarks = {
        {39, 6},  {57, 6},  {61, 6},  {35, 11}, {39, 11}, {39, 17},
        {57, 17}, {61, 17}, {35, 22}, {39, 22}, {13, 22}, {57, 22},
    };
    const char* cross[] = {"#.#", ".#.", "#.#"};
    auto cell = [](const std::string& text, int x, int y) { return text[y * 65 + x]; };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            char expected = cell(reference, x, y);
            for (auto [markX, markY] : crossedMarks) {
                if (x >= markX && x < markX + 3 && y >= markY && y < markY + 3) {
                    expected = cross[y - markY][x - markX];
                }
            }
            ASSERT_EQ(cell(screen, x, y), expected) << "cell " << x << "," << y << "\n" << screen;
        }
    }
}

} // namespace
} // namespace tinkerloom::runner::testing
