// tinkerloom-run.exe under Wine against tinkerloom-run of this Linux build: for every shared
// program, and for the inputs either refuses, both give the same exit code, the same standard
// output and error and the same files (PNG, trace), byte for byte. Each runs in a working
// folder of its own that starts with the same files, and both are given the same relative
// paths, so that even a message that names a file reads the same.
//
// The Wine test stage names the Windows build (TINKERLOOM_WINDOWS_BUILD) and a Wine prefix it
// started (TINKERLOOM_WINE_PREFIX); without them every test skips, saying so.
#include "tests/support/process.hpp"
#include "tests/support/roms.hpp"
#include "tests/support/temporary_folder.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace tinkerloom::wine {
namespace {

namespace fs = std::filesystem;
using support::ProcessResult;
using support::TemporaryFolder;

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

fs::path windowsRunner() {
    return fs::path(environmentValue("TINKERLOOM_WINDOWS_BUILD")) / "bin" / "tinkerloom-run.exe";
}

// Everything a run leaves: its exit code, what it printed and every file of its folder (by
// its path in the folder), which holds the inputs too: a file left beside them (a partial
// screenshot), or one missing, shows as a difference.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::map<std::string, std::vector<std::uint8_t>> files;
};

std::map<std::string, std::vector<std::uint8_t>> filesIn(const fs::path& folder) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).generic_string()] =
                support::readFileBytes(entry.path());
        } else if (entry.is_directory()) {
            files[fs::relative(entry.path(), folder).generic_string() + "/"] = {};
        }
    }
    return files;
}

Outcome outcomeOf(const ProcessResult& result, const fs::path& folder) {
    return Outcome{result.exitCode, result.out, result.err, filesIn(folder)};
}

// Where the two runners' outcomes part, for the failure message.
std::string firstDifference(const std::vector<std::uint8_t>& onLinux,
                            const std::vector<std::uint8_t>& underWine) {
    const auto differing =
        std::mismatch(onLinux.begin(), onLinux.end(), underWine.begin(), underWine.end()).first;
    return "sizes " + std::to_string(onLinux.size()) + " on Linux and " +
           std::to_string(underWine.size()) + " under Wine, first different byte at " +
           std::to_string(differing - onLinux.begin());
}

void expectSameOutcome(const Outcome& onLinux, const Outcome& underWine) {
    EXPECT_EQ(underWine.exitCode, onLinux.exitCode) << "the exit code";
    EXPECT_EQ(underWine.out, onLinux.out) << "the standard output";
    EXPECT_EQ(underWine.err, onLinux.err) << "the standard error";
    for (const auto& [name, bytes] : onLinux.files) {
        const auto found = underWine.files.find(name);
        if (found == underWine.files.end()) {
            ADD_FAILURE() << name << " is left on Linux, not under Wine";
        } else if (found->second != bytes) {
            ADD_FAILURE() << name << " differs: " << firstDifference(bytes, found->second);
        }
    }
    for (const auto& entry : underWine.files) {
        if (!onLinux.files.contains(entry.first)) {
            ADD_FAILURE() << entry.first << " is left under Wine, not on Linux";
        }
    }
}

// Two working folders that start alike: one for each runner.
struct SideBySide {
    TemporaryFolder forLinux;
    TemporaryFolder forWine;

    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        forLinux.write(name, bytes);
        forWine.write(name, bytes);
    }
    void makeFolder(const std::string& name) const {
        fs::create_directories(forLinux / name);
        fs::create_directories(forWine / name);
    }

    // Runs both runners with `arguments` and expects the same of them, and on Linux the exit
    // code `expected` (so that two runs that fail alike for another reason are no match).
    void expectSameRun(const std::vector<std::string>& arguments, int expected) const {
        expectSameRun(arguments, arguments, expected);
    }
    // The same with arguments of each system's own (/dev/null on Linux is NUL on Windows).
    void expectSameRun(const std::vector<std::string>& linuxArguments,
                       const std::vector<std::string>& windowsArguments, int expected) const {
        std::vector<std::string> onLinux{TINKERLOOM_RUN_EXECUTABLE};
        onLinux.insert(onLinux.end(), linuxArguments.begin(), linuxArguments.end());
        const ProcessResult linuxResult =
            support::runProcess(onLinux, {forLinux.path().string(), {}});
        std::vector<std::string> underWine{"wine", windowsRunner().string()};
        underWine.insert(underWine.end(), windowsArguments.begin(), windowsArguments.end());
        const ProcessResult windowsResult = support::runProcess(
            underWine, {forWine.path().string(),
                        {"WINEPREFIX=" + environmentValue("TINKERLOOM_WINE_PREFIX"),
                         "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="}});
        ASSERT_NE(linuxResult.exitCode, -1000) << "tinkerloom-run did not start";
        ASSERT_NE(windowsResult.exitCode, -1000) << "wine did not start";
        EXPECT_EQ(linuxResult.exitCode, expected) << "on Linux: " << linuxResult.err;
        expectSameOutcome(outcomeOf(linuxResult, forLinux.path()),
                          outcomeOf(windowsResult, forWine.path()));
    }
};

