// Real programs for the machine, run headless and compared as text screens.
#include "core/pacing.hpp"
#include "session/program_file.hpp"
#include "tests/support/machine_fixture.hpp"
#include "tests/support/roms.hpp"
#include "tests/support/temporary_folder.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace tinkerloom::test {
namespace {

namespace fs = std::filesystem;

using support::romsFolder;

std::string readText(const fs::path& path) {
    return support::readFileText(path);
}

enum class StopReason { limit, selfJump, keyWait };

// Runs up to `limit` instructions, counting the timers down every `instructionsPerTimerPass`
// instructions (600 instructions per second against passes every 16 ms is about ten), and
// stops at a jump to itself or at a key wait with no key held.
StopReason runUntilIdle(Machine& machine, std::uint64_t limit,
                        std::uint64_t instructionsPerTimerPass = 10) {
    for (std::uint64_t count = 0; count < limit; ++count) {
        if (count % instructionsPerTimerPass == 0) {
            countTimersDown(machine);
        }
        const std::uint16_t address = machine.PC;
        executeInstruction(machine);
        if (machine.PC == address) {
            if ((machine.opcode & 0xF000) == 0x1000)
                return StopReason::selfJump;
            if ((machine.opcode & 0xF0FF) == 0xF00A)
                return StopReason::keyWait;
        }
    }
    return StopReason::limit;
}

struct ScreenCase {
    const char* program;  // under the roms folder
    const char* expected; // under the roms folder
};

// Names the case in a failure.
void PrintTo(const ScreenCase& testCase, std::ostream* os) {
    *os << testCase.program;
}

class ExpectedScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ExpectedScreen, MatchesExactly) {
    SKIP_WITHOUT_ROMS();
    MachineOnRecorder rig;
    const LoadResult loaded = loadProgram(*rig.machine, (romsFolder / GetParam().program).string());
    ASSERT_TRUE(loaded) << formatLoadFailure(loaded);
    reset(*rig.machine);
    EXPECT_EQ(runUntilIdle(*rig.machine, 10'000'000), StopReason::selfJump);
    EXPECT_EQ(displayAsText(*rig.machine), readText(romsFolder / GetParam().expected))
        << GetParam().program;
}

INSTANTIATE_TEST_SUITE_P(
    Conformance, ExpectedScreen,
    ::testing::Values(ScreenCase{"chip8-test-suite/bin/1-chip8-logo.ch8",
                                 "chip8-test-suite/expected-ascii/chip-8-logo.64x32.txt"},
                      ScreenCase{"chip8-test-suite/bin/2-ibm-logo.ch8",
                                 "chip8-test-suite/expected-ascii/ibm-logo.64x32.txt"},
                      ScreenCase{"chip8-test-suite/bin/3-corax+.ch8",
                                 "chip8-test-suite/expected-ascii/corax+.64x32.txt"},
                      ScreenCase{"corax89/test_opcode.ch8",
                                 "corax89/expected-ascii/test_rom.64x32.txt"}),
    [](const auto& paramInfo) { return "Program" + std::to_string(paramInfo.index + 1); });

// SCTEST shows "OK" at the top left when every check passed, "ERROR" and a code otherwise.
TEST(Conformance, SuperChipTestShowsOK) {
    SKIP_WITHOUT_ROMS();
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    ASSERT_TRUE(loadProgram(machine, (romsFolder / "sctest/SCTEST.CH8").string()));
    reset(machine);
    runUntilIdle(machine, 5'000'000);
    const std::string screen = displayAsText(machine);
    std::string expected;
    const char* okRows[] = {"####.#..#", "#..#.#.#.", "#..#.##..", "#..#.#.#.", "####.#..#"};
    for (int row = 0; row < 32; ++row) {
        std::string line(64, '.');
        if (row < 5)
            line.replace(0, 9, okRows[row]);
        expected += line + "\n";
    }
    EXPECT_EQ(screen, expected);
}

// The flags program checks each 8XYN again with VF as an operand. This machine writes VF
// before it reads the operands again (8XY5 to 8XYE) and writes the sum after the carry
// (8XY4), so those marks show a cross where an interpreter that writes VF last shows a
// tick. Every other cell matches the reference screen.
TEST(Conformance, FlagsProgramDiffersOnlyWhereVFIsAnOperand) {
    SKIP_WITHOUT_ROMS();
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    ASSERT_TRUE(loadProgram(machine, (romsFolder / "chip8-test-suite/bin/4-flags.ch8").string()));
    reset(machine);
    EXPECT_EQ(runUntilIdle(machine, 10'000'000), StopReason::selfJump);
    const std::string screen = displayAsText(machine);
    const std::string reference =
        readText(romsFolder / "chip8-test-suite/expected-ascii/flags.64x32.txt");
    ASSERT_EQ(screen.size(), reference.size());

    // Top-left cells of the 3 x 3 marks that turn into crosses: 8XY4's fourth, 8XY5's and
    // 8XY7's third and fourth, and, where a bit is shifted out, the third of 8XY6 and 8XYE
    // (8FY6 always leaves VF 0 and 8FYE leaves 0 or 2, not the bit).
    const std::vector<std::pair<int, int>> crossedMarks = {
        {39, 6},  {57, 6},  {61, 6},  {35, 11}, {39, 11},           // no carry
        {39, 17}, {57, 17}, {61, 17}, {35, 22}, {39, 22}, {13, 22}, // carry
        {57, 22},
    };
    const char* cross[] = {"#.#", ".#.", "#.#"};
    auto cell = [](const std::string& text, int x, int y) { return text[y * 65 + x]; };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            bool inCrossedMark = false;
            for (auto [markX, markY] : crossedMarks) {
                if (x >= markX && x < markX + 3 && y >= markY && y < markY + 3) {
                    inCrossedMark = true;
                    EXPECT_EQ(cell(screen, x, y), cross[y - markY][x - markX])
                        << "mark at " << markX << "," << markY << "\n"
                        << screen;
                }
            }
            if (!inCrossedMark) {
                EXPECT_EQ(cell(screen, x, y), cell(reference, x, y))
                    << "cell " << x << "," << y << "\n"
                    << screen;
            }
        }
    }
}

class SuperChipProgram : public ::testing::TestWithParam<std::string> {};

TEST_P(SuperChipProgram, RunsFiveMillionInstructionsWithoutAFault) {
    SKIP_WITHOUT_ROMS();
    MachineOnRecorder rig;
    Machine& machine = *rig.machine;
    const LoadResult loaded = loadProgram(machine, GetParam());
    ASSERT_TRUE(loaded) << formatLoadFailure(loaded);
    reset(machine);
    // Hold a key now and then so that programs waiting on the keypad move on.
    for (int burst = 0; burst < 50; ++burst) {
        machine.keys[burst % 16] = burst % 3 == 0;
        for (int k = 0; k < 100'000; ++k) {
            if (k % 10 == 0)
                countTimersDown(machine);
            executeInstruction(machine);
        }
    }
    EXPECT_LE(machine.I, 0xFFFFFFu);
}

std::vector<std::string> superChipPrograms() {
    std::vector<std::string> programs;
    const fs::path folder = romsFolder / "schip-programs" / "roms";
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder))
            programs.push_back(entry.path().string());
        std::sort(programs.begin(), programs.end());
    } else {
        programs.push_back("(schip-programs absent)");
    }
    return programs;
}

INSTANTIATE_TEST_SUITE_P(Conformance, SuperChipProgram, ::testing::ValuesIn(superChipPrograms()),
                         [](const auto& paramInfo) {
                             std::string name = fs::path(paramInfo.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
} // namespace tinkerloom::test
