// The display engine against the reference drawing (reference_drawing.hpp), instruction by
// instruction, on the inputs of the core fuzzer: the shared test programs and our own
// drawing programs behind the fuzzer's run header, the fuzzer's seeds for each mode, programs
// made at random from drawing instructions, and (when TINKERLOOM_CORE_CORPUS names a folder,
// such as build-asan/fuzz/corpus/core) every input of a fuzzing corpus.
//
// Display memory and VF are compared after every instruction; the frame image at every
// presentation (frames fall due every few instructions, as the run loop's frame clock makes
// them, and clears present in mega mode with Mega Smooth on) and, brought up to date by
// hand, after drawing instructions.
#include "core/fonts.hpp"
#include "core/machine.hpp"
#include "core/pacing.hpp"
#include "core/rule_set.hpp"
#include "display/display_modes.hpp"
#include "display/frame_image.hpp"
#include "display/image_upkeep.hpp"
#include "testing/recording_presenter.hpp"
#include "tests/display/drawing/reference_drawing.hpp"
#include "tests/fuzz/fuzz_input.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tinkerloom::reference {
namespace {

namespace fs = std::filesystem;

const fs::path romsFolder = TINKERLOOM_ROMS_DIR;
const fs::path ownProgramsFolder = TINKERLOOM_DRAWING_PROGRAMS_DIR;

constexpr std::uint64_t instructionLimit = 5000;
// Display bytes and texels the instructions may touch in one run, roughly counted: keeps runs
// of huge MEGA-CHIP sprites and scroll loops short.
constexpr std::uint64_t workLimit = 20'000'000;
// The image is compared after every drawing instruction among the first ones, then after
// every sixteenth.
constexpr std::uint64_t everyImageUntil = 400;

std::int64_t fixedCalendarSeconds() {
    return 1'700'000'000;
}

struct Input {
    std::string name;
    std::vector<std::uint8_t> bytes; // run header and program image, as the fuzzer reads them
};

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

Input withHeader(std::string name, std::vector<std::uint8_t> header,
                 const std::vector<std::uint8_t>& image) {
    header.insert(header.end(), image.begin(), image.end());
    return {std::move(name), std::move(header)};
}

// As tools/fuzz.sh makes its seeds: default settings with timers every ten instructions, and
// through a real file with platform byte 1 and keys 5 and A pressed then 5 released.
void addWithFuzzHeaders(std::vector<Input>& inputs, const std::string& name,
                        const std::vector<std::uint8_t>& image) {
    inputs.push_back(withHeader(name, {0x00, 0x09, 0x00, 0x00}, image));
    inputs.push_back(withHeader(
        name + " (keys)",
        {0x50, 0x09, 0x01, 0x03, 0x20, 0x00, 0x15, 0x40, 0x00, 0x1a, 0x80, 0x00, 0x05}, image));
}

// Each mode entered before the first instruction (the low two bits of the first byte), with
// Mega Smooth on and off (bit 2).
void addInEveryMode(std::vector<Input>& inputs, const std::string& name,
                    const std::vector<std::uint8_t>& image) {
    for (std::uint8_t mode = 0; mode < 4; ++mode) {
        for (std::uint8_t smoothOff : {0, 4}) {
            inputs.push_back(withHeader(
                name + " mode " + std::to_string(mode) + (smoothOff ? " without Mega Smooth" : ""),
                {static_cast<std::uint8_t>(mode | smoothOff), 0x0F, 0, 0}, image));
        }
    }
}

// A program of drawing instructions and what they need, chosen at random with weights.
std::vector<std::uint8_t> randomDrawingProgram(std::mt19937& random) {
    auto below = [&](unsigned bound) { return static_cast<unsigned>(random() % bound); };
    std::vector<std::uint8_t> image;
    auto word = [&](unsigned value) {
        image.push_back(static_cast<std::uint8_t>(value >> 8));
        image.push_back(static_cast<std::uint8_t>(value));
    };
    if (below(4) == 0) {
        word(0x1260); // the hires entry: execution goes on at 0x2C0
    }
    const unsigned words = 600 + below(1200);
    for (unsigned k = 0; k < words; ++k) {
        const unsigned x = below(16);
        const unsigned y = below(16);
        const unsigned choice = below(100);
        if (choice < 26) {
            word(0xD000 | x << 8 | y << 4 | below(16)); // sprites
        } else if (choice < 40) {
            word(0x6000 | x << 8 | below(256)); // positions
        } else if (choice < 48) {
            word(0x7000 | x << 8 | below(256));
        } else if (choice < 54) {
            word(0xC000 | x << 8 | below(256));
        } else if (choice < 60) {
            word(0xA200 + below(0xE00)); // sprite data anywhere in the program
        } else if (choice < 63) {
            word(0x00E0);
        } else if (choice < 64) {
            word(0x0230);
        } else if (choice < 69) {
            word(0x00C0 | below(16));
        } else if (choice < 73) {
            word(0x00FB);
        } else if (choice < 77) {
            word(0x00FC);
        } else if (choice < 78) {
            word(0x00B0 | below(16)); // does nothing here
        } else if (choice < 86) {
            static const unsigned modes[] = {0x00FE, 0x00FF, 0x0010, 0x0011};
            word(modes[below(4)]);
        } else if (choice < 89) {
            word(0x0200 | below(8)); // palette loads of a few colours
        } else if (choice < 93) {
            word(0x0300 | (below(4) == 0 ? 0 : below(40))); // widths, 256 among them
        } else if (choice < 97) {
            word(0x0400 | (below(4) == 0 ? below(256) : below(40))); // heights, 0 and past 192
        } else if (choice < 98) {
            word(0x3000 | x << 8 | below(256)); // skips
        } else if (choice < 99) {
            word(0x1200 + 2 * below(static_cast<unsigned>(image.size() / 2 + 1))); // loops back
        } else {
            word(0xF01E | x << 8); // I moves on
        }
    }
    for (unsigned k = 0; k < 512; ++k) { // more data for sprites and palettes
        image.push_back(static_cast<std::uint8_t>(random()));
    }
    return image;
}

std::vector<Input> allInputs() {
    std::vector<Input> inputs;
    if (fs::is_directory(romsFolder)) {
        std::vector<fs::path> roms;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(romsFolder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".ch8" || extension == ".CH8")) {
                roms.push_back(entry.path());
            }
        }
        std::sort(roms.begin(), roms.end());
        for (const fs::path& rom : roms) {
            addWithFuzzHeaders(inputs, rom.lexically_relative(romsFolder).string(), readFile(rom));
        }
    }
    // The fuzzer's own seeds: a program that draws and scrolls, in each mode.
    const std::vector<std::uint8_t> modeSeed = {0x60, 0x05, 0x61, 0x07, 0xa2, 0x00, 0xd0, 0x1f,
                                                0x00, 0xc3, 0x00, 0xfb, 0x70, 0x01, 0x12, 0x04};
    addInEveryMode(inputs, "fuzz seed", modeSeed);
    for (const char* program :
         {"lores_edges", "hires_1260", "extended_scrolls", "mode_switches", "mega_palette"}) {
        addInEveryMode(inputs, program,
                       readFile(ownProgramsFolder / (std::string(program) + ".ch8")));
    }
    std::mt19937 random(20240613);
    for (int k = 0; k < 120; ++k) {
        const std::uint8_t flags = static_cast<std::uint8_t>(random() & 0x0F);
        const std::uint8_t timers = static_cast<std::uint8_t>(random() & 0x1F);
        inputs.push_back(withHeader("random program " + std::to_string(k), {flags, timers, 0, 0},
                                    randomDrawingProgram(random)));
    }
    if (const char* corpus = std::getenv("TINKERLOOM_CORE_CORPUS"); corpus != nullptr) {
        for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
            if (entry.is_regular_file()) {
                inputs.push_back(
                    {"corpus " + entry.path().filename().string(), readFile(entry.path())});
            }
        }
    }
    return inputs;
}

