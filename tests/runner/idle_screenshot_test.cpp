// A run that stops where the program would wait for ever (a key wait, a jump to itself): the
// window's frame clock goes on presenting while it waits, so the screenshot shows the display
// as the program left it, the screen that --ascii prints, even when the run stopped before
// the frame clock first fell due.
#include "runner_test_support.hpp"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace tinkerloom::runner::test {
namespace {

struct IdleCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::uint16_t> program; // empty: `rom` in ../shared/roms
    const char* rom;
};

// Names the case in a failure.
void PrintTo(const IdleCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

// The rows of --ascii, without the --bench lines that follow them.
std::vector<std::string> textRows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream lines(text);
    for (std::string row; std::getline(lines, row);) {
        if (!row.empty() && (row[0] == '#' || row[0] == '.')) {
            rows.push_back(row);
        }
    }
    return rows;
}

class IdleScreenshot : public ::testing::TestWithParam<IdleCase> {};

// Every dark pixel of the text is one colour in the picture, and no lit pixel has it.
TEST_P(IdleScreenshot, ShowsTheScreenThatAsciiPrints) {
    const IdleCase& c = GetParam();
    TemporaryFolder folder;
    fs::path rom = folder / "program.ch8";
    if (c.program.empty()) {
        SKIP_WITHOUT_ROMS();
        rom = romsFolder / c.rom;
    } else {
        writeFile(rom, programBytes(c.program));
    }
    const fs::path shot = folder / "shot.png";
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--ascii", "--screenshot", shot.string(), rom.string()});
    const ProcessResult result = runExecutable(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const std::vector<std::string> rows = textRows(result.out);
    ASSERT_FALSE(rows.empty());
    const RgbaPicture picture = readPng(shot);
    ASSERT_EQ(picture.width % 256, 0u);
    const std::size_t scale = picture.width / 256;
    std::set<std::uint32_t> darkColours;
    std::set<std::uint32_t> litColours;
    std::size_t lit = 0;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const std::uint32_t colour =
                picture.colour(static_cast<std::uint32_t>(x * 256 * scale / rows[y].size()),
                               static_cast<std::uint32_t>(y * 192 * scale / rows.size()));
            (rows[y][x] == '#' ? litColours : darkColours).insert(colour);
            lit += rows[y][x] == '#' ? 1 : 0;
        }
    }
    ASSERT_GT(lit, 0u) << "the program drew nothing";
    ASSERT_EQ(darkColours.size(), 1u) << darkColours.size() << " colours where the text is dark";
    EXPECT_EQ(litColours.count(*darkColours.begin()), 0u)
        << "the picture is dark somewhere the text is lit";
}

// Each draws glyph 8 at (8, 5) and then waits, 5 instructions in, where at 600 instructions
// per second the frame clock falls due first after the 10th.
const std::vector<std::uint16_t> drawGlyph = {0x6008, 0xF029, 0x6105, 0xD015};

std::vector<std::uint16_t> drawThen(std::uint16_t wait) {
    std::vector<std::uint16_t> program = drawGlyph;
    program.push_back(wait);
    return program;
}

INSTANTIATE_TEST_SUITE_P(
    Runner, IdleScreenshot,
    ::testing::Values(IdleCase{"KeyWaitBeforeTheFirstFrame", {}, drawThen(0xF00A), ""},
                      IdleCase{"SelfJumpBeforeTheFirstFrame", {}, drawThen(0x1208), ""},
                      IdleCase{"KeyWaitAtScale3", {"--scale", "3"}, drawThen(0xF00A), ""},
                      // No replay: the run keeps every presented image itself.
                      IdleCase{"KeyWaitInABench", {"--bench", "5"}, drawThen(0xF00A), ""},
                      // Its title, then a key wait after 251 instructions, 4 ms in at the
                      // table's rate.
                      IdleCase{
                          "TitleByProgram", {"--rules", "by-program"}, {}, "xo-chip/t8nks.ch8"}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

} // namespace
} // namespace tinkerloom::runner::test
