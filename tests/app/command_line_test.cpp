// The desktop program's command line: what Windows gives the program after its own name, as
// cmd.exe, a shortcut or Explorer leave it, and what the program makes of any command line.
#include "app/command_line.hpp"
#include "platform/system/utf8_path.hpp"
#include "tests/support/temporary_folder.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tinkerloom::test {
namespace {

TEST(WindowsCommandLine, BlanksAtTheEndBelongToNeitherAPathNorAnOption) {
    const struct {
        const char* given;
        const char* path;
        CommandLineRequest request;
    } cases[] = {
        // cmd /c "tinkerloom.exe --version > v.txt" keeps the blank before the redirection.
        {"--version ", "--version", CommandLineRequest::showVersion},
        {"--help \t ", "--help", CommandLineRequest::showUsage},
        {"--version", "--version", CommandLineRequest::showVersion},
        {"pong.ch8  ", "pong.ch8", CommandLineRequest::runProgram},
        {"\"C:\\My Games\\pong 2.ch8\" ", "\"C:\\My Games\\pong 2.ch8\"",
         CommandLineRequest::runProgram},
        // Blanks inside stay: the whole remainder is one path.
        {"my  game.ch8", "my  game.ch8", CommandLineRequest::runProgram},
        {"--help x ", "--help x", CommandLineRequest::runProgram},
        {"   ", "", CommandLineRequest::runProgram},
        {"", "", CommandLineRequest::runProgram},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string("\"") + entry.given + "\"");
        const std::string_view path = withoutTrailingBlanks(entry.given);
        EXPECT_EQ(path, entry.path);
        EXPECT_EQ(classifyCommandLine(path), entry.request);
    }
}

// The names that exist in the cases below; every other path names nothing.
bool existsInTheCases(std::string_view path) {
    static const std::vector<std::string_view> existing = {
        "my -odd game.ch8",
        "-odd.ch8",
        "--rules-of-thumb.ch8",
        "sk8.ch8 --rules chip8", // a file of that name, absurd but loadable
        "pong.ch8",
    };
    return std::ranges::find(existing, path) != existing.end();
}

