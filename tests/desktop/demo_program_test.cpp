// The demo program on the interpreter core: it passes through its three screens in order and
// each shows what its source draws.
#include "core/machine.hpp"
#include "core/pacing.hpp"
#include "demo_pictures.hpp"
#include "display/frame_image.hpp"
#include "display/image_upkeep.hpp"
#include "session/program_file.hpp"
#include "testing/recording_presenter.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tinkerloom::demo {
namespace {

// Runs the demo at 600 instructions per second of simulated time: the timers count down and,
// outside smooth mega mode, a frame is presented every tenth instruction (60 per second).
class DemoOnTheCore : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        demo = loadDemoProgram(error);
        ASSERT_TRUE(error.empty()) << error;
        machine = std::make_unique<Machine>(presenter.frame, presenter);
        ASSERT_TRUE(loadProgram(*machine, TINKERLOOM_DEMO_IMAGE));
        initialisePacing(*machine, 0, 600);
    }

    void step() {
        executeInstruction(*machine);
        ++instructions;
        if (instructions % 10 == 0) {
            countTimersDown(*machine);
            if (!isSmoothStep(*machine)) {
                presentFrame(*machine, 0);
            }
        }
    }

    // Runs until PC reaches the label (the instruction there not yet executed).
    void runTo(const std::string& label, int times = 1) {
        const auto address = static_cast<std::uint16_t>(demo.symbol(label));
        for (int k = 0; k < times; ++k) {
            if (k > 0) {
                step();
            }
            const std::uint64_t limit = instructions + 200000;
            while (machine->PC != address && instructions < limit) {
                step();
            }
            ASSERT_EQ(machine->PC, address) << "the demo never reached " << label;
        }
    }

    std::string mode() const {
        return machine->megaMode       ? "mega"
               : machine->extendedMode ? "extended"
               : machine->hiresMode    ? "hires"
                                       : "lores";
    }

    Picture displayPicture() const { return pictureOfDisplay(machine->display.data()); }

    // The palette indices of the frame last presented.
    Picture presentedPicture() const {
        Picture picture;
        for (std::uint32_t texel : presenter.presentedImage) {
            picture.push_back(static_cast<std::uint8_t>(texel & 0xFF));
        }
        return picture;
    }

    // Presents the next frame of the mega screen: runs through one drawing to the clear that
    // shows it.
    Picture nextMegaFrame() {
        if (machine->PC == demo.symbol("mega_frame")) {
            step();
        }
        runTo("mega_frame");
        const std::uint64_t before = presenter.presentCount;
        step(); // the clear presents what was drawn since the last one
        EXPECT_EQ(presenter.presentCount, before + 1);
        return presentedPicture();
    }

    DemoProgram demo;
    RecordingPresenter presenter;
    std::unique_ptr<Machine> machine;
    std::uint64_t instructions = 0;
};

TEST_F(DemoOnTheCore, PassesThroughTheThreeModesInOrderAndLoops) {
    std::vector<std::string> modes = {mode()};
    while (instructions < 600 * 60) { // one simulated minute
        step();
        if (mode() != modes.back()) {
            modes.push_back(mode());
        }
    }
    const std::vector<std::string> firstRounds = {"lores",    "extended", "mega", "lores",
                                                  "extended", "mega",     "lores"};
    ASSERT_GE(modes.size(), firstRounds.size());
    EXPECT_EQ(std::vector<std::string>(modes.begin(), modes.begin() + 7), firstRounds);
    for (std::size_t k = 0; k < modes.size(); ++k) {
        EXPECT_EQ(modes[k], firstRounds[k % 3]) << "change " << k;
    }
}

TEST_F(DemoOnTheCore, LoresScreenShowsTheTitleThePromptAndTheHeldKey) {
    runTo("lores_hold");
    EXPECT_EQ(mode(), "lores");
    Picture expected = expectedLoresPicture(demo, std::nullopt);
    EXPECT_EQ(displayPicture(), expected) << describeDifference(expected, displayPicture());

    // What the window shows: lit blocks in the on colour, the rest in the off colour.
    for (int k = 0; k < 10; ++k) {
        step();
    }
    for (int y = 0; y < pictureHeight; ++y) {
        for (int x = 0; x < pictureWidth; ++x) {
            const bool lit = expected[static_cast<std::size_t>(y * pictureWidth + x)] != 0;
            ASSERT_EQ(presenter.shownColour(x, y), lit ? pixelOnColour : pixelOffColour)
                << "at " << x << ", " << y;
        }
    }

    // Holding key 5 shows a 5; then holding A replaces it with an A.
    struct Held {
        int key;
        Picture picture;
    };
    const std::vector<Held> sequence = {{5, expectedLoresPicture(demo, 5)},
                                        {0xA, expectedLoresPicture(demo, 0xA)}};
    for (const auto& [key, picture] : sequence) {
        machine->keys.fill(0);
        machine->keys[static_cast<std::size_t>(key)] = 1;
        runTo("lores_hold", 2); // a whole scan of the keys
        EXPECT_EQ(displayPicture(), picture) << "key " << key << "\n"
                                             << describeDifference(picture, displayPicture());
    }
}

