// chip8-test-suite's quirks and scrolling programs, with the platform number poked at 0x1FF.
// What each must show is worked out here from this machine's rules, not taken from the
// reference pictures of other platforms.
#include "runner_test_support.hpp"
#include "tests/support/runner_state.hpp"

#include <array>
#include <gtest/gtest.h>
#include <sstream>

namespace tinkerloom::runner::test {
namespace {

std::vector<std::string> screenRows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line) && line.size() >= 64 && line[0] != '{';) {
        rows.push_back(line);
    }
    return rows;
}

// ---- Quirks -------------------------------------------------------------------------------

// The quirks program writes six rows of 3 x 4 letters: a name, then from column 42 a word
// (ON, OFF, or for SUPER-CHIP NONE, LRES, HRES, BOTH) and at column 59 a 3 x 3 mark, a tick
// when the quirk is as the chosen platform expects and a cross otherwise.
struct Glyph {
    char letter;
    std::array<const char*, 4> rows;
};

const std::vector<Glyph> quirkLetters = {
    {'O', {"###", "#.#", "#.#", "###"}}, {'N', {"##.", "#.#", "#.#", "#.#"}},
    {'F', {"###", "#..", "##.", "#.."}}, {'E', {"###", "##.", "#..", "###"}},
    {'B', {"##.", "###", "#.#", "###"}}, {'T', {"###", ".#.", ".#.", ".#."}},
    {'H', {"#.#", "###", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "###"}},
    {'R', {"##.", "#.#", "##.", "#.#"}}, {'S', {".##", "##.", "..#", "##."}},
};

std::string readWord(const std::vector<std::string>& rows, int top) {
    std::string word;
    for (int column = 42; column + 3 <= 58; column += 4) {
        std::array<std::string, 4> cell;
        bool blank = true;
        for (int r = 0; r < 4; ++r) {
            cell[r] = rows[top + r].substr(column, 3);
            blank = blank && cell[r] == "...";
        }
        if (blank) {
            break;
        }
        char letter = '?';
        for (const Glyph& glyph : quirkLetters) {
            if (cell[0] == glyph.rows[0] && cell[1] == glyph.rows[1] && cell[2] == glyph.rows[2] &&
                cell[3] == glyph.rows[3]) {
                letter = glyph.letter;
            }
        }
        word += letter;
    }
    return word;
}

std::string readMark(const std::vector<std::string>& rows, int top) {
    const std::array<std::string, 3> mark = {
        rows[top + 1].substr(59, 3), rows[top + 2].substr(59, 3), rows[top + 3].substr(59, 3)};
    if (mark == std::array<std::string, 3>{"#.#", "##.", "#.."}) {
        return "tick";
    }
    if (mark == std::array<std::string, 3>{"#.#", ".#.", "#.#"}) {
        return "cross";
    }
    return "?";
}

struct QuirkRow {
    const char* quirk;
    const char* word;
    const char* mark;
};

struct QuirksCase {
    const char* name;
    int platform;
    std::array<QuirkRow, 6> rows;
};