// Every program file among the shared programs, by its path there.
std::vector<fs::path> sharedPrograms() {
    std::vector<fs::path> programs;
    for (const auto& entry : fs::recursive_directory_iterator(support::romsFolder)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && (extension == ".ch8" || extension == ".sc8" ||
                                        extension == ".xo8" || extension == ".mc8")) {
            programs.push_back(entry.path());
        }
    }
    std::sort(programs.begin(), programs.end());
    return programs;
}

class WineRunner : public ::testing::Test {
protected:
    void SetUp() override {
        if (environmentValue("TINKERLOOM_WINDOWS_BUILD").empty() ||
            environmentValue("TINKERLOOM_WINE_PREFIX").empty()) {
            GTEST_SKIP() << "TINKERLOOM_WINDOWS_BUILD and TINKERLOOM_WINE_PREFIX are not set: "
                            "tools/test_windows.sh sets them for a Windows build and a started "
                            "Wine prefix";
        }
        ASSERT_TRUE(fs::exists(windowsRunner()))
            << windowsRunner() << " is missing (build the target tinkerloom-run)";
        SKIP_WITHOUT_ROMS();
    }
};

// Each shared program, run by its own rules for a good while: its screen as text, its state
// and its last presented frame, enlarged, as a PNG written over an older file of that name.
TEST_F(WineRunner, EveryProgramEndsWithTheSameScreenStateAndPng) {
    const std::vector<fs::path> programs = sharedPrograms();
    ASSERT_FALSE(programs.empty()) << "no program files in " << support::romsFolder;
    for (const fs::path& program : programs) {
        SCOPED_TRACE(program.string());
        const SideBySide folders;
        const std::string name = program.filename().string();
        folders.write(name, support::readFileBytes(program));
        folders.write("shot.png", std::vector<std::uint8_t>(100, 0x55));
        folders.expectSameRun({"--rules", "by-program", "--instructions", "200000", "--ascii",
                               "--state", "--screenshot", "shot.png", "--scale", "2", name},
                              0);
        EXPECT_NE(support::readFileBytes(folders.forLinux / "shot.png").size(), 100u)
            << "the older shot.png was not replaced";
    }
}

// Each shared program with a key held, another seed and every instruction traced.
TEST_F(WineRunner, EveryProgramGivesTheSameTraceWithAKeyHeldAndAnotherSeed) {
    for (const fs::path& program : sharedPrograms()) {
        SCOPED_TRACE(program.string());
        const SideBySide folders;
        const std::string name = program.filename().string();
        folders.write(name, support::readFileBytes(program));
        folders.expectSameRun({"--instructions", "4000", "--seed", "1234567", "--key", "5@200-3000",
                               "--trace", "trace.txt", "--state", name},
                              0);
        EXPECT_FALSE(support::readFileBytes(folders.forLinux / "trace.txt").empty());
    }
}

// The worked script of the README, on its program: keys tapped, a condition waited for, a
// screen expected that does not exist yet (so the check fails, exit 4, and the actual screen
// is written beside it) and every kind of output of a step.
TEST_F(WineRunner, AScriptGivesTheSameChecksFailuresAndFiles) {
    const SideBySide folders;
    folders.write("6-keypad.ch8", support::readFileBytes(support::romsFolder / "chip8-test-suite" /
                                                         "bin" / "6-keypad.ch8"));
    const std::string script = "# 6-keypad.ch8: its FX0A test waits for one key\n"
                               "rules chip8\n"
                               "wait 120\n"
                               "expect screen menu.png\n"
                               "tap 3\n"
                               "wait 30\n"
                               "expect PC == 0x3CC\n"
                               "tap 5 2\n"
                               "wait until PC != 0x3CC within 10\n"
                               "wait 30\n"
                               "expect colours 2\n"
                               "expect memory 0x200 0x00\n"
                               "screenshot all-good.png\n"
                               "ascii all-good.txt\n"
                               "state all-good.json\n";
    folders.write("keypad.txt", std::vector<std::uint8_t>(script.begin(), script.end()));
    folders.expectSameRun({"--script", "keypad.txt", "6-keypad.ch8"}, 4);
    EXPECT_TRUE(fs::exists(folders.forWine / "menu.actual.png"));
    EXPECT_TRUE(fs::exists(folders.forWine / "all-good.json"));
}