TEST_F(DemoOnTheCore, ExtendedScreenDrawsThenScrollsItsPictureDown) {
    runTo("extended_drawn");
    EXPECT_EQ(mode(), "extended");
    const Picture drawn = expectedExtendedPicture(demo, 0);
    EXPECT_EQ(displayPicture(), drawn) << describeDifference(drawn, displayPicture());

    runTo("extended_hold");
    const int rowsDown = 2 * static_cast<int>(demo.symbol("DOWN_SCROLL_ROWS"));
    const Picture scrolled = expectedExtendedPicture(demo, rowsDown);
    EXPECT_EQ(displayPicture(), scrolled) << describeDifference(scrolled, displayPicture());
    EXPECT_EQ(machine->scaleX, 2);
    EXPECT_EQ(machine->scaleY, 3);
}

TEST_F(DemoOnTheCore, MegaScreenShowsBannerBarsHelpAndShuttleInItsColours) {
    runTo("mega_frame");
    EXPECT_EQ(mode(), "mega");
    const auto colours = demoColours(demo);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(presenter.uploadedPalette[static_cast<std::size_t>(k)],
                  colours[static_cast<std::size_t>(k)])
            << "palette entry " << k;
    }

    std::optional<std::pair<int, int>> previous;
    for (int frame = 0; frame < 4; ++frame) {
        const Picture shown = nextMegaFrame();
        const auto shuttle = findShuttle(demo, shown);
        ASSERT_TRUE(shuttle.has_value()) << "frame " << frame << ": no shuttle";
        const Picture expected = expectedMegaPicture(demo, shuttle->first, shuttle->second);
        ASSERT_EQ(shown, expected) << "frame " << frame;
        EXPECT_EQ(shuttle->second, demo.symbol("SHUTTLE_START_Y"));
        if (previous) {
            EXPECT_EQ(shuttle->first, previous->first + 2) << "it weaves two pixels a frame";
        }
        previous = shuttle;
    }
}

TEST_F(DemoOnTheCore, MegaScreenKeysTwoAndEightMoveTheShuttleWithinItsBand) {
    runTo("mega_frame");
    nextMegaFrame(); // the first frame drawn in mega mode, without keys
    struct KeyCase {
        int key;
        int frames;
        int expectedRow; // of the shuttle in the last frame shown
    };
    // A frame shows the row the shuttle had before that frame's keys were read.
    const int start = static_cast<int>(demo.symbol("SHUTTLE_START_Y"));
    const int top = static_cast<int>(demo.symbol("SHUTTLE_TOP"));
    const int bottom = static_cast<int>(demo.symbol("SHUTTLE_BOTTOM"));
    const std::vector<KeyCase> cases = {
        {2, 5, start - 2 * 4},
        {8, 3, start - 2 * 5 + 2 * 2},
        {2, 60, top}, // held long, it stays at the edges of its band
        {8, 60, bottom},
    };
    for (const auto& [key, frames, expectedRow] : cases) {
        machine->keys.fill(0);
        machine->keys[static_cast<std::size_t>(key)] = 1;
        Picture shown;
        for (int frame = 0; frame < frames; ++frame) {
            machine->delayTimer.store(200); // keeps the screen up for as long as this takes
            shown = nextMegaFrame();
        }
        const auto shuttle = findShuttle(demo, shown);
        ASSERT_TRUE(shuttle.has_value());
        EXPECT_EQ(shuttle->second, expectedRow) << "key " << key;
    }
}

TEST_F(DemoOnTheCore, SecondRoundStartsInLoresWithTheScreenColoursBack) {
    runTo("lores_hold", 1);
    runTo("mega_frame");
    runTo("lores_hold");
    EXPECT_EQ(mode(), "lores");
    EXPECT_EQ(machine->scaleX, 4);
    EXPECT_EQ(machine->scaleY, 6);
    EXPECT_EQ(presenter.uploadedPalette[0], pixelOffColour);
    EXPECT_EQ(presenter.uploadedPalette[1], pixelOnColour);
    const Picture expected = expectedLoresPicture(demo, std::nullopt);
    EXPECT_EQ(displayPicture(), expected) << describeDifference(expected, displayPicture());
}

} // namespace
} // namespace tinkerloom::demo