// Names the case in a failure.
void PrintTo(const QuirksCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class QuirksProgram : public ::testing::TestWithParam<QuirksCase> {};

// This machine's rules give every row's word:
// - VF reset OFF: 8XY1 to 8XY3 leave VF alone.
// - Memory OFF: FX55 and FX65 leave I alone.
// - Clipping OFF (NONE in both modes): sprites wrap at every edge.
// - Shifting ON: 8XY6 and 8XYE shift VX, not VY.
// - Jumping OFF: BNNN adds V0.
// - Display wait: no drawing waits, so the program's count of batches of sprites drawn while
//   its timer runs exceeds its threshold (more than 6 in lores for CHIP-8, more than 3 for
//   SUPER-CHIP; checked below from the trace) and a machine that writes VF last would read
//   OFF. But the program turns the count into its verdict with 8FY5 and 8FY7 (VF = 6 - V2,
//   VF = V2 - 6, then a test of VF for 0), and this machine writes VF before it forms the
//   result again: VF ends as the flag minus V2 and V2 minus the flag, zero only for a count
//   of 1 or 0. Neither branch is taken and the verdict keeps its first value, ON when no
//   collision was counted: ON for CHIP-8, and ON in both modes (BOTH) for SUPER-CHIP.
// The mark compares the word with what the chosen platform expects.
TEST_P(QuirksProgram, ShowsWhatThisMachinesRulesGive) {
    SKIP_WITHOUT_ROMS();
    TemporaryFolder folder;
    const fs::path trace = folder / "trace.txt";
    const ProcessResult result =
        runExecutable({"--rules", "tinkerloom", "--ascii", "--state", "--trace", trace.string(),
                       "--poke", "0x1FF=" + std::to_string(GetParam().platform),
                       (romsFolder / "chip8-test-suite/bin/5-quirks.ch8").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(support::stateOf(result.out).value("stop", ""), "key-wait") << result.out;
    const std::vector<std::string> rows = screenRows(result.out);
    ASSERT_EQ(rows.size(), 32u) << result.out;

    const std::vector<std::string> reference =
        screenRows(readText(romsFolder / "chip8-test-suite/expected-ascii/quirks.64x32.txt"));
    for (int block = 0; block < 6; ++block) {
        const int top = 1 + 5 * block;
        const QuirkRow& expected = GetParam().rows[static_cast<std::size_t>(block)];
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(rows[top + r].substr(0, 41), reference[top + r].substr(0, 41))
                << "the name of " << expected.quirk;
        }
        EXPECT_EQ(readWord(rows, top), expected.word) << expected.quirk << "\n" << result.out;
        EXPECT_EQ(readMark(rows, top), expected.mark) << expected.quirk << "\n" << result.out;
    }

    // The display-wait counts behind the verdicts: V2 batches drawn, V3 collisions counted,
    // at the instruction that begins each verdict.
    struct Verdict {
        const char* address;
        int threshold;
    };
    const std::vector<Verdict> verdicts = GetParam().platform == 1
                                              ? std::vector<Verdict>{{"03AC", 6}}
                                              : std::vector<Verdict>{{"03CA", 3}, {"03EA", 3}};
    const std::string traceText = readText(trace);
    for (const Verdict& verdict : verdicts) {
        const std::size_t at = traceText.find(std::string("\n") + verdict.address + " ");
        ASSERT_NE(at, std::string::npos) << "no verdict at " << verdict.address;
        const std::string line = traceText.substr(at + 1, traceText.find('\n', at + 1) - at - 1);
        const int v2 = std::stoi(line.substr(18, 2), nullptr, 16);
        const int v3 = std::stoi(line.substr(21, 2), nullptr, 16);
        EXPECT_GT(v2, verdict.threshold) << line;
        EXPECT_EQ(v3, 0) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Runner, QuirksProgram,
                         ::testing::Values(
                             // CHIP-8 expects VF reset, memory, display wait and clipping on,
                             // shifting and jumping off.
                             QuirksCase{"ChipEight",
                                        1,
                                        {{{"VF RESET", "OFF", "cross"},
                                          {"MEMORY", "OFF", "cross"},
                                          {"DISP.WAIT", "ON", "tick"},
                                          {"CLIPPING", "OFF", "cross"},
                                          {"SHIFTING", "ON", "cross"},
                                          {"JUMPING", "OFF", "tick"}}}},
                             // SUPER-CHIP, modern and legacy alike, expects VF reset and memory
                             // off, display wait off (modern) or in lores only (legacy), clipping
                             // in both modes, shifting and jumping (to VX) on.
                             QuirksCase{"SuperChipModern",
                                        2,
                                        {{{"VF RESET", "OFF", "tick"},
                                          {"MEMORY", "OFF", "tick"},
                                          {"DISP.WAIT", "BOTH", "cross"},
                                          {"CLIPPING", "NONE", "cross"},
                                          {"SHIFTING", "ON", "tick"},
                                          {"JUMPING", "OFF", "cross"}}}},
                             QuirksCase{"SuperChipLegacy",
                                        4,
                                        {{{"VF RESET", "OFF", "tick"},
                                          {"MEMORY", "OFF", "tick"},
                                          {"DISP.WAIT", "BOTH", "cross"},
                                          {"CLIPPING", "NONE", "cross"},
                                          {"SHIFTING", "ON", "tick"},
                                          {"JUMPING", "OFF", "cross"}}}}),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// Under the rule set that matches the platform number, every quirk reads as that platform
// expects (a tick), the flag written after the result making the display-wait verdicts
// come out; each runs at its platform's rate (the program table's tickrate x 60). Legacy
// SUPER-CHIP waits for the display before a draw in lores only, modern SUPER-CHIP never.
struct RuleSetQuirksCase {
    const char* name;
    int platform;
    const char* rules;
    const char* rate; // the platform's own: fifteen instructions a frame on the COSMAC VIP
    std::array<QuirkRow, 6> rows;
};

// Names the case in a failure.
void PrintTo(const RuleSetQuirksCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class QuirksUnderRuleSets : public ::testing::TestWithParam<RuleSetQuirksCase> {};

TEST_P(QuirksUnderRuleSets, ShowWhatThePlatformExpects) {
    SKIP_WITHOUT_ROMS();
    const RuleSetQuirksCase& c = GetParam();
    const ProcessResult result =
        runExecutable({"--rules", c.rules, "--rate", c.rate, "--ascii", "--state", "--poke",
                       "0x1FF=" + std::to_string(c.platform),
                       (romsFolder / "chip8-test-suite/bin/5-quirks.ch8").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const nlohmann::json state = support::stateOf(result.out);
    EXPECT_EQ(state.value("stop", ""), "key-wait") << result.out;
    EXPECT_EQ(state.value("rules", ""), c.rules) << result.out;
    const std::vector<std::string> rows = screenRows(result.out);
    ASSERT_EQ(rows.size(), 32u) << result.out;
    for (int block = 0; block < 6; ++block) {
        const int top = 1 + 5 * block;
        const QuirkRow& expected = c.rows[static_cast<std::size_t>(block)];
        EXPECT_EQ(readWord(rows, top), expected.word) << expected.quirk << "\n" << result.out;
        EXPECT_EQ(readMark(rows, top), expected.mark) << expected.quirk << "\n" << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Runner, QuirksUnderRuleSets,
                         ::testing::Values(RuleSetQuirksCase{"ChipEight",
                                                             1,
                                                             "chip8",
                                                             "900",
                                                             {{{"VF RESET", "ON", "tick"},
                                                               {"MEMORY", "ON", "tick"},
                                                               {"DISP.WAIT", "ON", "tick"},
                                                               {"CLIPPING", "ON", "tick"},
                                                               {"SHIFTING", "OFF", "tick"},
                                                               {"JUMPING", "OFF", "tick"}}}},
                                           RuleSetQuirksCase{"SuperChipModern",
                                                             2,
                                                             "superchip-1.1",
                                                             "1800",
                                                             {{{"VF RESET", "OFF", "tick"},
                                                               {"MEMORY", "OFF", "tick"},
                                                               {"DISP.WAIT", "NONE", "tick"},
                                                               {"CLIPPING", "BOTH", "tick"},
                                                               {"SHIFTING", "ON", "tick"},
                                                               {"JUMPING", "ON", "tick"}}}},
                                           RuleSetQuirksCase{"XoChip",
                                                             3,
                                                             "xo-chip",
                                                             "6000",
                                                             {{{"VF RESET", "OFF", "tick"},
                                                               {"MEMORY", "ON", "tick"},
                                                               {"DISP.WAIT", "NONE", "tick"},
                                                               {"CLIPPING", "NONE", "tick"},
                                                               {"SHIFTING", "OFF", "tick"},
                                                               {"JUMPING", "OFF", "tick"}}}},
                                           RuleSetQuirksCase{"SuperChipLegacy",
                                                             4,
                                                             "superchip-legacy",
                                                             "1800",
                                                             {{{"VF RESET", "OFF", "tick"},
                                                               {"MEMORY", "OFF", "tick"},
                                                               {"DISP.WAIT", "LRES", "tick"},
                                                               {"CLIPPING", "BOTH", "tick"},
                                                               {"SHIFTING", "ON", "tick"},
                                                               {"JUMPING", "ON", "tick"}}}}),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// ---- Scrolling ----------------------------------------------------------------------------

// A picture of logical pixels, drawn as this machine draws: sprites combine by exclusive or
// and wrap at the edges; a scroll moves the whole picture and fills with dark pixels.
struct LogicalPicture {
    int width;
    int height;
    std::vector<std::string> rows;

    LogicalPicture(int w, int h) : width(w), height(h), rows(h, std::string(w, '.')) {}

    void flip(int x, int y) {
        char& pixel = rows[(y % height + height) % height][(x % width + width) % width];
        pixel = pixel == '#' ? '.' : '#';
    }
    void sprite(const std::vector<std::uint8_t>& bytes, int x, int y) {
        for (int r = 0; r < static_cast<int>(bytes.size()); ++r) {
            for (int bit = 0; bit < 8; ++bit) {
                if (bytes[static_cast<std::size_t>(r)] & (0x80 >> bit)) {
                    flip(x + bit, y + r);
                }
            }
        }
    }
    void scroll(int dx, int dy) {
        std::vector<std::string> moved(height, std::string(width, '.'));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int fromX = x - dx;
                const int fromY = y - dy;
                if (fromX >= 0 && fromX < width && fromY >= 0 && fromY < height) {
                    moved[y][x] = rows[fromY][fromX];
                }
            }
        }
        rows = moved;
    }
    std::string text() const {
        std::string all;
        for (const std::string& row : rows) {
            all += row + "\n";
        }
        return all;
    }
};

// The three boxes of the scrolling program: its two loops draw each edge one pixel at a time
// (1-row sprites of one lit pixel), ten pixels long.
void drawBoxes(LogicalPicture& picture, int left, int middle, int top, int upperTop) {
    for (int k = 0; k < 10; ++k) {
        picture.flip(left + 1 + k, top + 11);   // lower boxes, bottom edges
        picture.flip(middle + 2 + k, top + 11); //
        picture.flip(left + 1 + k, top);        // lower boxes, top edges
        picture.flip(middle + 2 + k, top);      //
        picture.flip(left + 7 + k, upperTop);   // upper box, top edge
    }
    for (int k = 0; k < 10; ++k) {
        picture.flip(left, top + 1 + k); // lower boxes' sides
        picture.flip(left + 11, top + 1 + k);
        picture.flip(middle + 1, top + 1 + k);
        picture.flip(middle + 12, top + 1 + k);
        picture.flip(left + 6, upperTop + 1 + k); // upper box's sides
        picture.flip(left + 17, upperTop + 1 + k);
    }
}

struct ScrollingCase {
    const char* name;
    int platform;
    bool extended;
    int leftScrolls;
    int rightScrolls;
    int downRows; // the N of the one 00CN
    // Where the program draws the left-pointing, right-pointing and down-pointing arrows
    // (each before the scrolls that follow it), and the corner of its boxes.
    int leftArrowX, leftArrowY, rightArrowX, rightArrowY, downArrowX, downArrowY;
    int boxLeft, boxMiddle, boxTop, upperBoxTop;
};

// Names the case in a failure.
void PrintTo(const ScrollingCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class ScrollingProgram : public ::testing::TestWithParam<ScrollingCase> {};

// Scrolling works on the 128 x 64 grid: 00FB and 00FC move 4 of its columns, 00CN N of its
// rows. In extended mode those are 4 pixels and N rows; in lores, 2 pixels and N / 2 rows.
// The program draws an arrow, scrolls, draws the next, ..., then its boxes; the arrows end
// inside the boxes only when the scroll distances are the ones the chosen platform expects.
TEST_P(ScrollingProgram, ShowsTheArrowsWhereThisMachinesScrollsPutThem) {
    SKIP_WITHOUT_ROMS();
    const ScrollingCase& c = GetParam();
    const fs::path rom = romsFolder / "chip8-test-suite/bin/8-scrolling.ch8";
    const std::vector<std::uint8_t> image = readFile(rom);
    auto arrow = [&](int address) {
        return std::vector<std::uint8_t>(image.begin() + (address - 0x200),
                                         image.begin() + (address - 0x200 + 8));
    };
    const int sideways = c.extended ? 4 : 2;
    ASSERT_TRUE(c.extended || c.downRows % 2 == 0) << "a half lores row would need the cell grid";
    const int down = c.extended ? c.downRows : c.downRows / 2;

    LogicalPicture expected(c.extended ? 128 : 64, c.extended ? 64 : 32);
    expected.sprite(arrow(0x708), c.leftArrowX, c.leftArrowY);
    expected.scroll(-sideways * c.leftScrolls, 0);
    expected.sprite(arrow(0x710), c.rightArrowX, c.rightArrowY);
    expected.scroll(sideways * c.rightScrolls, 0);
    expected.sprite(arrow(0x720), c.downArrowX, c.downArrowY);
    expected.scroll(0, down);
    drawBoxes(expected, c.boxLeft, c.boxMiddle, c.boxTop, c.upperBoxTop);

    const ProcessResult result =
        runExecutable({"--rules", "tinkerloom", "--ascii", "--state", "--poke",
                       "0x1FF=" + std::to_string(c.platform), rom.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(support::stateOf(result.out).value("stop", ""), "key-wait") << result.out;
    EXPECT_EQ(result.out.substr(0, result.out.find('{')), expected.text());
}

INSTANTIATE_TEST_SUITE_P(
    Runner, ScrollingProgram,
    ::testing::Values(
        // Lores, modern: 6 x 00FC, 3 x 00FB, 00C6 (the program expects 4 pixels sideways and
        // 6 rows down, so the arrows end outside their boxes here).
        ScrollingCase{"LoresModern", 1, false, 6, 3, 6, 46, 11, 10, 11, 28, 0, 20, 31, 15, 4},
        // Lores, legacy: 12 x 00FC, 6 x 00FB, 00CC (half-pixel scrolling, as here).
        ScrollingCase{"LoresLegacy", 2, false, 12, 6, 12, 46, 11, 10, 11, 28, 0, 20, 31, 15, 4},
        // Hires: 00FF first; 6 x 00FC, 3 x 00FB, 00CC.
        ScrollingCase{"Hires", 3, true, 6, 3, 12, 78, 22, 42, 22, 60, 11, 52, 63, 32, 21}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// The suite's reference pictures of the legacy lores and the hires result agree with the
// screens above except at two pixels each: where the upper box's sides (ten pixels long)
// would meet the lower boxes' top edge, the reference shows the edge broken. By the
// program's code nothing is drawn twice there, so on this machine (and by the program's own
// instructions) the edge is whole. The reference pictures come from another platform.
TEST(Runner, ScrollingReferencesDifferOnlyWhereTheBoxesMeet) {
    SKIP_WITHOUT_ROMS();
    struct Difference {
        int platform;
        const char* reference;
        std::vector<std::pair<int, int>> cells;
    };
    const std::vector<Difference> differences = {
        {2, "lores-scrolling.64x32.txt", {{26, 15}, {37, 15}}},
        {3, "hires-scrolling.128x64.txt", {{58, 32}, {69, 32}}},
    };
    for (const Difference& difference : differences) {
        const ProcessResult result =
            runExecutable({"--rules", "tinkerloom", "--ascii", "--poke",
                           "0x1FF=" + std::to_string(difference.platform),
                           (romsFolder / "chip8-test-suite/bin/8-scrolling.ch8").string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::vector<std::string> screen = screenRows(result.out);
        std::vector<std::string> reference = screenRows(
            readText(romsFolder / "chip8-test-suite/expected-ascii" / difference.reference));
        for (auto [x, y] : difference.cells) {
            EXPECT_EQ(reference[y][x], '.');
            reference[y][x] = '#';
        }
        EXPECT_EQ(screen, reference) << difference.reference;
    }
}

} // namespace
} // namespace tinkerloom::runner::test