std::uint64_t workOf(std::uint16_t word, const Machine& machine) {
    if ((word >> 12) == 0xD) {
        return machine.megaMode ? std::uint64_t{machine.spriteWidth} * machine.spriteHeight + 1
                                : 16u * 16u * 24u;
    }
    return drawsOrClears(word) ? 2u * displaySize : 1;
}

// One machine for all inputs: a fresh one for each would cost more in clearing 32 MiB of new
// pages than the runs themselves.
struct Rig {
    std::unique_ptr<RecordingPresenter> presenter = std::make_unique<RecordingPresenter>();
    std::unique_ptr<Machine> machine = std::make_unique<Machine>(presenter->frame, *presenter);
};

// Puts the machine into the state of a fresh process with the input's program loaded, reset
// and in the input's start mode, as the core fuzzer does.
void prepare(Rig& rig, const fuzzing::CoreRunInput& run, Platform platform) {
    Machine& machine = *rig.machine;
    applyRuleSet(machine, defaultRuleSet(platform));
    machine.memory.fill(0);
    placeFonts(machine);
    machine.machinePalette.fill(0);
    machine.spriteWidth = 0;
    machine.spriteHeight = 0;
    machine.calendarClock = &fixedCalendarSeconds;
    rig.presenter = std::make_unique<RecordingPresenter>();
    machine.frame = &rig.presenter->frame;
    machine.presenter = rig.presenter.get();
    initialisePacing(machine, 0, 1'000'000);
    machine.megaSmooth = run.megaSmooth ? 1 : 0;
    machine.vsync = run.vsync ? 1 : 0;
    const std::size_t size = std::min<std::size_t>(run.image.size(), maxProgramSize);
    std::copy(run.image.begin(), run.image.begin() + static_cast<std::ptrdiff_t>(size),
              machine.memory.begin() + programStart);
    if (run.placePlatformByte) {
        machine.memory[programStart - 1] = run.platformByte;
    }
    reset(machine);
    switch (run.startMode) {
    case fuzzing::StartMode::lores:
        break;
    case fuzzing::StartMode::hires:
        enterHiresMode(machine);
        break;
    case fuzzing::StartMode::extended:
        enterExtendedMode(machine);
        break;
    case fuzzing::StartMode::mega:
        // Only the platforms that have mega mode start in it.
        if (platform == Platform::tinkerloom || platform == Platform::megaChip) {
            enterMegaMode(machine);
        }
        break;
    }
    machine.PC = programStart;
}

