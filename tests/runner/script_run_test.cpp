// tinkerloom-run --script on real and small programs: keys reach the program, waits count
// frames of the script's clock, the files written are the runner's own outputs, a failing
// check says what it expected and saw (and writes the screen beside the expected one) while
// the script goes on to exit 4, a mistake stops everything before the run, and two runs give
// the same bytes.
#include "runner/instruction_clock.hpp"
#include "runner/run_script.hpp"
#include "runner_test_support.hpp"
#include "tests/support/runner_state.hpp"

#include <gtest/gtest.h>

namespace tinkerloom::runner::test {
namespace {

// Waits for key 5 (V1 = 1 once it is down), then for its release (V2 = 2), then jumps to itself.
const std::vector<std::uint16_t> keyWaiter = {0x6005, 0xE09E, 0x1202, 0x6101,
                                              0xE0A1, 0x1208, 0x6202, 0x120E};
// V0 += 1 every second instruction.
const std::vector<std::uint16_t> incrementer = {0x7001, 0x1200};
// Sets the delay timer to 60 and jumps to itself.
const std::vector<std::uint16_t> delayTimerOf60 = {0x6A3C, 0xFA15, 0x1204};
// V0, V1 = random; draw glyph 8 there; clear now and then; loop.
const std::vector<std::uint16_t> randomDrawing = {0xC03F, 0xC11F, 0xA028, 0xD015, 0xC2FF,
                                                  0x3200, 0x1200, 0x00E0, 0x1200};

// Only builds a path. The tests that use it start with SKIP_WITHOUT_ROMS, which has to stay ahead
// of the first use of the file.
fs::path suiteRom(const char* name) {
    return romsFolder / "chip8-test-suite" / "bin" / name;
}
fs::path suiteScreen(const char* name) {
    return romsFolder / "chip8-test-suite" / "expected-ascii" / name;
}

// Gives each test its own temporary folder, which holds the script, the small program and what the
// script writes under relative names. GoogleTest makes a new fixture object for every test and
// every table row, so files of one never reach another. Expected messages are put together with
// at() and in(), because they contain the folder's path.
class ScriptCommand : public ::testing::Test {
protected:
    // Writes the script and runs it on `rom` with `options` before it.
    ProcessResult runScript(const std::string& text, const fs::path& rom,
                            std::vector<std::string> options = {"--rules", "chip8"}) {
        writeFile(script_, std::vector<std::uint8_t>(text.begin(), text.end()));
        // The options come first, then the script, and the program is the last argument.
        options.insert(options.end(), {"--script", script_.string(), rom.string()});
        return runExecutable(options);
    }

    // The file name is fixed, so a second call in the same test overwrites the first program.
    fs::path program(const std::vector<std::uint16_t>& words) {
        const fs::path rom = folder_ / "program.ch8";
        writeFile(rom, programBytes(words));
        return rom;
    }

    // "PATH/s.txt:LINE: "
    std::string at(int line) const { return script_.string() + ":" + std::to_string(line) + ": "; }
    std::string in(const char* name) const { return (folder_ / name).string(); }

