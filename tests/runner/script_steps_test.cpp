// Reading a script: each step as written, comments and line ends, file names relative to the
// script's folder, and every mistake named by file, line (and column inside a condition) with
// what was expected there.
#include "runner/run_script.hpp"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace tinkerloom::runner::test {
namespace {

// One step as a line of text, to compare with a table.
struct DescribeStep {
    // std::visit picks the overload by the type of step held in the variant, so a new kind of step
    // needs an overload here before the tests compile. Keys and numbers come out in decimal
    // whatever the script used: "release f" reads back as "release 15".
    std::string operator()(const PressStep& step) const { return "press " + key(step.key); }
    std::string operator()(const ReleaseStep& step) const { return "release " + key(step.key); }
    std::string operator()(const TapStep& step) const {
        // The count is printed even when the script gave none, which makes the parser's default
        // visible: "TAP A" becomes "tap 10 for 6".
        return "tap " + key(step.key) + " for " + std::to_string(step.frames);
    }
    std::string operator()(const WaitStep& step) const {
        return "wait " + std::to_string(step.frames);
    }
    std::string operator()(const WaitUntilStep& step) const {
        // The brackets mark exactly where the parser cut the condition out of its line. For "wait
        // until V0 == 1   within   7  " the result is "[V0 == 1] for 7", so spaces left on either
        // side or a stray "within" would fail the comparison.
        return "wait until [" + step.condition.text + "] for " + std::to_string(step.frames);
    }
    std::string operator()(const ScreenshotStep& step) const { return "screenshot " + step.path; }
    std::string operator()(const AsciiStep& step) const { return "ascii " + step.path; }
    std::string operator()(const StateStep& step) const { return "state " + step.path; }
    std::string operator()(const ExpectScreenStep& step) const {
        // The std::string around the choice makes the + a concatenation; two plain literals could
        // not be joined to the path that way. The flag follows the file's extension: title.PNG
        // reads as a picture and title.txt as text.
        return std::string(step.asText ? "expect text " : "expect picture ") + step.path;
    }
    std::string operator()(const ExpectConditionStep& step) const {
        return "expect [" + step.condition.text + "]";
    }
    std::string operator()(const ExpectMemoryStep& step) const {
        // The address is printed in decimal, so 0x300 shows as 768, and each byte goes through
        // std::to_string because appending a std::uint8_t directly would add a character instead
        // of its number.
        std::string text = "expect memory " + std::to_string(step.address) + ":";
        for (std::uint8_t byte : step.bytes) {
            text += " " + std::to_string(byte);
        }
        return text;
    }
    std::string operator()(const ExpectColoursStep& step) const {
        return "expect colours " + std::to_string(step.colours);
    }
    static std::string key(std::uint8_t key) { return std::to_string(key); }
};

// Parses under the fixed name "s.txt", which is what messages then start with. A refusal is
// recorded as a failure but does not end the calling test, which goes on with an empty script;
// callers therefore assert the number of steps before they index into them.
Script parsedScript(const std::string& text, const std::string& folder = "") {
    auto result = parseScript(text, "s.txt", folder);
    if (const auto* error = std::get_if<ScriptError>(&result)) {
        // ADD_FAILURE is used because the fatal assertions return without a value and so cannot
        // stand in a function that returns a Script.
        ADD_FAILURE() << "refused: " << error->message;
        return {};
    }
    return std::get<Script>(std::move(result));
}

// The opposite of parsedScript: here a refusal is the expected result. A script that is accepted
// by mistake yields "(accepted)", which matches no expected message, so the failure shows what
// happened instead of throwing from std::get.
std::string scriptRefusal(const std::string& text) {
    auto result = parseScript(text, "s.txt", "");
    if (const auto* error = std::get_if<ScriptError>(&result)) {
        return error->message;
    }
    return "(accepted)";
}

struct ScriptLineCase {
    const char* line;
    const char* reads; // as DescribeStep writes it
};

class Steps : public ::testing::TestWithParam<ScriptLineCase> {};

TEST_P(Steps, ReadAsWritten) {
    const Script script = parsedScript(GetParam().line);
    // This has to stop the test when it fails, since the next lines read steps[0], which does not
    // exist in the empty script a refusal leaves behind.
    ASSERT_EQ(script.steps.size(), 1u);
    EXPECT_EQ(std::visit(DescribeStep{}, script.steps[0].action), GetParam().reads);
    EXPECT_EQ(script.steps[0].line, 1u);
}

// Several rows pin down defaults and limits. A "wait until" without "within" gets 600 frames, and
// 0x1FFFFFF (33554431) is accepted as the last address for a single byte. "#10" inside a condition
// stays part of it, while "# hold it down" after a step is dropped as a comment.
INSTANTIATE_TEST_SUITE_P(
    Script, Steps,
    ::testing::Values(
        ScriptLineCase{"press 5", "press 5"}, ScriptLineCase{"release f", "release 15"},
        ScriptLineCase{"TAP A", "tap 10 for 6"}, ScriptLineCase{"tap 0 1", "tap 0 for 1"},
        ScriptLineCase{"wait 0", "wait 0"}, ScriptLineCase{"wait 0x3C", "wait 60"},
        ScriptLineCase{"wait until PC == 0x24E", "wait until [PC == 0x24E] for 600"},
        ScriptLineCase{"wait until [I] & 0x80 != 0 within 30",
                       "wait until [[I] & 0x80 != 0] for 30"},
        ScriptLineCase{"  wait\tuntil V0 == 1   within   7  ", "wait until [V0 == 1] for 7"},
        ScriptLineCase{"screenshot shots/a b.png", "screenshot shots/a b.png"},
        ScriptLineCase{"ascii screen.txt", "ascii screen.txt"},
        ScriptLineCase{"state /tmp/state.json", "state /tmp/state.json"},
        ScriptLineCase{"expect screen title.PNG", "expect picture title.PNG"},
        ScriptLineCase{"expect screen title.txt", "expect text title.txt"},
        ScriptLineCase{"expect V3 == 0x10", "expect [V3 == 0x10]"},
        ScriptLineCase{"expect V3 == #10", "expect [V3 == #10]"},
        ScriptLineCase{"expect memory 0x300 1 0x02 255", "expect memory 768: 1 2 255"},
        ScriptLineCase{"expect memory 0x1FFFFFF 7", "expect memory 33554431: 7"},
        ScriptLineCase{"expect colours 4", "expect colours 4"},
        ScriptLineCase{"expect colors 2", "expect colours 2"},
        ScriptLineCase{"press 5 # hold it down", "press 5"}),
    [](const auto& paramInfo) { return "Line" + std::to_string(paramInfo.index); });

TEST(Script, SkipsCommentsAndEmptyLinesAndCountsThemInLineNumbers) {
    const Script script =
        parsedScript("# a test\n\n   # indented\r\npress 5\r\n#release 5\nwait 2 #\n");
    ASSERT_EQ(script.steps.size(), 2u);
    EXPECT_EQ(script.steps[0].line, 4u);
    // The fourth line ends in "\r\n", so this also shows that the carriage return does not stay in
    // the step's text.
    EXPECT_EQ(script.steps[0].text, "press 5");
    EXPECT_EQ(script.steps[1].line, 6u);
    EXPECT_EQ(std::visit(DescribeStep{}, script.steps[1].action), "wait 2");
    EXPECT_EQ(scriptRefusal("# a test\n\npress 5\nfoo\n"),
              "s.txt:4: unknown step \"foo\" (the steps are press, release, tap, wait, "
              "screenshot, ascii, state, expect, rules, rate and poke)");
}

TEST(Script, TakesRulesRateAndPokesAsSettingsBeforeTheFirstFrame) {
    // An expectation and a press stand ahead of "rate" and "poke" on purpose: neither lets a frame
    // pass, so settings are still accepted after them. Only the wait at the end does. 0x3E8 is
    // 1000, and a poke may be written with or without spaces around its "=".
    const Script script =
        parsedScript("rules xo-chip\nexpect PC == 0x200\npress 1\nrate 0x3E8\npoke 0x1FF=1\n"
                     "poke 0x300 = 0xAB\nwait 1\n");
    // The rules are optional, so their presence is asserted before they are dereferenced below.
    ASSERT_TRUE(script.settings.rules.has_value());
    EXPECT_EQ(script.settings.rules->platform, Platform::xoChip);
    EXPECT_FALSE(script.settings.rules->byProgram);
    EXPECT_EQ(script.settings.rate, 1000u);
    ASSERT_EQ(script.settings.pokes.size(), 2u);
    EXPECT_EQ(script.settings.pokes[0].address, 0x1FFu);
    EXPECT_EQ(script.settings.pokes[0].value, 1);
    EXPECT_EQ(script.settings.pokes[1].address, 0x300u);
    EXPECT_EQ(script.settings.pokes[1].value, 0xAB);
    // The settings lines add nothing to the list of steps: of seven lines, four go into the
    // settings.
    EXPECT_EQ(script.steps.size(), 3u); // the expectation, the press and the wait
    EXPECT_TRUE(parsedScript("rules by-program\n").settings.rules->byProgram);
}

TEST(Script, TakesFileNamesRelativeToItsFolder) {
    // With the folder "tests", a relative name is joined to it and an absolute one is kept as it
    // stands.
    const Script script =
        parsedScript("screenshot shots/a.png\nexpect screen /abs/b.txt\n", "tests");
    ASSERT_EQ(script.steps.size(), 2u);
    EXPECT_EQ(std::visit(DescribeStep{}, script.steps[0].action), "screenshot tests/shots/a.png");
    EXPECT_EQ(std::visit(DescribeStep{}, script.steps[1].action), "expect text /abs/b.txt");
}

struct ScriptMistakeCase {
    const char* script;
    const char* message;
};

class Mistakes : public ::testing::TestWithParam<ScriptMistakeCase> {};

TEST_P(Mistakes, AreNamedByLineWithWhatWasExpected) {
    // The whole message is compared, so its wording, its line number and any column are part of
    // what these tests hold fixed. Changing a message in the parser means changing its row here.
    EXPECT_EQ(scriptRefusal(GetParam().script), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Script, Mistakes,
    ::testing::Values(
        ScriptMistakeCase{"presss 5",
                          "s.txt:1: unknown step \"presss\" (the steps are press, release, "
                          "tap, wait, screenshot, ascii, state, expect, rules, rate and "
                          "poke)"},
        ScriptMistakeCase{"press", "s.txt:1: expected a key 0 to F after \"press\""},
        ScriptMistakeCase{"release G",
                          "s.txt:1: expected a key 0 to F after \"release\", not \"G\""},
        ScriptMistakeCase{"press 10", "s.txt:1: expected a key 0 to F after \"press\", not \"10\""},
        ScriptMistakeCase{"press 5 6",
                          "s.txt:1: expected the end of the step after \"press 5\", not \"6\""},
        ScriptMistakeCase{"press 5 #x",
                          "s.txt:1: expected the end of the step after \"press 5\", not \"#x\""},
        ScriptMistakeCase{"tap 0 0", "s.txt:1: a tap holds its key for 1 frame or more, not 0 (the "
                                     "program would never see it)"},
        ScriptMistakeCase{"wait", "s.txt:1: expected a number of frames (0 to 257698032606) or "
                                  "\"until\" after \"wait\""},
        ScriptMistakeCase{"wait -1", "s.txt:1: expected a number of frames (0 to 257698032606) or "
                                     "\"until\" after \"wait\", not \"-1\""},
        ScriptMistakeCase{"tap 5 1.5",
                          "s.txt:1: expected a number of frames (0 to 257698032606) after "
                          "\"tap 5\", not \"1.5\""},
        ScriptMistakeCase{"wait until", "s.txt:1: expected a condition after \"wait until\""},
        ScriptMistakeCase{"wait until V3 ==",
                          "s.txt:1:17: expected a number or a register after \"==\""},
        ScriptMistakeCase{"  expect VG == 1",
                          "s.txt:1:10: unknown name \"VG\" (registers are V0 to VF, "
                          "I, PC, SP, DT and ST)"},
        ScriptMistakeCase{
            "wait until PC == 1 within",
            "s.txt:1: expected a number of frames (0 to 257698032606) after \"within\""},
        ScriptMistakeCase{"wait until PC == 1 within 5 6",
                          "s.txt:1: expected the end of the step after \"within 5\", not \"6\""},
        ScriptMistakeCase{"screenshot", "s.txt:1: expected a file name after \"screenshot\""},
        ScriptMistakeCase{"state   ", "s.txt:1: expected a file name after \"state\""},
        ScriptMistakeCase{"expect screen", "s.txt:1: expected a file name after \"expect screen\""},
        ScriptMistakeCase{"expect screen a.bmp",
                          "s.txt:1: expected a .png or .txt file after \"expect "
                          "screen\", not \"a.bmp\""},
        ScriptMistakeCase{"expect", "s.txt:1: expected \"screen\", \"memory\", \"colours\" or a "
                                    "condition after \"expect\""},
        ScriptMistakeCase{"expect memory",
                          "s.txt:1: expected an address below 0x2000000 after \"expect memory\""},
        ScriptMistakeCase{"expect memory 0x2000000 1",
                          "s.txt:1: expected an address below 0x2000000 "
                          "after \"expect memory\", not \"0x2000000\""},
        ScriptMistakeCase{"expect memory 0x300",
                          "s.txt:1: expected one or more bytes after \"expect memory 0x300\""},
        ScriptMistakeCase{
            "expect memory 0x300 1 256",
            "s.txt:1: expected bytes of 0 to 255 (0xFF) after the address, not \"256\""},
        ScriptMistakeCase{"expect memory 0x1FFFFFF 1 2",
                          "s.txt:1: the bytes run past the end of memory "
                          "(0x1FFFFFF is its last address)"},
        ScriptMistakeCase{"expect colours 0",
                          "s.txt:1: expected a number of colours from 1 to 49152 "
                          "after \"expect colours\", not \"0\""},
        ScriptMistakeCase{"rules chip-8",
                          "s.txt:1: expected one of tinkerloom, chip8, modern-chip8, chip48, "
                          "superchip-1.0, superchip-1.1, superchip-legacy, megachip, xo-chip, "
                          "by-program after \"rules\", not \"chip-8\""},
        ScriptMistakeCase{"rate 0",
                          "s.txt:1: expected a number of instructions per second from 1 to "
                          "4294967295 after \"rate\", not \"0\""},
        ScriptMistakeCase{
            "poke 0x300=256",
            "s.txt:1: expected ADDR=BYTE after \"poke\", with ADDR below 0x2000000 and "
            "BYTE at most 255 (hexadecimal after 0x, else decimal), not \"0x300=256\""},
        ScriptMistakeCase{"rules chip8\nrules xo-chip",
                          "s.txt:2: a second \"rules\" (the first is on line 1)"},
        ScriptMistakeCase{
            "press 1\nwait until PC == 0x300\npoke 0x300=1",
            "s.txt:3: \"poke\" sets up the run and goes before the first frame, but line "
            "2 already lets time pass"},
        ScriptMistakeCase{"tap 1\n\nrate 600",
                          "s.txt:3: \"rate\" sets up the run and goes before the "
                          "first frame, but line 1 already lets time pass"},
        ScriptMistakeCase{
            "wait 257698032606\nwait 0\ntap 1 1",
            "s.txt:3: the script's waits add up to more than 257698032606 frames here "
            "(2^32 seconds of machine time)"}),
    [](const auto& paramInfo) { return "Script" + std::to_string(paramInfo.index); });

// Scripts mangled byte by byte from a good one (with a fixed seed, so that a failure repeats):
// each is read or refused with a message on its own line, "s.txt:LINE: ..." with LINE one of
// its lines, and nothing escapes the parser.
TEST(Script, AnyTextIsReadOrRefusedWithItsLine) {
    // The starting text mixes settings, a comment, key steps, a timed condition, expectations and
    // a file to write, so that small changes land in many different branches of the parser.
    const std::string good = "rules chip8\npoke 0x1FF=1\n# comment\npress 5\ntap A 3\n"
                             "wait until [I+1] & 0x80 != 0 within 20\nexpect V3 == #10\n"
                             "expect memory 0x300 1 2\nexpect screen a.png\nstate s.json\n";
    // Besides the characters that scripts use, this holds a delete character and two bytes above
    // 0x7F, which are negative where char is signed and so test how the parser classifies
    // characters.
    const std::string alphabet = " \t\r\n#=0123456789abcdefxABCDEFX[]()&|!<>+-_.~\x7f\x80\xff";
    std::uint32_t random = 12345;
    const auto next = [&random] {
        // A linear congruential generator; the unsigned arithmetic wraps modulo 2^32 by
        // definition, so the sequence is the same on every platform.
        random = random * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after very few steps (the lowest one simply
        // alternates), and the small remainders taken below would depend on them. Dropping eight
        // bits avoids that.
        return random >> 8;
    };
    for (int attempt = 0; attempt < 20000; ++attempt) {
        std::string text = good;
        for (std::uint32_t changes = 1 + next() % 4; changes != 0; --changes) {
            // The position may equal the length, where std::string still accepts all three edits:
            // an insertion or replacement appends, and an erasure removes nothing. Adding one also
            // keeps the divisor from being zero.
            const std::size_t at = next() % (text.size() + 1);
            switch (next() % 3) {
            case 0:
                text.insert(at, 1, alphabet[next() % alphabet.size()]);
                break;
            case 1:
                text.erase(at, 1 + next() % 3);
                break;
            default:
                text.replace(at, 1, 1, alphabet[next() % alphabet.size()]);
                break;
            }
        }
        // Declared outside the assertion because the macro runs its statement in a block of its
        // own, and the result is needed afterwards.
        std::variant<Script, ScriptError> result;
        ASSERT_NO_THROW(result = parseScript(text, "s.txt", "")) << text;
        if (const auto* error = std::get_if<ScriptError>(&result)) {
            // One more than the number of line ends, so the empty line after a final "\n" counts
            // too. The unchanged text has ten line ends and gives 11, an upper bound for the line
            // an error may name.
            const std::size_t lines =
                static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') + 1);
            std::size_t line = 0;
            // A result of 1 means that the prefix matched and a line number was read. Without it,
            // line would still be 0 and the range checks would say nothing useful.
            ASSERT_EQ(std::sscanf(error->message.c_str(), "s.txt:%zu:", &line), 1)
                << error->message;
            EXPECT_GE(line, 1u) << error->message;
            EXPECT_LE(line, lines) << error->message;
            // Mangled input can put odd characters into the word a message quotes, but the message
            // must still fit on one line.
            EXPECT_EQ(error->message.find('\n'), std::string::npos) << error->message;
        }
    }
}

TEST(Script, TheLongestScriptStaysWithinTheRunnersMachineTime) {
    EXPECT_EQ(longestScriptFrames, 257698032606u);
    // Both products are formed in long double, because they run to about 4.3e18 and integer types
    // would have to be checked for overflow first. Raising the frame limit or the length of a
    // script frame must keep this inequality true.
    EXPECT_LE(static_cast<long double>(longestScriptFrames) * scriptFrameTicks,
              static_cast<long double>(longestMachineSeconds) * 1e9L);
}

TEST(Script, AFileThatCannotBeReadIsNamed) {
    const auto result = readScript("/nonexistent/script.txt");
    ASSERT_TRUE(std::holds_alternative<ScriptError>(result));
    EXPECT_EQ(std::get<ScriptError>(result).message,
              "cannot read the script \"/nonexistent/script.txt\": No such file or directory");
    // A folder exists and so takes a different path to failure than a missing file. The test
    // relies on /tmp being a folder and on the system's English error texts.
    const auto folder = readScript("/tmp");
    ASSERT_TRUE(std::holds_alternative<ScriptError>(folder));
    EXPECT_EQ(std::get<ScriptError>(folder).message,
              "cannot read the script \"/tmp\": Is a directory");
}

} // namespace
} // namespace tinkerloom::runner::test