// Runs one input as the core fuzzer runs its stepped machine, with frames presented every
// `frameInterval` instructions, checking the drawing on the way. Returns the first
// difference, with where it happened.
std::string runChecked(Rig& rig, const Input& input, Platform platform, std::uint64_t frameInterval,
                       std::uint64_t& drawingInstructions) {
    const fuzzing::CoreRunInput run = fuzzing::parseCoreRunInput(input.bytes);
    prepare(rig, run, platform);
    Machine* machine = rig.machine.get();
    RecordingPresenter* presenter = rig.presenter.get();

    const auto checker = std::make_unique<DrawingChecker>(*machine, *presenter);
    std::uint64_t work = 0;
    std::uint64_t drawings = 0;
    std::size_t nextKey = 0;
    for (std::uint64_t executed = 0; executed < instructionLimit && work < workLimit; ++executed) {
        const auto where = [&] { return " (instruction " + std::to_string(executed) + ")"; };
        while (nextKey < run.keyEvents.size() && run.keyEvents[nextKey].atInstruction <= executed) {
            machine->keys[run.keyEvents[nextKey].key] = run.keyEvents[nextKey].pressed;
            ++nextKey;
        }
        if (executed % run.timerPassInterval == 0) {
            countTimersDown(*machine);
        }
        if (executed % frameInterval == 0 && !isSmoothStep(*machine)) {
            presentFrame(*machine, machine->vsync);
            if (std::string difference =
                    checker->compareImage(presenter->presentedImage, "presented texel");
                !difference.empty()) {
                return "a frame before" + where() + ": " + difference;
            }
        }
        const std::uint16_t word = wordAt(*machine, machine->PC);
        checker->beforeInstruction(*machine, *presenter);
        executeInstruction(*machine);
        if (std::string difference = checker->afterInstruction(*machine, *presenter, true);
            !difference.empty()) {
            return difference + where();
        }
        work += workOf(word, *machine);
        drawingInstructions += drawsOrClears(word) ? 1 : 0;
        if (drawsOrClears(word) && (executed < everyImageUntil || ++drawings % 16 == 0)) {
            updateFrameImage(*machine);
            if (std::string difference = checker->compareImage(machine->frame->image, "texel");
                !difference.empty()) {
                return difference + where();
            }
        }
    }
    updateFrameImage(*machine);
    if (std::string difference = checker->compareImage(machine->frame->image, "texel at the end");
        !difference.empty()) {
        return difference;
    }
    return {};
}

