// The outputs: the display as text in each mode, the state report, the hashes, the trace
// and the screenshot.
#include "core/machine.hpp"
#include "core/rule_set.hpp"
#include "platform/system/sha1.hpp"
#include "runner/instruction_trace.hpp"
#include "runner/machine_state_json.hpp"
#include "runner/png_screenshot.hpp"
#include "runner/screen_text.hpp"
#include "runner_test_support.hpp"
#include "tests/support/runner_state.hpp"

#include <cstdio>
#include <gtest/gtest.h>
#include <span>
#include <sstream>

namespace tinkerloom::runner::test {
namespace {

// The SHA-1 of all memory in lower-case hexadecimal digits, taken here on its own.
std::string memorySha1Text(const Machine& machine) {
    const auto digest = platform::sha1Of(
        std::span<const std::uint8_t>(machine.memory.data(), machine.memory.size()));
    std::string text;
    for (std::uint8_t byte : digest.value()) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        result.push_back(line);
    }
    return result;
}

struct ModeCase {
    const char* name;
    std::vector<std::uint16_t> program; // draws the font's "0" at (1, 2)
    std::size_t width;
    std::size_t height;
};

// Names the case in a failure.
void PrintTo(const ModeCase& testCase, std::ostream* os) {
    *os << testCase.name;
}

class DisplayText : public ::testing::TestWithParam<ModeCase> {};

// The glyph "0" (F0 90 90 90 F0) drawn at logical (1, 2) in the mode in force.
TEST_P(DisplayText, HasOneLinePerRowOfTheModeInForce) {
    HeadlessMachine headless = machineWithProgram(GetParam().program, runOptions(600, 100));
    runInMachineTime(*headless.machine, runOptions(600, 100));
    const std::vector<std::string> rows = lines(displayAsText(*headless.machine));
    ASSERT_EQ(rows.size(), GetParam().height);
    for (const std::string& row : rows) {
        ASSERT_EQ(row.size(), GetParam().width);
    }
    EXPECT_EQ(rows[1].substr(0, 6), "......");
    EXPECT_EQ(rows[2].substr(0, 6), ".####.");
    EXPECT_EQ(rows[3].substr(0, 6), ".#..#.");
    EXPECT_EQ(rows[6].substr(0, 6), ".####.");
    EXPECT_EQ(rows[7].substr(0, 6), "......");
}

// Each program ends: V0 = 1, V1 = 2, I = glyph 0, draw 5 rows, jump to itself.
INSTANTIATE_TEST_SUITE_P(
    RunnerOutputs, DisplayText,
    ::testing::Values(
        ModeCase{"Lores", {0x6001, 0x6102, 0xA000, 0xD015, 0x1208}, 64, 32},
        ModeCase{"Extended", {0x00FF, 0x6001, 0x6102, 0xA000, 0xD015, 0x120A}, 128, 64},
        // In mega mode a sprite is spriteWidth x spriteHeight bytes, each a palette index
        // plus one: 4 x 5 bytes from 0x220 give the same "0".
        ModeCase{"Mega",
                 {0x0011, 0x0304, 0x0405, 0x6001, 0x6102, 0xA220, 0xD010, 0x120E, 0,
                  0,      0,      0,      0,      0,      0,      0,      0x0202, 0x0202,
                  0x0201, 0x0102, 0x0201, 0x0102, 0x0201, 0x0102, 0x0202, 0x0202},
                 256,
                 192}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// The hires entry, 1260 at 0x200, continues at 0x2C0, where this drawing is placed.
TEST(RunnerOutputs, HiresTextCoversSixtyFourRows) {
    HeadlessMachine headless = machineWithProgram({0x1260}, runOptions(600, 100));
    const std::vector<std::uint8_t> drawing =
        programBytes({0x6001, 0x6102, 0xA000, 0xD015, 0x12C8});
    std::copy(drawing.begin(), drawing.end(), headless.machine->memory.begin() + 0x2C0);
    runInMachineTime(*headless.machine, runOptions(600, 100));
    const std::vector<std::string> rows = lines(displayAsText(*headless.machine));
    ASSERT_EQ(rows.size(), 64u);
    EXPECT_EQ(rows[0].size(), 64u);
    EXPECT_EQ(rows[2].substr(0, 6), ".####.");
    EXPECT_EQ(rows[4].substr(0, 6), ".#..#.");
}

TEST(RunnerOutputs, Fnv1aIsTheStandardSixtyFourBitHash) {
    EXPECT_EQ(fnv1a64(nullptr, 0), 0xCBF29CE484222325ULL);
    const std::uint8_t a[] = {'a'};
    EXPECT_EQ(fnv1a64(a, 1), 0xAF63DC4C8601EC8CULL);
    const std::uint8_t foobar[] = {'f', 'o', 'o', 'b', 'a', 'r'};
    EXPECT_EQ(fnv1a64(foobar, 6), 0x85944171F73967E8ULL);
    EXPECT_EQ(hashText(0x00AB), "00000000000000ab");
}

TEST(RunnerOutputs, HashesCoverDisplayBytesAndImageTexelsInAFixedOrder) {
    HeadlessMachine headless =
        machineWithProgram({0x6001, 0x6102, 0xA000, 0xD015, 0x1208}, runOptions(600, 100));
    runInMachineTime(*headless.machine, runOptions(600, 100));
    const Machine& machine = *headless.machine;
    EXPECT_EQ(displayHash(machine), fnv1a64(machine.display.data(), machine.display.size()));

    // Each texel as blue, green, red, alpha: the palette index three times, then 0xFF.
    std::vector<std::uint8_t> texelBytes;
    for (std::uint32_t texel : headless.presenter->frame.image) {
        const std::uint8_t index = static_cast<std::uint8_t>(texel);
        texelBytes.insert(texelBytes.end(), {index, index, index, 0xFF});
    }
    EXPECT_EQ(imageHash(headless.presenter->frame), fnv1a64(texelBytes.data(), texelBytes.size()));
    EXPECT_NE(displayHash(machine),
              displayHash(*machineWithProgram({}, runOptions(600, 0)).machine));
}

TEST(RunnerOutputs, StateReportsRegistersModesAndCounts) {
    // V0..V2 = 1, 2, 3; I = 0x345; call 0x20C, which saves V0..V2 in the flags, sets the
    // delay timer to 3 and enters the extended mode, then jumps to itself.
    const RunnerOptions options = runOptions(600, 1000);
    HeadlessMachine headless = machineWithProgram(
        {0x6001, 0x6102, 0x6203, 0xA345, 0x220C, 0x0000, 0xF275, 0xF215, 0x00FF, 0x1212}, options);
    const RunResult run = runInMachineTime(*headless.machine, options);
    const std::string json = machineStateJson(*headless.machine, *headless.presenter, run);

    // Byte for byte: field order, no blanks, one line (recorded outputs rely on it).
    const std::string expected =
        "{\"pc\":530,\"i\":837,\"sp\":1,"
        "\"v\":[1,2,3,0,0,0,0,0,0,0,0,0,0,0,0,0],\"delay\":3,\"sound\":0,"
        "\"stack\":[0,522,0,0,0,0,0,0,0,0,0,0,0,0,0,0],\"rpl\":[1,2,3,0,0,0,0,0],"
        "\"hires\":0,\"extended\":1,\"mega\":0,\"scale\":[2,3],\"spriteWidth\":0,"
        "\"spriteHeight\":0,\"opcode\":4626,\"keys\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"
        "\"instructions\":9,\"stop\":\"self-jump\",\"frames\":2,"
        "\"displayHash\":\"" +
        hashText(displayHash(*headless.machine)) + "\",\"imageHash\":\"" +
        hashText(imageHash(headless.presenter->frame)) + "\",\"memorySha1\":\"" +
        memorySha1Text(*headless.machine) +
        "\",\"randomState\":" + std::to_string(headless.machine->randomState) +
        ",\"drawWaiting\":0,\"drawWaitMark\":0,\"displayInterrupts\":0,"
        "\"planeMask\":1,\"pitch\":64,\"xoFlags\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"
        "\"audioPattern\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"
        "\"planeColours\":[4285370232,4281025645,4291319101,4294103204],"
        "\"cpuHz\":600,\"frameHz\":60,\"megaSmooth\":1,\"vsync\":0,\"rules\":\"tinkerloom\"}\n";
    EXPECT_EQ(json, expected);
}

// Planes 1 and 2, V0 to V2 in the flag registers, a pitch of 80 and a pattern of 1 to 16.
TEST(RunnerOutputs, StateShowsTheXoChipFieldsAndTheRules) {
    const RunnerOptions options = runOptions(600, 100);
    HeadlessMachine headless =
        machineWithProgram({0x6011, 0x6122, 0x6250, 0xF275, 0xF23A, 0xA214, 0xF002, 0xF301, 0x1210,
                            0x0000, 0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E, 0x0F10},
                           options);
    applyRuleSet(*headless.machine, defaultRuleSet(Platform::xoChip));
    const RunResult run = runInMachineTime(*headless.machine, options);
    const nlohmann::json state =
        support::stateOf(machineStateJson(*headless.machine, *headless.presenter, run));
    ASSERT_FALSE(state.is_discarded());
    EXPECT_EQ(state["planeMask"], 3);
    EXPECT_EQ(state["pitch"], 80);
    EXPECT_EQ(state["xoFlags"],
              nlohmann::json({17, 34, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(state["audioPattern"],
              nlohmann::json({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(state["rules"], "xo-chip");
    EXPECT_EQ(state["stop"], "self-jump");
}

// The digest covers all 32 MiB: a byte at the last address changes it.
TEST(RunnerOutputs, MemoryHashCoversTheWholeMemory) {
    const RunnerOptions options = runOptions(600, 10);
    HeadlessMachine headless = machineWithProgram({0x1200}, options);
    const RunResult run = runInMachineTime(*headless.machine, options);
    const auto hashInReport = [&] {
        return support::stateOf(machineStateJson(*headless.machine, *headless.presenter, run))
            .value("memorySha1", "");
    };
    const std::string before = hashInReport();
    EXPECT_EQ(before, memorySha1Text(*headless.machine));
    EXPECT_EQ(before.size(), 40u);
    headless.machine->memory[memorySize - 1] = 1;
    EXPECT_NE(hashInReport(), before);
    EXPECT_EQ(hashInReport(), memorySha1Text(*headless.machine));
}

TEST(RunnerOutputs, TraceHasOneLinePerInstructionWithTheRegistersAfterIt) {
    TemporaryFolder folder;
    InstructionTrace trace;
    std::string reason;
    ASSERT_TRUE(openInstructionTrace(trace, (folder / "trace.txt").string(), reason)) << reason;

    // In mega mode 01NN takes a second word; the trace shows the instruction's first word.
    const RunnerOptions options = runOptions(600, 100);
    HeadlessMachine headless =
        machineWithProgram({0x0011, 0x0112, 0x3456, 0x6FAB, 0x120A, 0x120A}, options);
    const RunResult run = runInMachineTime(*headless.machine, options, &trace);
    ASSERT_TRUE(closeInstructionTrace(trace, reason)) << reason;
    EXPECT_EQ(run.instructions, 5u);

    const std::string zeros = " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    EXPECT_EQ(readText(folder / "trace.txt"),
              "0200 0011 V 00" + zeros + " I 000200 SP 00\n" +     //
                  "0202 0112 V 00" + zeros + " I 123456 SP 00\n" + //
                  "0206 6FAB V 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB I 123456 SP 00\n" +
                  "0208 120A V 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB I 123456 SP 00\n" +
                  "020A 120A V 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB I 123456 SP 00\n");
}

TEST(RunnerOutputs, ATraceThatCannotBeWrittenSaysWhy) {
    TemporaryFolder folder;
    InstructionTrace trace;
    std::string reason;
    EXPECT_FALSE(openInstructionTrace(trace, (folder / "missing" / "trace.txt").string(), reason));
    EXPECT_EQ(reason, "No such file or directory");
}

class Screenshot : public ::testing::TestWithParam<std::uint32_t> {};

// Lores pixel (1, 2) lit: display columns 4 to 7, rows 12 to 17, in the lit colour.
TEST_P(Screenshot, ShowsThePresentedImageThroughTheUploadedPaletteWithSquarePixels) {
    const std::uint32_t scale = GetParam();
    RunnerOptions options = runOptions(600, 30); // two frames after the drawing
    options.idleStop = false;
    HeadlessMachine headless =
        machineWithProgram({0x6001, 0x6102, 0xA000, 0xD015, 0x1208}, options);
    runInMachineTime(*headless.machine, options);
    TemporaryFolder folder;
    std::string reason;
    ASSERT_TRUE(
        writeScreenshotPng(*headless.presenter, scale, (folder / "shot.png").string(), reason))
        << reason;
    const RgbaPicture picture = readPng(folder / "shot.png");
    ASSERT_EQ(picture.width, 256 * scale);
    ASSERT_EQ(picture.height, 192 * scale);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint32_t column = x / scale;
            const std::uint32_t row = y / scale;
            // The glyph "0" at lores (1, 2): its top row (2) and bottom row (6) lit at lores
            // columns 1 to 4, its sides (rows 3 to 5) at columns 1 and 4; a lores pixel is
            // 4 x 6 display pixels.
            const bool lit = row >= 12 && row < 18 && column >= 4 && column < 20;
            const bool litBelow = row >= 18 && row < 42 && (column / 4 == 1 || column / 4 == 4);
            const bool bottom = row >= 36 && row < 42 && column >= 4 && column < 20;
            ASSERT_EQ(picture.colour(x, y),
                      lit || litBelow || bottom ? pixelOnColour : pixelOffColour)
                << "at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RunnerOutputs, Screenshot, ::testing::Values(1u, 3u),
                         [](const auto& paramInfo) {
                             return "Scale" + std::to_string(paramInfo.param);
                         });

TEST(RunnerOutputs, ScreenshotKeepsThePaletteAlpha) {
    // Mega mode, one colour 0x11223344 (alpha 0x11) loaded into entry 0, then a clear, which
    // presents the blank image: every texel is index 0.
    RunnerOptions options = runOptions(600, 100);
    HeadlessMachine headless = machineWithProgram(
        {0x0011, 0xA20C, 0x0200, 0x00E0, 0x1208, 0x0000, 0x1122, 0x3344}, options);
    runInMachineTime(*headless.machine, options);
    TemporaryFolder folder;
    std::string reason;
    ASSERT_TRUE(writeScreenshotPng(*headless.presenter, 1, (folder / "shot.png").string(), reason));
    const RgbaPicture picture = readPng(folder / "shot.png");
    EXPECT_EQ(picture.colour(0, 0), 0x11223344u);
    EXPECT_EQ(picture.colour(255, 191), 0x11223344u);
}

TEST(RunnerOutputs, AScreenshotThatCannotBeWrittenSaysWhy) {
    HeadlessMachine headless = machineWithProgram({}, runOptions(600, 0));
    TemporaryFolder folder;
    std::string reason;
    EXPECT_FALSE(writeScreenshotPng(*headless.presenter, 1,
                                    (folder / "missing" / "shot.png").string(), reason));
    EXPECT_EQ(reason, "No such file or directory");
}

} // namespace
} // namespace tinkerloom::runner::test