TEST(DesktopCommandLine, OptionsStandAroundOnePathAndAWordLikeAnOptionIsAFileOrAnError) {
    constexpr auto run = CommandLineRequest::runProgram;
    constexpr auto bad = CommandLineRequest::usageError;
    const std::optional<RulesChoice> none;
    const RulesChoice chip8{false, Platform::chip8};
    const RulesChoice xoChip{false, Platform::xoChip};
    const RulesChoice byProgram{true, defaultPlatform};
    const struct {
        const char* given;
        CommandLineRequest request;
        const char* path;
        std::optional<RulesChoice> rules;
        const char* error; // the error line, whole; "..." ends one that goes on
    } cases[] = {
        {"", run, "", none, ""},
        {"--help", CommandLineRequest::showUsage, "", none, ""},
        {"-h", CommandLineRequest::showUsage, "", none, ""},
        {"--version", CommandLineRequest::showVersion, "", none, ""},
        // Unknown options, as the runner names them.
        {"-v", bad, "", none, "unknown option -v"},
        {"--bogus", bad, "", none, "unknown option --bogus"},
        {"--fast=yes pong.ch8", bad, "", none, "unknown option --fast"},
        {"pong.ch8 --bogus", bad, "", none,
         "unknown option --bogus in \"pong.ch8 --bogus\", which names no file"},
        {"my -odd name.ch8", bad, "", none,
         "unknown option -odd in \"my -odd name.ch8\", which names no file"},
        {"--rules-of-the-game.ch8", bad, "", none, "unknown option --rules-of-the-game.ch8"},
        // A quoted name ends at its quote: what follows is no part of it, file or not.
        {"\"pong.ch8\" --bogus", bad, "", none, "unknown option --bogus"},
        {"\"pong.ch8\" -odd.ch8", bad, "", none, "unknown option -odd.ch8"},
        // Options of ours where none can stand.
        {"--help pong.ch8", bad, "", none, "--help comes alone, without a PATH or --rules"},
        {"pong.ch8 --version", bad, "", none, "--version comes alone, without a PATH or --rules"},
        {"a.ch8 --rules chip8 b.ch8", bad, "", none,
         "--rules NAME comes before or after the PATH, not inside it"},
        {"--rules chip8 pong.ch8 --rules xo-chip", bad, "", none, "--rules is given twice"},
        {"pong.ch8 --rules", bad, "", none, "--rules needs a NAME, one of: ..."},
        {"pong.ch8 --rules chip-9", bad, "", none, "unknown rule set \"chip-9\" for --rules; ..."},
        {"--rules=chip-9 pong.ch8", bad, "", none, "unknown rule set \"chip-9\" for --rules; ..."},
        // --rules NAME before the path or after it, in both spellings.
        {"--rules chip8 pong.ch8", run, "pong.ch8", chip8, ""},
        {"pong.ch8 --rules chip8", run, "pong.ch8", chip8, ""},
        {"pong.ch8 --rules=xo-chip", run, "pong.ch8", xoChip, ""},
        {"--rules by-program", run, "", byProgram, ""},
        {"my game.ch8 --rules by-program", run, "my game.ch8", byProgram, ""},
        {"\"C:\\My Games\\pong 2.ch8\" --rules chip8", run, "\"C:\\My Games\\pong 2.ch8\"", chip8,
         ""},
        // Paths as they have always been taken: the whole of what is left, blanks kept.
        {"pong.ch8", run, "pong.ch8", none, ""},
        {"my  game.ch8", run, "my  game.ch8", none, ""},
        {"- game.ch8", run, "- game.ch8", none, ""},           // "-" alone is no option
        {"\"-quoted.ch8\"", run, "\"-quoted.ch8\"", none, ""}, // nor is a quoted word
        {"\"pong.ch8\"ignored", run, "\"pong.ch8\"ignored", none, ""},
        {"\"pong.ch8\" --rules chip8", run, "\"pong.ch8\"", chip8, ""},
        {"C:\\Games\\pong.ch8", run, "C:\\Games\\pong.ch8", none, ""},
        // Something that exists by the name given loads, whatever it looks like.
        {"-odd.ch8", run, "-odd.ch8", none, ""},
        {"my -odd game.ch8", run, "my -odd game.ch8", none, ""},
        {"--rules-of-thumb.ch8", run, "--rules-of-thumb.ch8", none, ""},
        {"--rules chip8 -odd.ch8", run, "-odd.ch8", chip8, ""},
        {"sk8.ch8 --rules chip8", run, "sk8.ch8 --rules chip8", none, ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string("\"") + entry.given + "\"");
        const DesktopCommandLine parsed = parseDesktopCommandLine(entry.given, existsInTheCases);
        EXPECT_EQ(parsed.request, entry.request);
        EXPECT_EQ(parsed.error.empty(), entry.request != bad) << parsed.error;
        if (entry.request == bad) {
            const std::string_view expected = entry.error;
            if (expected.ends_with("...")) {
                EXPECT_EQ(parsed.error.substr(0, expected.size() - 3),
                          expected.substr(0, expected.size() - 3));
                EXPECT_NE(parsed.error.find(rulesChoiceNames()), std::string::npos)
                    << "lists the names: " << parsed.error;
            } else {
                EXPECT_EQ(parsed.error, expected);
            }
            continue;
        }
        EXPECT_EQ(parsed.path, entry.path);
        EXPECT_EQ(parsed.rules, entry.rules);
    }
}

TEST(DesktopCommandLine, AUsageErrorIsItsLineAndTheUsageLineOnTwoLinesOfTheirOwn) {
    EXPECT_EQ(usageErrorText("unknown option --bogus"),
              "tinkerloom: unknown option --bogus\nUsage: tinkerloom [--rules NAME] [PATH]\n");
    // What the user typed cannot break the line or reach the terminal as a control.
    EXPECT_EQ(
        usageErrorText("unknown option -a\nb\x1b[2J"),
        "tinkerloom: unknown option -a\\x0ab\\x1b[2J\nUsage: tinkerloom [--rules NAME] [PATH]\n");
    EXPECT_EQ(usageText().rfind(usageLine() + "\n", 0), 0u) << usageText();
}

TEST(DesktopCommandLine, SomethingIsAtAPathWhenTheFileSystemHasAnyKindOfEntryThere) {
    support::TemporaryFolder folder;
    const std::string file = folder.write("-odd name.ch8", std::string_view("\x12\x00"));
    std::filesystem::create_directory(folder / "--folder");
    const std::string inFolder = platform::utf8FromPath(folder.path());
    EXPECT_TRUE(somethingIsAt(file));
    EXPECT_TRUE(somethingIsAt("\"" + file + "\"")) << "quotes stripped as the loader strips them";
    EXPECT_TRUE(somethingIsAt(inFolder + "/--folder")) << "a folder";
    EXPECT_FALSE(somethingIsAt(inFolder + "/missing.ch8"));
    EXPECT_FALSE(somethingIsAt(""));
    EXPECT_FALSE(somethingIsAt("\"\""));
#ifndef _WIN32
    std::filesystem::create_symlink(folder / "gone.ch8", folder / "--link");
    EXPECT_TRUE(somethingIsAt(inFolder + "/--link")) << "a dangling link: the loader says why";
#endif
}

} // namespace
} // namespace tinkerloom::test