TEST(ReferenceDrawing, TheEngineDrawsAsTheReferenceOnEveryInput) {
    const std::vector<Input> inputs = allInputs();
    ASSERT_GT(inputs.size(), 100u);
    Rig rig;
    int checked = 0;
    std::uint64_t drawingInstructions = 0;
    for (const Input& input : inputs) {
        // Frames every few instructions, as at low rates, or rarely, so that much drawing
        // reaches one presentation.
        const std::uint64_t frameInterval = checked % 2 == 0 ? 7 : 613;
        if (std::string difference =
                runChecked(rig, input, Platform::tinkerloom, frameInterval, drawingInstructions);
            !difference.empty()) {
            ADD_FAILURE() << input.name << ", frames every " << frameInterval
                          << " instructions: " << difference;
        }
        ++checked;
    }
    EXPECT_GT(drawingInstructions, 80'000u) << "too few drawing instructions to say much";
}

// Every other rule set, each input by one of them in turn.
TEST(ReferenceDrawing, TheEngineDrawsAsTheReferenceUnderEveryRuleSet) {
    const std::vector<Input> inputs = allInputs();
    const std::span<const PlatformRow> platforms = platformTable;
    Rig rig;
    std::size_t checked = 0;
    std::uint64_t drawingInstructions = 0;
    for (const Input& input : inputs) {
        const Platform platform = platforms[1 + checked % (platforms.size() - 1)].platform;
        const std::uint64_t frameInterval = checked % 2 == 0 ? 7 : 613;
        if (std::string difference =
                runChecked(rig, input, platform, frameInterval, drawingInstructions);
            !difference.empty()) {
            ADD_FAILURE() << input.name << " by the rules of " << shortName(platform)
                          << ", frames every " << frameInterval << " instructions: " << difference;
        }
        ++checked;
    }
    EXPECT_GT(drawingInstructions, 80'000u) << "too few drawing instructions to say much";
}

// The reference itself, on cases whose outcome is written out by hand: a checker that agrees
// with a wrong engine would prove nothing.
TEST(ReferenceDrawing, TheReferenceKeepsTheRules) {
    auto presenter = std::make_unique<RecordingPresenter>();
    auto machine = std::make_unique<Machine>(presenter->frame, *presenter);
    machine->calendarClock = &fixedCalendarSeconds;
    reset(*machine);
    ReferenceScreen screen;
    screen.image.fill(greyTexel(0));
    InstructionView view;
    machine->memory[0x300] = 0x81; // lit at the left and right end
    view.I = 0x300;
    view.V[1] = 62; // columns 62 and 69 % 64 = 5
    view.V[2] = 31;
    view.word = 0xD121;
    EXPECT_EQ(applyInstruction(screen, view, *machine), 0);
    EXPECT_EQ(screen.display[62 * 4 * 192 + 31 * 6], 1);
    EXPECT_EQ(screen.display[(62 * 4 + 3) * 192 + 31 * 6 + 5], 1) << "the whole 4 x 6 block";
    EXPECT_EQ(screen.display[5 * 4 * 192 + 31 * 6], 1) << "wrapped to column 5";
    EXPECT_EQ(screen.image[(31 * 6 + 5) * 256 + 62 * 4 + 3], greyTexel(1));
    EXPECT_EQ(applyInstruction(screen, view, *machine), 1) << "drawn again: a collision";
    EXPECT_EQ(screen.display[62 * 4 * 192 + 31 * 6], 0);

    // 00C1 in extended mode moves a cell 3 display rows down.
    screen.display[10 * 192 + 0] = 7;
    view.extendedMode = 1;
    view.word = 0x00C1;
    applyInstruction(screen, view, *machine);
    EXPECT_EQ(screen.display[10 * 192 + 0], 0);
    for (int x = 10; x < 12; ++x)
        for (int y = 3; y < 6; ++y)
            EXPECT_EQ(screen.display[x * 192 + y], 7) << x << "," << y;

    // In mega mode 00FB moves only the cells' top-left pixels, 8 columns right.
    view.megaMode = 1;
    view.word = 0x00FB;
    applyInstruction(screen, view, *machine);
    EXPECT_EQ(screen.display[18 * 192 + 3], 7);
    EXPECT_EQ(screen.display[18 * 192 + 4], 0);
    EXPECT_EQ(screen.display[11 * 192 + 4], 7) << "not a sample: stays";
    EXPECT_EQ(screen.image[3 * 256 + 18], greyTexel(7));

    // CHIP-8 clips: the row at column 62 keeps its left pixel and loses the right one.
    ReferenceScreen clipped;
    view = InstructionView{};
    view.rules = defaultRuleSet(Platform::chip8);
    view.drawWaited = true;
    view.I = 0x300;
    view.V[1] = 62;
    view.word = 0xD121;
    EXPECT_EQ(applyInstruction(clipped, view, *machine), 0);
    EXPECT_EQ(clipped.display[62 * 4 * 192], 1);
    EXPECT_EQ(clipped.display[5 * 4 * 192], 0) << "not wrapped";

    // XO-CHIP with both planes: the first plane from I, the second from I + 1.
    ReferenceScreen planes;
    machine->memory[0x301] = 0x80;
    view.rules = defaultRuleSet(Platform::xoChip);
    view.planeMask = 3;
    view.V[1] = 0;
    view.word = 0xD121;
    EXPECT_EQ(applyInstruction(planes, view, *machine), 0);
    EXPECT_EQ(planes.display[0], 3) << "both planes";
    EXPECT_EQ(planes.display[7 * 4 * 192], 1) << "the first plane only";
    EXPECT_EQ(planes.image[7 * 4], greyTexel(1));
    view.planeMask = 2;
    view.I = 0x301;
    EXPECT_EQ(applyInstruction(planes, view, *machine), 1) << "plane 2 was lit";
    EXPECT_EQ(planes.display[0], 1);
}

} // namespace
} // namespace tinkerloom::reference