    // Has to be declared before script_, whose initializer uses it: members are initialized in
    // order of declaration.
    TemporaryFolder folder_;
    fs::path script_ = folder_ / "s.txt";
};

// One row of the table below: a program, a script to run on it, and the exit code and message to
// expect.
struct ScriptStepCase {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique there and made of letters and digits.
    const char* name;
    // Points to one of the programs at the top, which live as long as the test process.
    const std::vector<std::uint16_t>* program;
    const char* script;
    int exitCode;
    const char* err; // after "PATH/s.txt:", for a failing script; then the summary line
};

// Takes the parameter through WithParamInterface, since ScriptCommand is already a
// ::testing::Test; TestWithParam would bring in a second Test base.
class ScriptSteps : public ScriptCommand, public ::testing::WithParamInterface<ScriptStepCase> {};

TEST_P(ScriptSteps, DoWhatTheySay) {
    const ScriptStepCase& test = GetParam();
    const ProcessResult result = runScript(test.script, program(*test.program));
    EXPECT_EQ(result.exitCode, test.exitCode) << result.err;
    // A failing row expects its report first and then the start of the summary, "PATH/s.txt: 1 of
    // ", so exactly one check may fail. The comparison ends there because the total number of
    // checks differs from row to row.
    const std::string err =
        *test.err == '\0' ? "" : script_.string() + ":" + test.err + script_.string() + ": 1 of ";
    EXPECT_EQ(result.err.substr(0, err.size()), err);
    EXPECT_EQ(result.out, "");
}

// The instruction at time 0 counts too, which is why 20 frames of 10 instructions give 201 and not
// 200. The two limits of the timer lie on either side of the 60th pass at 960 ms: after "wait 1",
// 56 more frames end with frame 57 at 950 ms, when 59 passes have left DT at 1, and 57 more reach
// frame 58. In the last row DT is 0x3B after one pass, and [0x200] is the program's first byte,
// 0x6A, so the right side is 0x6B. Comparisons after the first false one are shown as well.
INSTANTIATE_TEST_SUITE_P(
    Script, ScriptSteps,
    ::testing::Values(
        ScriptStepCase{"PressAndReleaseReachTheProgram", &keyWaiter,
                       "wait 2\nexpect V1 == 0\npress 5\nwait 1\nexpect V1 == 1\nexpect V2 == 0\n"
                       "release 5\nwait 1\nexpect V2 == 2\nexpect keys[5] == 0\n",
                       0, ""},
        ScriptStepCase{"APressAloneStaysDown", &keyWaiter,
                       "press 5\nwait 10\nexpect V1 == 1\nexpect V2 == 0\nexpect keys[5] == 1\n", 0,
                       ""},
        ScriptStepCase{"ATapPressesAndReleases", &keyWaiter,
                       "tap 5 2\nexpect V1 == 1 && V2 == 0\nwait 1\nexpect V2 == 2\n", 0, ""},
        ScriptStepCase{"AnotherKeyIsNotTheOne", &keyWaiter, "tap 6\nwait 1\nexpect V1 == 1\n", 4,
                       "3: expect V1 == 1: saw 0x0 == 0x1\n"},
        // 201 instructions by the end of frame 20 at 600 a second: 101 increments.
        ScriptStepCase{"WaitEndsAtAFrameEnd", &incrementer, "wait 20\nexpect V0 == 101\n", 0, ""},
        ScriptStepCase{"WaitsAddUp", &incrementer, "wait 5\nwait 0\nwait 15\nexpect V0 == 101\n", 0,
                       ""},
        // The 48th increment is instruction 94, in frame 10; wait 1 ends that frame after
        // instruction 100, the 51st increment.
        ScriptStepCase{
            "WaitUntilStopsRightAfterTheInstruction", &incrementer,
            "wait until V0 == 48\nexpect V0 == 48 && PC == 0x202\nwait 1\nexpect V0 == 51\n", 0,
            ""},
        ScriptStepCase{"WaitUntilThatHoldsAlreadyLetsNoTimePass", &incrementer,
                       "wait until V0 == 0\nexpect PC == 0x200\n", 0, ""},
        // The delay timer set to 60 in frame 1 counts down every 16 ms: the 60th pass falls at
        // 960 ms, in frame 58 (which ends at 966.7 ms).
        ScriptStepCase{"WaitUntilTheTimerRunsOut", &delayTimerOf60,
                       "wait 1\nwait until DT == 0 within 57\nexpect DT == 0 && PC == 0x204\n", 0,
                       ""},
        ScriptStepCase{"WaitUntilFailsPastItsLimitAndTheScriptGoesOn", &delayTimerOf60,
                       "wait 1\nwait until DT == 0 within 56\nexpect PC == 0x204\n", 4,
                       "2: wait until DT == 0 within 56: it did not hold within 56 frames (until "
                       "frame 57): saw 0x1 == 0x0\n"},
        ScriptStepCase{"AConditionShowsEveryComparisonAsSeen", &delayTimerOf60,
                       "wait 1\nexpect VA == 61 && (I == 0 || !(DT < [0x200] + 1))\n", 4,
                       "2: expect VA == 61 && (I == 0 || !(DT < [0x200] + 1)): saw 0x3C == 0x3D && "
                       "(0x200 == 0x0 || !(0x3B < 0x6B))\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Compares each output command of a script with the matching command line option of a plain run,
// byte for byte, so both have to use the same --scale. The count of instructions is 301: 30 frames
// of 10, and the one due exactly at the end of frame 30, which the added tick takes in.
TEST_F(ScriptCommand, WritesTheRunnersOwnOutputsAtItsMoments) {
    SKIP_WITHOUT_ROMS();
    const fs::path rom = suiteRom("2-ibm-logo.ch8");
    const ProcessResult scripted =
        runScript("wait 30\nscreenshot shot.png\nascii screen.txt\nstate state.json\n", rom,
                  {"--rules", "chip8", "--scale", "2"});
    ASSERT_EQ(scripted.exitCode, 0) << scripted.err;
    EXPECT_EQ(scripted.err, "");
    // The program has drawn its logo and jumps to itself: the plain run stops there.
    const ProcessResult plain = runExecutable(
        {"--rules", "chip8", "--scale", "2", "--ascii", "--screenshot", in("plain.png"), rom});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(readText(folder_ / "screen.txt"), plain.out);
    EXPECT_EQ(readText(suiteScreen("ibm-logo.64x32.txt")), plain.out);
    EXPECT_EQ(readFile(folder_ / "shot.png"), readFile(folder_ / "plain.png"));
    // A picture is 256 pixels wide at the default scale, as the test of unreadable screens checks,
    // so --scale 2 gives 512.
    EXPECT_EQ(readPng(folder_ / "shot.png").width, 512u);

    const nlohmann::json state = support::stateOf(readText(folder_ / "state.json"));
    // Text that did not parse as JSON gives a discarded value, so the test must end here before
    // the fields are looked up.
    ASSERT_FALSE(state.is_discarded());
    EXPECT_EQ(state["pc"], 0x228);
    EXPECT_EQ(state["rules"], "chip8");
    // Everything up to the end of frame 30 at 600 instructions a second.
    EXPECT_EQ(state["instructions"], InstructionClock{600}.countBefore(30 * scriptFrameTicks + 1));
}

// The expected picture is made at scale 3 while the script runs at the default scale, so the match
// must not depend on the size of the PNG. The same screen is then compared as text.
TEST_F(ScriptCommand, ScreensThatMatchPassAsPictureAtAnyScaleAndAsText) {
    SKIP_WITHOUT_ROMS();
    const fs::path rom = suiteRom("2-ibm-logo.ch8");
    ASSERT_EQ(runExecutable(
                  {"--rules", "chip8", "--scale", "3", "--screenshot", in("big.png"), rom.string()})
                  .exitCode,
              0);
    const ProcessResult result =
        runScript("wait 30\nexpect screen big.png\nexpect screen " +
                      suiteScreen("ibm-logo.64x32.txt").string() + "\nexpect colours 2\n",
                  rom);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // A check that passes leaves no ".actual" file behind.
    EXPECT_FALSE(fs::exists(folder_ / "big.actual.png"));
}

// The differing pixels of two screens as text, and the first of them.
struct TextDifference {
    std::size_t count = 0;
    std::size_t x = 0;
    std::size_t y = 0;
};

// Walks both texts in step and takes the position from the line ends of `one`, so the two need the
// same layout. For "..\n.#" and "..\n##" it gives count 1 at x 0, y 1. Characters beyond the end
// of the shorter text are not compared.
TextDifference differenceOf(const std::string& one, const std::string& other) {
    TextDifference difference;
    std::size_t x = 0;
    std::size_t y = 0;
    for (std::size_t k = 0; k < one.size() && k < other.size(); ++k) {
        if (one[k] == '\n') {
            ++y;
            x = 0;
            continue;
        }
        // The count goes up only for a differing pixel, because && skips the right side otherwise,
        // and only the first increment still sees 0 and stores the position.
        if (one[k] != other[k] && difference.count++ == 0) {
            difference.x = x;
            difference.y = y;
        }
        ++x;
    }
    return difference;
}

// Runs one logo program against the expected screen of another, once as text and once as a
// picture. The test works out the differing pixels itself and builds the full report from them.
// Both checks fail, yet the script still has to reach its last line and write after.txt.
TEST_F(ScriptCommand, AScreenThatDiffersIsReportedAndWrittenBesideTheExpectedOne) {
    SKIP_WITHOUT_ROMS();
    const fs::path rom = suiteRom("2-ibm-logo.ch8");
    const std::string expectedText = readText(suiteScreen("chip-8-logo.64x32.txt"));
    const std::string shownText = readText(suiteScreen("ibm-logo.64x32.txt"));
    // A copy in the temporary folder, because the actual screen is written beside the expected
    // file and would otherwise land in the ROM folder.
    writeFile(folder_ / "logo.txt",
              std::vector<std::uint8_t>(expectedText.begin(), expectedText.end()));
    ASSERT_EQ(runExecutable({"--rules", "chip8", "--screenshot", in("logo.png"),
                             suiteRom("1-chip8-logo.ch8").string()})
                  .exitCode,
              0);
    // This plain run gives the picture that the script's logo.actual.png has to equal byte for
    // byte.
    ASSERT_EQ(
        runExecutable({"--rules", "chip8", "--screenshot", in("ibm.png"), rom.string()}).exitCode,
        0);

    const ProcessResult result = runScript(
        "wait 30\nexpect screen logo.txt\nexpect screen logo.png\nascii after.txt\n", rom);
    EXPECT_EQ(result.exitCode, 4) << result.err;

    const TextDifference text = differenceOf(expectedText, shownText);
    // Without a difference the position would stay at 0, 0 and the report below would describe a
    // pixel that matches.
    ASSERT_GT(text.count, 0u);
    // 2048 is 64 x 32 pixels. Each text line takes 65 characters with its line end, so the pixel
    // at x 3, y 2 is character 2 * 65 + 3 = 133.
    const std::string textReport =
        at(2) + "expect screen logo.txt: " + std::to_string(text.count) +
        " of 2048 pixels differ from " + in("logo.txt") + ", the first at x " +
        std::to_string(text.x) + ", y " + std::to_string(text.y) + " (expected '" +
        expectedText[text.y * 65 + text.x] + "', saw '" + shownText[text.y * 65 + text.x] +
        "'); the screen is in " + in("logo.actual.txt") + "\n";
    EXPECT_EQ(result.err.substr(0, textReport.size()), textReport);
    EXPECT_EQ(readText(folder_ / "logo.actual.txt"), shownText);

    const RgbaPicture expected = readPng(folder_ / "logo.png");
    const RgbaPicture shown = readPng(folder_ / "ibm.png");
    std::size_t differing = 0;
    // A pixel is four bytes, RGBA, and counts once however many of them differ. The index runs
    // over `shown` and is used for `expected` too, so both pictures must have the same size; both
    // were made at the default scale.
    for (std::size_t k = 0; k < shown.pixels.size(); k += 4) {
        differing +=
            std::equal(&shown.pixels[k], &shown.pixels[k] + 4, &expected.pixels[k]) ? 0 : 1;
    }
    // 49152 is 256 x 192, the size of the picture at the default scale. The text stops before the
    // first position, which is checked only for the text screen.
    const std::string pictureReport =
        at(3) + "expect screen logo.png: " + std::to_string(differing) +
        " of 49152 pixels differ from " + in("logo.png") + ", the first at x ";
    EXPECT_NE(result.err.find(pictureReport), std::string::npos) << result.err;
    EXPECT_EQ(readFile(folder_ / "logo.actual.png"), readFile(folder_ / "ibm.png"));

    // The script went on to its end.
    EXPECT_EQ(readText(folder_ / "after.txt"), shownText);
    EXPECT_NE(result.err.find(script_.string() + ": 2 of 2 checks failed\n"), std::string::npos)
        << result.err;
}

// An expected screen that is missing or broken counts as a failed check, exit code 4, and not as a
// mistake in the script, which would be 2. The three reports show that the script goes on after
// each failure. This test uses its own small program, so it also runs without the ROMs.
TEST_F(ScriptCommand, AnExpectedScreenThatCannotBeReadFailsAndTheScreenIsWrittenBesideIt) {
    const fs::path rom = program(delayTimerOf60);
    writeFile(folder_ / "broken.png", std::vector<std::uint8_t>{'n', 'o', 't'});
    const ProcessResult result =
        runScript("expect screen missing.png\nexpect screen missing.txt\nexpect screen "
                  "broken.png\n",
                  rom);
    EXPECT_EQ(result.exitCode, 4) << result.err;
    EXPECT_NE(result.err.find(at(1) + "expect screen missing.png: cannot read " +
                              in("missing.png") + ": No such file or directory; the screen is in " +
                              in("missing.actual.png") + "\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(at(2) + "expect screen missing.txt: cannot read " +
                              in("missing.txt") + ": No such file or directory"),
              std::string::npos)
        << result.err;
    // Stops at the opening parenthesis, so the detail that follows is left open.
    EXPECT_NE(result.err.find(at(3) + "expect screen broken.png: cannot read " + in("broken.png") +
                              ": not a PNG that can be read ("),
              std::string::npos)
        << result.err;
    EXPECT_EQ(readPng(folder_ / "missing.actual.png").width, 256u);
    // 32 lines of 64 pixels and a line end: 2080 characters.
    EXPECT_EQ(readText(folder_ / "missing.actual.txt").size(), 65u * 32u);
}

TEST_F(ScriptCommand, MemoryAndColoursAreComparedWithWhatTheyAre) {
    SKIP_WITHOUT_ROMS();
    const fs::path rom = suiteRom("2-ibm-logo.ch8");
    const std::vector<std::uint8_t> image = readFile(rom);
    const auto hex = [](std::uint8_t byte) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", byte);
        return std::string(text);
    };
    // Flipping the lowest bit of the second byte makes it wrong whatever the ROM holds, while the
    // first byte still matches. The first difference is therefore at 0x201.
    const ProcessResult result = runScript(
        "wait 30\nexpect memory 0x200 " + hex(image[0]) + " " + hex(image[1]) + " " +
            hex(image[2]) + "\nexpect memory 0x200 " + hex(image[0]) + " " +
            hex(static_cast<std::uint8_t>(image[1] ^ 1)) + "\nexpect colours 2\nexpect colours 3\n",
        rom);
    EXPECT_EQ(result.exitCode, 4) << result.err;
    char memoryReport[200];
    std::snprintf(memoryReport, sizeof memoryReport,
                  "expected %02X %02X at 0x200, saw %02X %02X (the first difference at 0x201)\n",
                  image[0], image[1] ^ 1, image[0], image[1]);
    EXPECT_NE(result.err.find(at(3)), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(memoryReport), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(at(5) + "expect colours 3: expected 3 colours on the screen, saw "
                                      "2: #"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(script_.string() + ": 2 of 4 checks failed\n"), std::string::npos);
}

// The script's rules and rate have to win over the different values on the command line, and the
// poke has to be in memory before the first frame. At 1200 a second a frame has 20 instructions,
// so 10 frames give 201 with the one at the end of the last frame.
TEST_F(ScriptCommand, SettingsComeFirstAndApplyOverTheCommandLine) {
    const ProcessResult result =
        runScript("rules xo-chip\nrate 1200\npoke 0x300=0xAB\nexpect memory 0x300 0xAB\nwait 10\n",
                  program(incrementer), {"--rules", "chip8", "--rate", "600", "--state"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const nlohmann::json state = support::stateOf(result.out);
    ASSERT_FALSE(state.is_discarded()) << result.out;
    EXPECT_EQ(state["rules"], "xo-chip");
    EXPECT_EQ(state["cpuHz"], 1200);
    // --state reports the end of the script: frame 10 at 1200 a second.
    EXPECT_EQ(state["instructions"], InstructionClock{1200}.countBefore(10 * scriptFrameTicks + 1));
}

TEST_F(ScriptCommand, AMistakeStopsEverythingBeforeTheRun) {
    const ProcessResult result =
        runScript("screenshot early.png\nwait 1\npoke 0x300=1\n", program(incrementer));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, at(3) + "\"poke\" sets up the run and goes before the first frame, but "
                                  "line 2 already lets time pass\n");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(folder_ / "early.png"));
}

// Command line options that a script run has to refuse, with the exit code and the start of the
// message. The conflicts with --script end with 2, an output that cannot be written with 3.
struct RefusalCase {
    const char* name;
    std::vector<std::string> options; // before --script
    int exitCode;
    const char* err; // how the message starts
};

class ScriptRefusals : public ScriptCommand, public ::testing::WithParamInterface<RefusalCase> {};

// The script itself is valid, so a refusal can come only from the added options. A missing
// early.png shows that its first command was not reached.
TEST_P(ScriptRefusals, SayWhyBeforeAnythingRuns) {
    std::vector<std::string> options = {"--rules", "chip8"};
    options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
    const ProcessResult result =
        runScript("screenshot early.png\nwait 1\n", program(incrementer), options);
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
    // rfind with position 0 tries only the beginning of the text, so this asks whether the error
    // output starts with the message.
    EXPECT_EQ(result.err.rfind(GetParam().err, 0), 0u) << result.err;
    EXPECT_FALSE(fs::exists(folder_ / "early.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Script, ScriptRefusals,
    ::testing::Values(
        RefusalCase{"Keys",
                    {"--key", "5@0-10"},
                    2,
                    "tinkerloom-run: --key and --script do not go together: a script presses its "
                    "keys with press, release and tap\n"},
        RefusalCase{"InstructionLimit",
                    {"--instructions", "100"},
                    2,
                    "tinkerloom-run: --instructions and --script do not go together"},
        RefusalCase{"Bench",
                    {"--bench", "1"},
                    2,
                    "tinkerloom-run: --bench and --script do not go together"},
        RefusalCase{"ScreenshotThatCannotBeWritten",
                    {"--screenshot", "/nonexistent/a.png"},
                    3,
                    "tinkerloom-run: --screenshot: cannot write \"/nonexistent/a.png\": No such "
                    "file or directory\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ScriptCommand, AnOutputThatCannotBeWrittenIsFoundBeforeTheRun) {
    const ProcessResult result =
        runScript("wait 1\nstate no/folder/s.json\n", program(incrementer));
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err, at(2) + "cannot write \"" + in("no/folder/s.json") +
                              "\": No such file or directory\n");
}

TEST_F(ScriptCommand, ATraceThatFailsEndsTheScriptThere) {
    const ProcessResult result = runScript("wait 60000\nascii after.txt\n", program(incrementer),
                                           {"--rules", "chip8", "--trace", "/dev/full"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err, at(1) + "the trace failed here; the script ends\n"
                                  "tinkerloom-run: cannot write the trace \"/dev/full\": No space "
                                  "left on device\n");
    EXPECT_FALSE(fs::exists(folder_ / "after.txt"));
}

// The exit code tells the two apart: 2 for a script that cannot be read, 1 for a program.
TEST_F(ScriptCommand, AScriptOrProgramThatCannotBeReadIsNamed) {
    const ProcessResult noScript =
        runExecutable({"--rules", "chip8", "--script", in("none.txt"), program(incrementer)});
    EXPECT_EQ(noScript.exitCode, 2);
    EXPECT_EQ(noScript.err,
              "cannot read the script \"" + in("none.txt") + "\": No such file or directory\n");
    const ProcessResult noProgram = runScript("wait 1\n", folder_ / "none.ch8");
    EXPECT_EQ(noProgram.exitCode, 1);
    EXPECT_NE(noProgram.err.find("none.ch8"), std::string::npos) << noProgram.err;
}

// Starts the executable in one folder with a script in another, so that the two possible places
// for out.txt differ. The script's last line reads the name back and has to find the file it has
// just written; no time passes in between, so the screen still matches.
TEST_F(ScriptCommand, FileNamesAreRelativeToTheScriptsFolder) {
    const fs::path scripts = folder_ / "scripts";
    fs::create_directories(scripts);
    fs::create_directories(folder_ / "elsewhere");
    const std::string text = "wait 3\nascii out.txt\nexpect screen out.txt\n";
    writeFile(scripts / "s.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    support::ProcessOptions options;
    options.workingDirectory = (folder_ / "elsewhere").string();
    const ProcessResult result =
        support::runProcess({TINKERLOOM_RUN_EXECUTABLE, "--rules", "chip8", "--script",
                             "../scripts/s.txt", program(incrementer).string()},
                            options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::exists(scripts / "out.txt"));
    EXPECT_FALSE(fs::exists(folder_ / "elsewhere" / "out.txt"));
}

// Repeats a run with random numbers, a key, a trace and failing checks, and compares every file
// and both output streams. The fixed seed makes the random numbers repeat, and both runs use the
// same paths, which appear in the messages.
TEST_F(ScriptCommand, TwoRunsGiveTheSameBytes) {
    const fs::path rom = program(randomDrawing);
    // V0 holds 8 bits and can never be 0x100, so at least one check fails and the exit code is 4
    // in both runs. The check against a.png comes after more frames of drawing and has to fail as
    // well, since a.actual.png is among the files compared.
    const std::string text = "wait 30\nscreenshot a.png\nascii a.txt\nstate a.json\n"
                             "expect V0 == 0x100\ntap 3\nwait until V2 == 0 within 20\n"
                             "expect screen a.png\nwait 30\nscreenshot b.png\n";
    const std::vector<std::string> names = {"a.png", "a.txt",        "a.json",
                                            "b.png", "a.actual.png", "trace.txt"};
    std::vector<std::vector<std::uint8_t>> outputs[2];
    ProcessResult results[2];
    for (int run = 0; run < 2; ++run) {
        results[run] = runScript(
            text, rom,
            {"--rules", "chip8", "--seed", "7", "--trace", in("trace.txt"), "--state", "--ascii"});
        EXPECT_EQ(results[run].exitCode, 4) << results[run].err;
        for (const std::string& name : names) {
            outputs[run].push_back(readFile(folder_ / name));
            // Removed after reading, so that the second run cannot pass with files left by the
            // first.
            fs::remove(folder_ / name);
        }
    }
    EXPECT_EQ(results[0].out, results[1].out);
    EXPECT_EQ(results[0].err, results[1].err);
    for (std::size_t k = 0; k < names.size(); ++k) {
        // Two empty outputs would be equal too, so each file must also have content.
        EXPECT_FALSE(outputs[0][k].empty()) << names[k];
        EXPECT_EQ(outputs[0][k], outputs[1][k]) << names[k];
    }
}

} // namespace
} // namespace tinkerloom::runner::test
