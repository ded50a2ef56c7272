// The rule sets through the runner: --rules on real programs. The scrolling program's arrows
// end inside their boxes in every mode each platform has, and the XO-CHIP programs draw in
// four colours.
#include "runner_test_support.hpp"
#include "tests/support/png_file.hpp"
#include "tests/support/runner_state.hpp"
#include "tests/support/temporary_folder.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace tinkerloom::runner::test {
namespace {

std::vector<std::string> screenLines(const std::string& out) {
    std::vector<std::string> rows;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line) && !line.empty() && line[0] != '{';) {
        rows.push_back(line);
    }
    return rows;
}

struct LitBounds {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

LitBounds litBounds(const std::vector<std::string>& rows) {
    LitBounds bounds;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
            if (rows[y][x] == '#') {
                bounds = {std::min(bounds.left, x), std::min(bounds.top, y),
                          std::max(bounds.right, x), std::max(bounds.bottom, y)};
            }
        }
    }
    return bounds;
}

// The picture inside `bounds`, one string per row.
std::vector<std::string> crop(const std::vector<std::string>& rows, const LitBounds& bounds) {
    std::vector<std::string> picture;
    for (int y = bounds.top; y <= bounds.bottom; ++y) {
        picture.push_back(rows[y].substr(bounds.left, bounds.right - bounds.left + 1));
    }
    return picture;
}

ProcessResult runScrolling(const char* rules, int platform) {
    return runExecutable({"--rules", rules, "--ascii", "--state", "--poke",
                          "0x1FF=" + std::to_string(platform),
                          (romsFolder / "chip8-test-suite/bin/8-scrolling.ch8").string()});
}

// XO-CHIP scrolls by the pixels of the mode in force, so the lores and hires runs draw the
// same picture: four boxes of 23 x 23 pixels in all, each with its arrow inside. An arrow
// scrolled too far or too little would stick out of the boxes and widen the picture.
TEST(RuleSetsThroughRunner, XoChipScrollsPutEveryArrowInItsBoxInBothModes) {
    SKIP_WITHOUT_ROMS();
    const ProcessResult lores = runScrolling("xo-chip", 4);
    const ProcessResult hires = runScrolling("xo-chip", 5);
    ASSERT_EQ(lores.exitCode, 0) << lores.err;
    ASSERT_EQ(hires.exitCode, 0) << hires.err;
    EXPECT_EQ(support::stateOf(lores.out).value("rules", ""), "xo-chip");
    const std::vector<std::string> loresRows = screenLines(lores.out);
    const std::vector<std::string> hiresRows = screenLines(hires.out);
    ASSERT_EQ(loresRows.size(), 32u) << lores.out;
    ASSERT_EQ(hiresRows.size(), 64u) << hires.out;
    const LitBounds bounds = litBounds(loresRows);
    EXPECT_EQ(bounds.right - bounds.left + 1, 23) << lores.out;
    EXPECT_EQ(bounds.bottom - bounds.top + 1, 23) << lores.out;
    EXPECT_EQ(crop(loresRows, bounds), crop(hiresRows, litBounds(hiresRows))) << hires.out;
}

// SUPER-CHIP 1.1 scrolls as the HP 48 did, by its 128 x 64 pixels in both modes: the
// legacy lores and the hires screens are the suite's pictures, but for the two pixels where
// the boxes meet (see quirks_and_scrolling_test.cpp).
TEST(RuleSetsThroughRunner, SuperChipScrollsMatchTheLegacyPictures) {
    SKIP_WITHOUT_ROMS();
    struct Case {
        int platform;
        const char* reference;
        std::vector<std::pair<int, int>> boxesMeet;
    };
    for (const Case& c : {Case{2, "lores-scrolling.64x32.txt", {{26, 15}, {37, 15}}},
                          Case{3, "hires-scrolling.128x64.txt", {{58, 32}, {69, 32}}}}) {
        const ProcessResult result = runScrolling("superchip-1.1", c.platform);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::string> reference =
            screenLines(readText(romsFolder / "chip8-test-suite/expected-ascii" / c.reference));
        for (auto [x, y] : c.boxesMeet) {
            reference[y][x] = '#';
        }
        EXPECT_EQ(screenLines(result.out), reference) << c.reference;
    }
}

