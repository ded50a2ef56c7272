// The shipped demo in the headless runner: ten million instructions without a stop, the three
// modes in order, and screenshots that show what the source draws.
#include "demo_pictures.hpp"
#include "display/frame_image.hpp"
#include "tests/support/png_file.hpp"
#include "tests/support/process.hpp"
#include "tests/support/runner_state.hpp"
#include "tests/support/temporary_folder.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tinkerloom::demo {
namespace {

// Each check starts tinkerloom-run as a separate process with an instruction count and reads back
// its state line or a PNG, so no machine state passes from one run to the next. The picture tests
// first search for a count at which the demo is on the wanted screen, then run it again to a
// slightly later count and compare the screenshot, turned into palette indices, with a picture
// built from the loaded demo. This needs repeatable runs: a count found in one process must mean
// the same point in the next.
const std::filesystem::path runnerPath = TINKERLOOM_RUNNER;

// Runs tinkerloom-run on the demo with `options`: its exit code and its output.
support::ProcessResult runDemo(std::vector<std::string> options) {
    // The list is taken by value, so callers can reuse theirs. The executable has to come first,
    // and the demo image follows the options.
    options.insert(options.begin(), runnerPath.string());
    options.push_back(TINKERLOOM_DEMO_IMAGE);
    return support::runProcess(options);
}

struct Checkpoint {
    long long instructions = 0;
    long long pc = 0;
    std::string mode;
};

// Runs the demo from its start and checks that it stopped at exactly the count asked for. When no
// state can be parsed, the failure is recorded and a default Checkpoint with an empty mode comes
// back, so the caller carries on.
Checkpoint stateAfter(long long instructions, const std::vector<std::string>& extraOptions = {}) {
    std::vector<std::string> options{"--instructions", std::to_string(instructions), "--state"};
    options.insert(options.end(), extraOptions.begin(), extraOptions.end());
    const support::ProcessResult run = runDemo(options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json state = support::stateOf(run.out);
    EXPECT_FALSE(state.is_discarded()) << run.out;
    if (state.is_discarded()) {
        return {};
    }
    Checkpoint checkpoint;
    // A missing field becomes -1, which no requested count equals, so the comparison below reports
    // it.
    checkpoint.instructions = state.value("instructions", -1LL);
    checkpoint.pc = state.value("pc", -1LL);
    // Mega is asked first because the extended flag can stay set beneath it: after 0011 and 00FF
    // both are 1, and the screen is still the mega one.
    checkpoint.mode = state.value("mega", 0)       ? "mega"
                      : state.value("extended", 0) ? "extended"
                      : state.value("hires", 0)    ? "hires"
                                                   : "lores";
    EXPECT_EQ(checkpoint.instructions, instructions) << run.out;
    EXPECT_EQ(state.value("stop", "?"), "limit") << run.out;
    return checkpoint;
}

// An RGBA screenshot of 256 x 192 as packed colours 0xAARRGGBB.
std::vector<std::uint32_t> readScreenshot(const std::filesystem::path& path) {
    const support::RgbaPicture picture = support::readPng(path);
    EXPECT_TRUE(picture.error.empty()) << picture.error;
    EXPECT_EQ(picture.width, 256u);
    EXPECT_EQ(picture.height, 192u);
    std::vector<std::uint32_t> pixels;
    // Row by row, so pixel (x, y) lands at y * width + x, the order a Picture is compared in. The
    // loops use the picture's own size, so a wrong size gives a shorter or longer list.
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            pixels.push_back(picture.colour(x, y));
        }
    }
    return pixels;
}

// The palette index of every screenshot pixel, looked up in `colours`; 0xFF where no colour
// of the palette matches.
Picture indicesOf(const std::vector<std::uint32_t>& pixels,
                  const std::vector<std::uint32_t>& colours) {
    Picture picture;
    for (std::uint32_t pixel : pixels) {
        std::uint8_t index = 0xFF;
        for (std::size_t k = 0; k < colours.size(); ++k) {
            // The mask drops alpha: 0xFF102030 matches 0x00102030. If the palette holds a colour
            // twice, the lower index wins.
            if ((colours[k] & 0xFFFFFF) == (pixel & 0xFFFFFF)) {
                index = static_cast<std::uint8_t>(k);
                break;
            }
        }
        picture.push_back(index);
    }
    return picture;
}