// Stops on faults: a program that meets each, by the rules it names, ends alike (the line, the
// exit code, the state at the stop); `end` ends with 0.
TEST_F(WineRunner, FaultStopsEndAlike) {
    struct Case {
        std::vector<std::uint8_t> program;
        std::string rules;
        std::string faults;
        int exitCode;
    };
    const Case cases[] = {
        {{0x51, 0x21}, "chip8", "unknown-instruction", 5},     // 5XY1 is no CHIP-8 instruction
        {{0x00, 0xEE}, "superchip-1.1", "stack-underflow", 5}, // a return with nothing to return to
        {{0x22, 0x00}, "tinkerloom", "stack-overflow", 5}, // calls itself until the stack is full
        {{0xAF, 0xFF, 0xF5, 0x55}, "chip8", "memory", 5},  // FX55 from I = 0xFFF past 4 KiB
        {{0x60, 0x01, 0x12, 0x02}, "xo-chip", "end", 0},   // a jump to itself
        {{0x60, 0x01, 0x12, 0x02}, "xo-chip", "all", 0},   // no fault on the way there
    };
    for (const Case& faulty : cases) {
        SCOPED_TRACE(faulty.rules + " --stop-on " + faulty.faults);
        const SideBySide folders;
        folders.write("program.ch8", faulty.program);
        folders.expectSameRun(
            {"--rules", faulty.rules, "--stop-on", faulty.faults, "--state", "program.ch8"},
            faulty.exitCode);
    }
}

// Paths outside ASCII reach Windows as UTF-16 and come back as the same names, in the files
// written and in the messages.
TEST_F(WineRunner, PathsOutsideAsciiNameTheSameFilesAndReadTheSameInMessages) {
    const SideBySide folders;
    folders.write("jeu-\u00e9t\u00e9-\u30b2\u30fc\u30e0.ch8",
                  support::readFileBytes(support::romsFolder / "chip8-test-suite" / "bin" /
                                         "2-ibm-logo.ch8"));
    folders.expectSameRun({"--screenshot", "\u00e9cran.png", "--trace", "trace-\u00fc.txt",
                           "jeu-\u00e9t\u00e9-\u30b2\u30fc\u30e0.ch8"},
                          0);
    EXPECT_TRUE(fs::exists(folders.forWine / "\u00e9cran.png"));
    folders.expectSameRun({"--screenshot", "dossier-\u00e9/\u00e9cran.png",
                           "jeu-\u00e9t\u00e9-\u30b2\u30fc\u30e0.ch8"},
                          3);
    folders.expectSameRun({"manquant-\u00e9.ch8"}, 1);
}

// A device takes the bytes as they are written, with no file put beside it: NUL as /dev/null.
TEST_F(WineRunner, OutputsToTheNullDeviceLeaveNoFileBehind) {
    const SideBySide folders;
    folders.write("program.ch8", support::readFileBytes(support::romsFolder / "chip8-test-suite" /
                                                        "bin" / "2-ibm-logo.ch8"));
    folders.expectSameRun({"--screenshot", "/dev/null", "--trace", "/dev/null", "program.ch8"},
                          {"--screenshot", "NUL", "--trace", "NUL", "program.ch8"}, 0);
}

// What either refuses, and what it prints when asked, from the same folder: a program, an
// empty file, a folder.
TEST_F(WineRunner, RefusalsHelpAndVersionGiveTheSameExitCodeAndMessage) {
    const std::vector<std::uint8_t> ibmLogo =
        support::readFileBytes(support::romsFolder / "chip8-test-suite" / "bin" / "2-ibm-logo.ch8");
    ASSERT_FALSE(ibmLogo.empty());
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{"--version"}, 0},
        {{"--help"}, 0},
        {{}, 2},
        {{"missing.ch8"}, 1},
        {{"empty.ch8"}, 0}, // runs, through empty memory, to the instruction limit
        {{"folder"}, 1},
        {{"program.ch8", "other.ch8"}, 2},
        {{"--rules", "nonsense", "program.ch8"}, 2},
        {{"--frobnicate", "program.ch8"}, 2},
        {{"--instructions", "-3", "program.ch8"}, 2},
        {{"--key", "G@1-2", "program.ch8"}, 2},
        {{"--rules=", "program.ch8"}, 2},
        {{"--screenshot", "folder", "program.ch8"}, 3},
        {{"--screenshot", "nowhere/shot.png", "program.ch8"}, 3},
        {{"--trace", "nowhere/trace.txt", "program.ch8"}, 3},
        {{"--trace", "folder", "program.ch8"}, 3},
    };
    for (const Case& refused : cases) {
        std::string shown;
        for (const std::string& argument : refused.arguments) {
            shown += " " + argument;
        }
        SCOPED_TRACE("tinkerloom-run" + shown);
        const SideBySide folders;
        folders.write("program.ch8", ibmLogo);
        folders.write("empty.ch8", std::vector<std::uint8_t>{});
        folders.makeFolder("folder");
        folders.expectSameRun(refused.arguments, refused.exitCode);
    }
}

} // namespace
} // namespace tinkerloom::wine