// Each XO-CHIP program runs by the XO-CHIP rules until it waits for a key or for a while,
// without falling into garbage (which soon jumps to itself or stops on a strange word), and
// its display holds only the four palette indices of the two planes. Those that draw with
// both planes from the start show indices beyond 0 and 1; Octopaint paints in the colour
// the user picks, and Wonky Pong uses XO-CHIP for its sound only.
TEST(RuleSetsThroughRunner, XoChipProgramsRunAndDrawInFourColours) {
    SKIP_WITHOUT_ROMS();
    struct Case {
        const char* name;
        bool bothPlanes;
    };
    for (const Case& c :
         {Case{"civiliz8n", true}, Case{"sk8", true}, Case{"superOctoTrackXO", true},
          Case{"t8nks", true}, Case{"octopaint", false}, Case{"wonkypong", false}}) {
        RunnerOptions options = runOptions(1000, 300'000);
        options.romPath = (romsFolder / "xo-chip" / (std::string(c.name) + ".ch8")).string();
        options.rules = defaultRuleSet(Platform::xoChip);
        HeadlessMachine headless = makeHeadlessMachine();
        ASSERT_TRUE(loadForRun(headless, options)) << c.name;
        const RunResult run = runInMachineTime(*headless.machine, options);
        EXPECT_NE(run.stop, StopReason::selfJump) << c.name;
        const auto& display = headless.machine->display;
        const std::set<int> values(display.begin(), display.end());
        std::string seen;
        for (int value : values) {
            seen += std::to_string(value) + " ";
        }
        if (c.bothPlanes) {
            EXPECT_TRUE(values.count(2) != 0 || values.count(3) != 0)
                << c.name << " after " << run.instructions << " instructions shows " << seen;
        }
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](int v) { return v < 4; }))
            << c.name << " shows " << seen;
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(headless.presenter->frame.palette[k], headless.machine->planeColours[k])
                << c.name << ", palette entry " << k;
        }
    }
}

// By program: a program the table knows runs by its platform, at its rate unless --rate says
// otherwise, and --state names it; any other runs by the default rules, unnamed.
TEST(RuleSetsThroughRunner, ByProgramTakesTheTablesRulesAndTitleForAKnownImageOnly) {
    SKIP_WITHOUT_ROMS();
    struct Case {
        const char* rom;
        const char* rules;
        const char* title; // empty: no title
    };
    for (const Case& c : {Case{"xo-chip/t8nks.ch8", "xo-chip", "T8NKS"},
                          Case{"chip8-test-suite/bin/1-chip8-logo.ch8", "chip8",
                               "CHIP-8 test suite: splash screen"},
                          Case{"sctest/SCTEST.CH8", "tinkerloom", ""}}) {
        const ProcessResult result =
            runExecutable({"--rules", "by-program", "--instructions", "2000", "--state",
                           (romsFolder / c.rom).string()});
        ASSERT_EQ(result.exitCode, 0) << c.rom << ": " << result.err;
        const nlohmann::json state = support::stateOf(result.out);
        ASSERT_FALSE(state.is_discarded()) << c.rom << ": " << result.out;
        EXPECT_EQ(state.value("rules", ""), c.rules) << c.rom;
        EXPECT_EQ(state.value("title", ""), c.title) << c.rom;
    }
}