class DemoInTheRunner : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, so the tests can rely on
    // `demo` being loaded.
    void SetUp() override {
        if (!std::filesystem::exists(runnerPath)) {
            GTEST_SKIP() << runnerPath << " is not built";
        }
        std::string error;
        demo = loadDemoProgram(error);
        ASSERT_TRUE(error.empty()) << error;
    }

    // Both ends count as inside, and `first` must be the label with the lower address.
    bool inside(const Checkpoint& checkpoint, const char* first, const char* last) const {
        return checkpoint.pc >= demo.symbol(first) && checkpoint.pc <= demo.symbol(last);
    }

    // The first instruction count, in steps of `step` from `start`, whose state satisfies
    // `wanted`.
    template <typename Wanted>
    std::optional<Checkpoint> firstWhere(long long start, long long step, long long limit,
                                         Wanted wanted) {
        // The screens come round again, so the condition is not monotone and the counts are tried
        // one after another, each in a new process. The screen found may have begun up to step - 1
        // instructions before the count returned.
        for (long long count = start; count <= limit; count += step) {
            // The screenshots are taken without this option. A count found here fits them only
            // because the frame rate does not change which instructions run.
            const Checkpoint checkpoint = stateAfter(count, {"--fps", "1"});
            if (wanted(checkpoint)) {
                return checkpoint;
            }
        }
        return std::nullopt;
    }

    Picture screenshotAfter(long long instructions, const std::vector<std::uint32_t>& colours,
                            const std::vector<std::string>& extraOptions = {}) {
        // Two shots at one count share this path, as when a test repeats a count with a key held.
        // The pixels are in memory before the function returns, so the first picture is not lost.
        const auto path = folder / ("shot-" + std::to_string(instructions) + ".png");
        std::vector<std::string> options{"--instructions", std::to_string(instructions),
                                         "--screenshot", path.string()};
        options.insert(options.end(), extraOptions.begin(), extraOptions.end());
        const support::ProcessResult run = runDemo(options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return indicesOf(readScreenshot(path), colours);
    }

    DemoProgram demo;
    support::TemporaryFolder folder;
};

// The order sets the indices: an unlit pixel becomes 0 and a lit one 1, as the expected pictures
// must have them.
const std::vector<std::uint32_t> screenColours = {pixelOffColour, pixelOnColour};

// Whether `modes` follows the demo's round lores, extended, mega, lores, ... from any start.
::testing::AssertionResult followsTheRound(const std::vector<std::string>& modes) {
    const std::vector<std::string> round = {"lores", "extended", "mega"};
    // `modes` must not be empty, since its first entry fixes where in the round the comparison
    // starts.
    const auto first = std::find(round.begin(), round.end(), modes.front());
    if (first == round.end()) {
        return ::testing::AssertionFailure() << "unknown mode " << modes.front();
    }
    const auto start = static_cast<std::size_t>(first - round.begin());
    for (std::size_t k = 0; k < modes.size(); ++k) {
        // Starting from mega, `start` is 2, so the next entry is checked against round[(2 + 1) %
        // 3], which is lores.
        if (modes[k] != round[(start + k) % 3]) {
            return ::testing::AssertionFailure() << "change " << k << " is " << modes[k];
        }
    }
    return ::testing::AssertionSuccess();
}

// Repeated samples of one screen collapse into a single entry: lores, lores, extended gives lores,
// extended. A screen shorter than the sampling step could be missed and would look like a break in
// the round.
void appendChange(std::vector<std::string>& modes, const std::string& mode) {
    if (modes.empty() || modes.back() != mode) {
        modes.push_back(mode);
    }
}

TEST_F(DemoInTheRunner, FirstRoundsPassThroughTheThreeModesInOrder) {
    std::vector<std::string> modes;
    for (long long count = 600; count <= 24'000; count += 600) {
        appendChange(modes, stateAfter(count, {"--fps", "1"}).mode);
    }
    EXPECT_GE(modes.size(), 7u); // two rounds and the start of a third
    EXPECT_EQ(modes.front(), "lores");
    EXPECT_TRUE(followsTheRound(modes));
}

