// The four MEGA-CHIP probes (file names with blanks, brackets and '&', passed through as they
// are). With Mega Smooth on, a frame reaches the screen in mega mode only at a clear (00E0 or
// 0230), or once mega mode has been left; the palette reaches it at every 02NN.
#include "display/image_upkeep.hpp"
#include "runner/instruction_trace.hpp"
#include "runner_test_support.hpp"
#include "tests/support/runner_state.hpp"

#include <cctype>
#include <gtest/gtest.h>
#include <sstream>

namespace tinkerloom::runner::test {
namespace {

const char* const fontProbe = "MegaChip Font & Wrapping Test(oxiti8)(2022).ch8";
const char* const waitProbe = "Megachip FX0A screen update test(oxiti8)(2022)ch8.ch8";
const char* const scrollProbe = "Megachip Scroll screen update quirk test(2022)(oxiti8).ch8";
const char* const switchProbe = "Megachip enable disable test(oxiti8)(2022).ch8";

fs::path probe(const char* name) {
    return romsFolder / "megachip" / "roms" / name;
}

// A number of the --state line in the runner's output.
std::uint64_t stateNumber(const std::string& out, const std::string& field) {
    const nlohmann::json state = support::stateOf(out);
    if (state.is_discarded() || !state.contains(field)) {
        ADD_FAILURE() << "no " << field << " in " << out;
        return 0;
    }
    return state[field].get<std::uint64_t>();
}

std::string stopOf(const std::string& out) {
    return support::stateOf(out).value("stop", "");
}

// The colour that palette entry `index` holds after a 02NN that loaded `count` colours from
// `address` of the image: alpha, red, green, blue bytes; entries not loaded hold 0.
std::uint32_t loadedColour(const std::vector<std::uint8_t>& image, int address, int count,
                           int index) {
    if (index >= count) {
        return 0;
    }
    std::uint32_t colour = 0;
    for (int k = 0; k < 4; ++k) {
        const std::size_t at = static_cast<std::size_t>(address - 0x200 + 4 * index + k);
        colour = (colour << 8) | (at < image.size() ? image[at] : 0);
    }
    return colour;
}

struct ProbeCase {
    const char* name;
    const char* file;
    const char* stop;
    std::uint64_t instructions; // 0: the limit
    int mega;
};

// Names the case in a failure.
void PrintTo(const ProbeCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class MegaChipProbes : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(MegaChipProbes, RunToTheirKeyWaitOrLimitWithoutAFault) {
    SKIP_WITHOUT_ROMS();
    const ProcessResult result =
        runExecutable({"--rules", "tinkerloom", "--state", "--instructions", "200000",
                       probe(GetParam().file).string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    EXPECT_EQ(stopOf(result.out), GetParam().stop) << result.out;
    EXPECT_EQ(stateNumber(result.out, "instructions"),
              GetParam().instructions != 0 ? GetParam().instructions : 200000u);
    EXPECT_EQ(stateNumber(result.out, "mega"), static_cast<std::uint64_t>(GetParam().mega));
}

INSTANTIATE_TEST_SUITE_P(
    Runner, MegaChipProbes,
    ::testing::Values(ProbeCase{"FontAndWrapping", fontProbe, "limit", 0, 1},
                      ProbeCase{"KeyWaitScreenUpdate", waitProbe, "key-wait", 12, 1},
                      ProbeCase{"ScrollScreenUpdate", scrollProbe, "limit", 0, 1},
                      ProbeCase{"EnableDisable", switchProbe, "key-wait", 7, 0}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// It loads three colours, draws a 7 x 5 sprite at (0, 0) in mega mode and waits for a key.
// Nothing clears the screen, so with Mega Smooth on the screen still shows the blank frame of
// loading (index 0 everywhere), now in the loaded colour 0; without it the frame clock shows
// the sprite before the wait.
TEST(Runner, KeyWaitProbeShowsTheSpriteOnlyWithoutMegaSmooth) {
    SKIP_WITHOUT_ROMS();
    const std::vector<std::uint8_t> image = readFile(probe(waitProbe));
    TemporaryFolder folder;
    for (const bool smooth : {true, false}) {
        const fs::path shot = folder / (smooth ? "smooth.png" : "clock.png");
        std::vector<std::string> arguments = {"--rules",     "tinkerloom",
                                              "--state",     "--screenshot",
                                              shot.string(), probe(waitProbe).string()};
        if (!smooth) {
            arguments.insert(arguments.begin(), "--no-mega-smooth");
        }
        const ProcessResult result = runExecutable(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(stateNumber(result.out, "frames"), smooth ? 2u : 3u) << result.out;
        const RgbaPicture picture = readPng(shot);
        ASSERT_EQ(picture.width, 256u);
        for (int x = 0; x < 7; ++x) {
            const int spriteByte = image[0x21A - 0x200 + x]; // row 0 of the sprite
            const int index = smooth ? 0 : (spriteByte + 255) % 256;
            EXPECT_EQ(picture.colour(static_cast<std::uint32_t>(x), 0),
                      loadedColour(image, 0x240, 3, index))
                << (smooth ? "smooth" : "clock") << " at column " << x;
        }
        EXPECT_EQ(picture.colour(200, 150), loadedColour(image, 0x240, 3, 0));
    }
}

// It draws a sprite at (100, 100), clears the screen (which presents it), draws another
// there and then scrolls while keys 8, 9 and 7 are held. Scrolling presents nothing, so the
// screen keeps the first sprite while the display moves on.
TEST(Runner, ScrollProbeShowsWhatTheClearPresented) {
    SKIP_WITHOUT_ROMS();
    const std::vector<std::uint8_t> image = readFile(probe(scrollProbe));
    TemporaryFolder folder;
    std::vector<std::string> displays;
    for (const bool scrolling : {false, true}) {
        const fs::path shot = folder / (scrolling ? "scrolled.png" : "still.png");
        std::vector<std::string> arguments = {
            "--rules",      "tinkerloom",     "--ascii",
            "--state",      "--instructions", "3000",
            "--screenshot", shot.string(),    probe(scrollProbe).string()};
        if (scrolling) {
            arguments.insert(arguments.begin(), {"--key", "9@100-2000", "--key", "8@500-600"});
        }
        const ProcessResult result = runExecutable(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(stateNumber(result.out, "frames"), 3u) << result.out;
        displays.push_back(result.out.substr(0, result.out.find('{')));

        const RgbaPicture picture = readPng(shot);
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 7; ++column) {
                const int spriteByte = image[0x255 - 0x200 + 7 * row + column];
                EXPECT_EQ(picture.colour(static_cast<std::uint32_t>(100 + column),
                                         static_cast<std::uint32_t>(100 + row)),
                          loadedColour(image, 0x278, 4, (spriteByte + 255) % 256))
                    << "sprite pixel " << column << "," << row;
            }
        }
    }
    // The second sprite is in the display, where it stays unless the keys scroll it.
    const std::string& still = displays[0];
    EXPECT_EQ(still.size(), 257u * 192u);
    EXPECT_EQ(still[100 * 257 + 100], image[0x232 - 0x200] != 1 ? '#' : '.');
    EXPECT_NE(displays[0], displays[1]);
}

// It draws in lores and waits for a key; enters mega mode, loads colours, draws a 7 x 5
// sprite at (0, 0) and waits again; then leaves mega mode, draws in lores and waits.
// Keys 1 (at instruction 100) and 2 (at 300) answer the first two waits.
TEST(Runner, EnableDisableProbeShowsMegaDrawingOnlyAfterLeavingMegaMode) {
    SKIP_WITHOUT_ROMS();
    const std::vector<std::uint8_t> image = readFile(probe(switchProbe));
    struct Case {
        std::vector<std::string> keys;
        std::uint64_t instructions;
        std::uint64_t frames;
        bool megaSpriteShown;
    };
    // 2 blank frames, then the frame clock at instructions 10, 20, ..., 100 (before 0011 at
    // instruction 101); in mega mode none; after 0010 (instruction 301) one at once.
    const std::vector<Case> cases = {
        {{"--key", "1@100-101"}, 109, 12, false},
        {{"--key", "1@100-101", "--key", "2@300-301"}, 306, 13, true},
    };
    TemporaryFolder folder;
    for (const Case& c : cases) {
        const fs::path shot = folder / "shot.png";
        std::vector<std::string> arguments = c.keys;
        arguments.insert(arguments.end(), {"--rules", "tinkerloom", "--state", "--screenshot",
                                           shot.string(), probe(switchProbe).string()});
        const ProcessResult result = runExecutable(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(stopOf(result.out), "key-wait") << result.out;
        EXPECT_EQ(stateNumber(result.out, "instructions"), c.instructions) << result.out;
        EXPECT_EQ(stateNumber(result.out, "frames"), c.frames) << result.out;

        // Sprite byte 0 at (3, 0) selects entry 255, never loaded (0); the background is
        // entry 0, the first loaded colour. The palette shows from its load on.
        const RgbaPicture picture = readPng(shot);
        ASSERT_EQ(image[0x222 - 0x200 + 3], 0);
        EXPECT_EQ(picture.colour(3, 0), c.megaSpriteShown ? 0u : loadedColour(image, 0x248, 3, 0));
        EXPECT_EQ(picture.colour(100, 10), loadedColour(image, 0x248, 3, 0));
    }
}

// It clears the screen in mega mode about every 50 instructions. Every frame after the two
// blank ones comes from a clear, with sync interval 2, and shows the image drawn since the
// clear before.
TEST(Runner, FontProbePresentsAtEveryClearWhatWasDrawnBeforeIt) {
    SKIP_WITHOUT_ROMS();
    TemporaryFolder folder;
    RunnerOptions options = runOptions(600, 5000);
    options.romPath = probe(fontProbe).string();

    InstructionTrace trace;
    std::string reason;
    ASSERT_TRUE(openInstructionTrace(trace, (folder / "trace.txt").string(), reason));
    HeadlessMachine whole = makeHeadlessMachine(ImageKeeping::every);
    ASSERT_TRUE(loadForRun(whole, options));
    runInMachineTime(*whole.machine, options, &trace);
    ASSERT_TRUE(closeInstructionTrace(trace, reason));

    // Clears in mega mode are the 00E0 at 0x214 (the one at 0x200 comes before 0011).
    std::istringstream lines(readText(folder / "trace.txt"));
    std::uint64_t clears = 0;
    std::uint64_t lastClear = 0; // instructions run up to and including the last clear
    std::uint64_t count = 0;
    for (std::string line; std::getline(lines, line);) {
        ++count;
        if (line.rfind("0214 00E0", 0) == 0) {
            ++clears;
            lastClear = count;
        }
    }
    ASSERT_EQ(count, 5000u);
    ASSERT_GT(clears, 50u);
    EXPECT_EQ(whole.presenter->presentCountBySyncInterval[0], 2u);
    EXPECT_EQ(whole.presenter->presentCountBySyncInterval[2], clears);

    // Up to just before the last clear, and up to just after it.
    options.instructionLimit = lastClear - 1;
    HeadlessMachine before = makeHeadlessMachine(ImageKeeping::every);
    ASSERT_TRUE(loadForRun(before, options));
    runInMachineTime(*before.machine, options);
    options.instructionLimit = lastClear;
    HeadlessMachine after = makeHeadlessMachine(ImageKeeping::every);
    ASSERT_TRUE(loadForRun(after, options));
    runInMachineTime(*after.machine, options);

    EXPECT_EQ(after.presenter->presentCount, before.presenter->presentCount + 1);
    updateFrameImage(*before.machine);
    EXPECT_EQ(after.presenter->presentedImage, before.presenter->frame.image);
    FrameImage blank;
    fillImage(blank);
    EXPECT_NE(after.presenter->presentedImage, blank.image);
    EXPECT_EQ(after.presenter->frame.image, blank.image);
}

} // namespace
} // namespace tinkerloom::runner::test