// Without --rules the runner runs by program, as the desktop program does: a known XO-CHIP
// program by XO-CHIP's rules at the table's rate, output for output as with --rules
// by-program, and an unknown program exactly as with --rules tinkerloom, which gives the
// default rules to the known program too.
TEST(RuleSetsThroughRunner, WithoutRulesAKnownProgramRunsByItsPlatformAndAnUnknownOneByTheDefault) {
    SKIP_WITHOUT_ROMS();
    const auto run = [](std::vector<std::string> arguments, const char* rom) {
        arguments.insert(arguments.end(), {"--instructions", "3000", "--ascii", "--state",
                                           (romsFolder / rom).string()});
        const ProcessResult result = runExecutable(arguments);
        EXPECT_EQ(result.exitCode, 0) << rom << ": " << result.err;
        return result.out;
    };
    struct Case {
        const char* rom;
        std::vector<std::string> sameAs; // the --rules that give the same output
        const char* rules;               // "rules" of --state without --rules
        const char* title;               // empty: none
        std::uint64_t cpuHz;
    };
    for (const Case& c :
         {Case{"xo-chip/sk8.ch8", {"--rules", "by-program"}, "xo-chip", "SK8 H8 1988", 1200},
          Case{"sctest/SCTEST.CH8", {"--rules", "tinkerloom"}, "tinkerloom", "", 600}}) {
        SCOPED_TRACE(c.rom);
        const std::string byDefault = run({}, c.rom);
        EXPECT_EQ(byDefault, run(c.sameAs, c.rom));
        const nlohmann::json state = support::stateOf(byDefault);
        ASSERT_FALSE(state.is_discarded()) << byDefault;
        EXPECT_EQ(state.value("rules", ""), c.rules);
        EXPECT_EQ(state.value("title", ""), c.title);
        EXPECT_EQ(state.value("cpuHz", std::uint64_t{0}), c.cpuHz);
    }
    const nlohmann::json tinkerloom =
        support::stateOf(run({"--rules", "tinkerloom"}, "xo-chip/sk8.ch8"));
    EXPECT_EQ(tinkerloom.value("rules", ""), "tinkerloom");
    EXPECT_FALSE(tinkerloom.contains("title"));
    EXPECT_EQ(tinkerloom.value("cpuHz", std::uint64_t{0}), 600u);
}

// By program, the table is asked about the file as it is on disk: pokes change the memory the
// program runs in, never which entry it gets (the table is keyed by the file's SHA-1, which a
// poke into the image would change).
TEST(RuleSetsThroughRunner, ByProgramFindsAPokedProgramByItsFile) {
    SKIP_WITHOUT_ROMS();
    const std::string rom = (romsFolder / "xo-chip/sk8.ch8").string();
    const auto stateWith = [&rom](const std::vector<std::string>& pokes) {
        std::vector<std::string> arguments = {"--rules", "by-program", "--instructions", "0",
                                              "--state"};
        for (const std::string& poke : pokes) {
            arguments.insert(arguments.end(), {"--poke", poke});
        }
        arguments.push_back(rom);
        const ProcessResult result = runExecutable(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return support::stateOf(result.out);
    };
    const nlohmann::json plain = stateWith({});
    ASSERT_FALSE(plain.is_discarded());
    ASSERT_EQ(plain.value("title", ""), "SK8 H8 1988");
    // Bytes of the image (its first, and 0x60 at 0x300), and one past its end.
    for (const std::vector<std::string>& pokes : std::vector<std::vector<std::string>>{
             {"0x300=0x00"}, {"0x200=0x12", "0x201=0x00"}, {"0x1F000=0xFF"}}) {
        const nlohmann::json poked = stateWith(pokes);
        ASSERT_FALSE(poked.is_discarded()) << pokes[0];
        EXPECT_NE(poked["memorySha1"], plain["memorySha1"]) << pokes[0] << " wrote nothing";
        for (const char* field : {"title", "rules", "cpuHz", "planeColours"}) {
            EXPECT_EQ(poked[field], plain[field]) << field << " after --poke " << pokes[0];
        }
    }
}

// The screenshot of a program run by program shows it in the table's colours: the replay that
// keeps the last picture is prepared as the run was.
TEST(RuleSetsThroughRunner, ByProgramScreenshotsShowTheTablesColours) {
    SKIP_WITHOUT_ROMS();
    const support::TemporaryFolder folder;
    const std::filesystem::path picture = folder.path() / "sk8.png";
    const ProcessResult result =
        runExecutable({"--rules", "by-program", "--instructions", "300000", "--screenshot",
                       picture.string(), (romsFolder / "xo-chip/sk8.ch8").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const support::RgbaPicture png = support::readPng(picture);
    ASSERT_TRUE(png.error.empty()) << png.error;
    std::set<std::uint32_t> colours;
    for (std::uint32_t y = 0; y < png.height; ++y) {
        for (std::uint32_t x = 0; x < png.width; ++x) {
            colours.insert(png.colour(x, y));
        }
    }
    // SK8 H8 1988's first two colours: the background and the first plane.
    EXPECT_TRUE(colours.count(0xFFD4D4D4u) != 0 && colours.count(0xFF7B0201u) != 0)
        << colours.size() << " colours";
}

} // namespace
} // namespace tinkerloom::runner::test