TEST_F(DemoInTheRunner, StillGoesRoundAfterTenMillionInstructions) {
    // Samples closer together than the shortest screen lasts (about 2300 instructions), over
    // more than one round (about 8100).
    // (A frame rate of 1 keeps these long runs cheap; it changes no instruction.)
    std::vector<std::string> modes;
    // Six samples, the last 9000 instructions after the first. They can begin on any screen, so
    // the first mode is not checked, only the order.
    for (long long count = 10'000'000; count <= 10'009'000; count += 1'800) {
        appendChange(modes, stateAfter(count, {"--fps", "1"}).mode);
    }
    EXPECT_GE(modes.size(), 4u);
    EXPECT_TRUE(followsTheRound(modes));
}

TEST_F(DemoInTheRunner, LoresScreenshotShowsTheTextsAndTheHeldKey) {
    const auto hold = firstWhere(100, 100, 6000, [&](const Checkpoint& checkpoint) {
        return inside(checkpoint, "lores_hold", "lores_done");
    });
    ASSERT_TRUE(hold.has_value()) << "never held on the first screen";
    EXPECT_EQ(hold->mode, "lores");
    // The state is not looked at again here, so the demo must still be holding this screen 200
    // instructions later.
    const long long at = hold->instructions + 200;

    const Picture plain = screenshotAfter(at, screenColours);
    const Picture expected = expectedLoresPicture(demo, std::nullopt);
    EXPECT_EQ(plain, expected) << describeDifference(expected, plain);

    // With a hold found at 1500 this is "7@1500-1700": the key's span reaches the count at which
    // the screenshot is taken.
    const std::string holdKey =
        "7@" + std::to_string(hold->instructions) + "-" + std::to_string(at);
    const Picture withKey = screenshotAfter(at, screenColours, {"--key", holdKey});
    const Picture expectedWithKey = expectedLoresPicture(demo, 7);
    EXPECT_EQ(withKey, expectedWithKey) << describeDifference(expectedWithKey, withKey);
}

TEST_F(DemoInTheRunner, ExtendedScreenshotShowsThePictureScrolledDown) {
    const auto hold = firstWhere(2000, 200, 12000, [&](const Checkpoint& checkpoint) {
        return inside(checkpoint, "extended_hold", "extended_done");
    });
    ASSERT_TRUE(hold.has_value()) << "never held on the second screen";
    EXPECT_EQ(hold->mode, "extended");
    const Picture shown = screenshotAfter(hold->instructions + 200, screenColours);
    // The scroll distance comes from the demo's own symbol, so changing that constant moves the
    // expected picture with it.
    const Picture expected =
        expectedExtendedPicture(demo, 2 * static_cast<int>(demo.symbol("DOWN_SCROLL_ROWS")));
    EXPECT_EQ(shown, expected) << describeDifference(expected, shown);
}

TEST_F(DemoInTheRunner, MegaScreenshotShowsItsColourPicture) {
    const auto mega = firstWhere(
        4000, 200, 16000, [](const Checkpoint& checkpoint) { return checkpoint.mode == "mega"; });
    ASSERT_TRUE(mega.has_value()) << "never reached the MEGA-CHIP screen";
    // A colour's position in this list becomes the pixel value, so the order must agree with the
    // indices in expectedMegaPicture.
    const auto colours = demoColours(demo);
    const std::vector<std::uint32_t> palette(colours.begin(), colours.end());
    // A few frames on, the last one presented is a whole drawing.
    const Picture shown = screenshotAfter(mega->instructions + 600, palette);
    // The column is taken from the screenshot and passed on to the expected picture; only the row
    // has a known value to be checked against.
    const auto shuttle = findShuttle(demo, shown);
    ASSERT_TRUE(shuttle.has_value()) << "no shuttle in the screenshot";
    EXPECT_EQ(shuttle->second, demo.symbol("SHUTTLE_START_Y"));
    const Picture expected = expectedMegaPicture(demo, shuttle->first, shuttle->second);
    EXPECT_EQ(shown, expected);

    // Key 2 held from the start of the screen moves the shuttle up.
    const Picture moved =
        screenshotAfter(mega->instructions + 600, palette,
                        {"--key", "2@" + std::to_string(mega->instructions) + "-" +
                                      std::to_string(mega->instructions + 600)});
    const auto movedShuttle = findShuttle(demo, moved);
    ASSERT_TRUE(movedShuttle.has_value());
    // Rows are counted from the top, so moving up means a smaller second coordinate. Only the
    // direction is checked, not the distance.
    EXPECT_LT(movedShuttle->second, shuttle->second);
}

} // namespace
} // namespace tinkerloom::demo
