// A run in pieces, as a script drives it, is the run in one piece: however it is cut (after
// every instruction, at every frame end of the script's clock, right after the instruction of
// a frame clock step, before its frame half), the machine, the frames presented and the picture
// shown come out the same.
#include "core/pacing.hpp"
#include "runner/instruction_clock.hpp"
#include "runner/run_script.hpp"
#include "runner_test_support.hpp"
#include "session/program_file.hpp"
#include "tests/support/machine_state.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::runner::test {
namespace {

// Counts V1 through 256 values between draws, which with the CHIP-8 rules wait for the
// display interrupt, and sets the delay timer at each: timers, frames and draws meet often.
const std::vector<std::uint16_t> countAndDraw = {0x6A05, 0xFA15, 0x7101, 0x3100,
                                                 0x1204, 0xD015, 0x7001, 0x1202};
// Draws and undraws a sprite by turns: a frame presented one instruction early or late shows
// another picture.
const std::vector<std::uint16_t> blink = {0xD015, 0x1200};

enum class Cut : std::uint8_t {
    everyInstruction,
    everyFrameEnd,        // runThroughTick at each end of the script's frames
    frameStepInstruction, // right after the instruction of each frame clock step
    unevenPieces,         // pieces of 1, 2, 3, 5, 8, 13 and 997 instructions in turn
};

struct PiecesCase {
    const char* name;
    const char* rom; // under the shared roms folder; empty: `program`
    const std::vector<std::uint16_t>* program;
    Platform rules;
    std::uint32_t rate;
    std::uint64_t instructions;
    Cut cut;
};

HeadlessMachine loadedMachine(const PiecesCase& test, RunnerOptions& options) {
    HeadlessMachine headless = makeHeadlessMachine(ImageKeeping::every);
    const std::vector<std::uint8_t> image =
        *test.rom == '\0' ? programBytes(*test.program) : readFile(romsFolder / test.rom);
    EXPECT_TRUE(loadImageForRun(headless, image, "program", options));
    return headless;
}

void runInPieces(SteppedRun& run, const PiecesCase& test) {
    const InstructionClock clock{test.rate};
    RunResult progress;
    switch (test.cut) {
    case Cut::everyInstruction:
        for (std::uint64_t count = 1; count < test.instructions; ++count) {
            progress = run.runUntilInstruction(count);
        }
        break;
    case Cut::everyFrameEnd:
        for (std::int64_t tick = scriptFrameTicks; clock.countBefore(tick + 1) < test.instructions;
             tick += scriptFrameTicks) {
            progress = run.runThroughTick(tick);
        }
        break;
    case Cut::frameStepInstruction:
        for (std::int64_t tick = scriptFrameTicks; clock.countBefore(tick) + 1 < test.instructions;
             tick += scriptFrameTicks) {
            ASSERT_TRUE(clock.runsAt(tick)) << "no instruction at tick " << tick;
            progress = run.runUntilInstruction(clock.countBefore(tick) + 1);
        }
        break;
    case Cut::unevenPieces: {
        const std::uint64_t sizes[] = {1, 2, 3, 5, 8, 13, 997};
        std::uint64_t count = 0;
        for (std::size_t piece = 0; count + sizes[piece % 7] < test.instructions; ++piece) {
            count += sizes[piece % 7];
            progress = run.runUntilInstruction(count);
        }
        break;
    }
    }
    EXPECT_EQ(progress.stop, StopReason::limit);
    progress = run.runUntilInstruction(test.instructions);
    EXPECT_EQ(progress.instructions, test.instructions);
}

class Pieces : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(Pieces, RunAsOneRunDoes) {
    const PiecesCase& test = GetParam();
    if (*test.rom != '\0') {
        SKIP_WITHOUT_ROMS();
    }
    RunnerOptions options = runOptions(test.rate, test.instructions);
    options.rules = defaultRuleSet(test.rules); // named, whatever the default becomes
    options.rulesByProgram = false;
    options.rulesGiven = true;
    options.rateGiven = true;
    options.idleStop = false;

    RunnerOptions wholeOptions = options;
    HeadlessMachine whole = loadedMachine(test, wholeOptions);
    EXPECT_EQ(runInMachineTime(*whole.machine, wholeOptions).instructions, test.instructions);

    RunnerOptions pieceOptions = options;
    HeadlessMachine pieces = loadedMachine(test, pieceOptions);
    const std::unique_ptr<SteppedRun> run = beginSteppedRun(*pieces.machine, pieceOptions);
    runInPieces(*run, test);

    EXPECT_EQ(support::stateDifferences(support::captureMachineState(*whole.machine),
                                        support::captureMachineState(*pieces.machine)),
              "");
    EXPECT_EQ(pieces.presenter->presentCount, whole.presenter->presentCount);
    EXPECT_TRUE(pieces.presenter->presentedImage == whole.presenter->presentedImage);
    EXPECT_TRUE(pieces.presenter->uploadedPalette == whole.presenter->uploadedPalette);
}

const char* const schipGame = "schip-programs/roms/octogon.ch8";
const char* const megaSwitch = "megachip/roms/Megachip enable disable test(oxiti8)(2022).ch8";

INSTANTIATE_TEST_SUITE_P(
    SteppedRun, Pieces,
    ::testing::Values(
        PiecesCase{"DrawsWaitingForTheDisplay_EveryInstruction", "", &countAndDraw, Platform::chip8,
                   600, 6000, Cut::everyInstruction},
        PiecesCase{"DrawsWaitingForTheDisplay_EveryFrameEnd", "", &countAndDraw, Platform::chip8,
                   600, 6000, Cut::everyFrameEnd},
        PiecesCase{"DrawsWaitingForTheDisplay_UnevenPieces", "", &countAndDraw, Platform::chip8,
                   600, 6000, Cut::unevenPieces},
        // At a billion a second an instruction falls at every tick, a frame clock step's too.
        PiecesCase{"ABlinkAtEveryTick_FrameHalfInTheNextPiece", "", &blink, Platform::tinkerloom,
                   1'000'000'000, 33'333'336, Cut::frameStepInstruction},
        PiecesCase{"ABlinkAtEveryTick_EveryFrameEnd", "", &blink, Platform::tinkerloom,
                   1'000'000'000, 33'333'336, Cut::everyFrameEnd},
        PiecesCase{"SuperChipGame_EveryInstruction", schipGame, nullptr, Platform::superChip11,
                   3000, 30000, Cut::everyInstruction},
        PiecesCase{"SuperChipGame_UnevenPieces", schipGame, nullptr, Platform::superChip11, 3000,
                   30000, Cut::unevenPieces},
        PiecesCase{"MegaModeOnAndOff_EveryInstruction", megaSwitch, nullptr, Platform::megaChip,
                   6000, 60000, Cut::everyInstruction},
        PiecesCase{"MegaModeOnAndOff_EveryFrameEnd", megaSwitch, nullptr, Platform::megaChip, 6000,
                   60000, Cut::everyFrameEnd}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

} // namespace
} // namespace tinkerloom::runner::test
