// The real program on a hostile desktop: resize storms, Esc in the middle of one, bad files
// from the command line, the Open ROM dialog and drops, shaders.fx replaced between resizes,
// settings dialogs by the ten. After each, the program still runs its program, shows its
// picture, has printed exactly the lines the README promises and exits with 0 at Esc.
#include "desktop_session.hpp"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace tinkerloom::soak {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

class DesktopSoak : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::optional<std::string> reason = displayUnavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        moving = folder.write("moving block.ch8", movingBlockProgram());
    }

    // Esc in the main window ends the program with exit code 0 and nothing more printed.
    void expectQuitsWithZero(StartedProcess& program, const std::string& expectedErrors = "") {
        ASSERT_TRUE(desktop.key("Escape"));
        EXPECT_EQ(program.waitForExit(patience), 0) << desktop.describeProgram();
        EXPECT_EQ(program.standardError(), expectedErrors);
    }

    // Still running its program and showing its picture, waiting for the picture as long as
    // a loaded machine may need.
    void expectRunning() { EXPECT_TRUE(desktop.waitUntilRunsItsProgram()); }

    void reportResidentMemory(const std::string& when, long kibibytes) {
        RecordProperty(when, std::to_string(kibibytes));
        std::cout << "resident memory " << when << ": " << kibibytes << " KiB\n";
    }

    SoakFolder folder;
    Desktop desktop{folder};
    std::string moving;
};

TEST_F(DesktopSoak, TwoHundredResizesWhileAProgramRunsAndMemoryDoesNotGrow) {
    auto program = desktop.start({moving});
    ASSERT_FALSE(desktop.mainWindow().empty()) << program->standardError();
    // Each measurement once the window is back at 640 wide and shows its picture again.
    const auto measureAt640 = [&](const std::string& when) {
        desktop.resizeTo(640, 480);
        EXPECT_TRUE(desktop.waitUntilShowsPictureAt(640)) << when;
        return program->residentKibibytes();
    };
    const long before = measureAt640("before the storms");
    desktop.resizeStorm(200);
    const long afterFirst = measureAt640("after the first storm");
    desktop.resizeStorm(200);
    const long afterSecond = measureAt640("after the second storm");

    reportResidentMemory("before", before);
    reportResidentMemory("after 200 resizes", afterFirst);
    reportResidentMemory("after 400 resizes", afterSecond);
    // Caches settle in the first storm; the second may not add to them.
    if (residentMemoryIsOurs) {
        EXPECT_LT(afterSecond - afterFirst, 16 * 1024);
    }
    expectRunning();
    expectQuitsWithZero(*program);
}

TEST_F(DesktopSoak, EscInTheMiddleOfAResizeStormQuitsWithZero) {
    auto program = desktop.start({moving});
    ASSERT_FALSE(desktop.mainWindow().empty()) << program->standardError();
    desktop.resizeStorm(200, true);
    EXPECT_EQ(program->waitForExit(patience), 0);
    EXPECT_EQ(program->standardError(), "");
}

// Each bad file named on the command line: one line on standard error, the title saying it
// too (standard error is a file here, no terminal), the window in its No program state (a
// dark picture), Esc quits with 0.
TEST_F(DesktopSoak, BadFilesOnTheCommandLineEachGiveOneLineAndAnEmptyWindow) {
    std::vector<BadFile> cases = folder.makeBadFiles();
    cases.push_back(
        {"a line break in the name", (folder.path() / "line\nbreak.ch8").string(), "no such file"});
    const int rounds = fullSoak() ? 4 : 1;
    for (int round = 0; round < rounds; ++round) {
        for (const BadFile& bad : cases) {
            SCOPED_TRACE(bad.kind);
            auto program = desktop.start({bad.path});
            ASSERT_FALSE(desktop.mainWindow().empty()) << program->standardError();
            EXPECT_TRUE(desktop.waitUntilShowsBlankPicture());
            std::string shown = bad.path;
            std::string shownName = fs::path(bad.path).filename().string();
            if (bad.kind == "a line break in the name") {
                shown.replace(shown.find('\n'), 1, "\\n");
                shownName.replace(shownName.find('\n'), 1, "\\n");
            }
            const std::string title =
                "Tinkerloom - cannot load \"" + shownName + "\": " + bad.reason;
            std::string seen;
            EXPECT_TRUE(waitFor("the title \"" + title + "\"",
                                [&] {
                                    seen = windowName(desktop.mainWindow());
                                    return seen == title;
                                }))
                << "the title is \"" << seen << '"';
            expectQuitsWithZero(*program, failureLine(shown, bad.reason));
        }
    }
}

TEST_F(DesktopSoak, AwkwardButGoodCommandLinesLoadAndRun) {
    const std::string inFolder = folder.write("with blanks/moving block.ch8", movingBlockProgram());
    const std::string notUtf8 = folder.write("\xff\xfe block.ch8", movingBlockProgram());
    const std::string largest = folder.writeLargestProgram();
    struct Case {
        std::string kind;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases{
        {"quoted, with blanks", {"\"" + inFolder + "\""}},
        {"unquoted, split at the blanks",
         {folder.path().string() + "/with", "blanks/moving", "block.ch8"}},
        {"quoted with text after the last quote", {"\"" + inFolder + "\"ignored"}},
        {"a name that is not UTF-8", {notUtf8}},
        {"exactly the largest size", {largest}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.kind);
        auto program = desktop.start(testCase.arguments);
        ASSERT_FALSE(desktop.mainWindow().empty()) << program->standardError();
        expectRunning();
        expectQuitsWithZero(*program);
    }
}

// Through the Open ROM dialog, which itself refuses a missing file ("File not found") and
// opens a folder instead of choosing it; the other bad files reach the program, which prints
// one line each and goes on running the program it had.
TEST_F(DesktopSoak, LoadsThroughTheOpenRomDialog) {
    const std::vector<BadFile> bad = folder.makeBadFiles();
    auto program = desktop.start({moving});
    ASSERT_FALSE(desktop.mainWindow().empty()) << program->standardError();
    const int loads = fullSoak() ? 50 : 10;
    for (int load = 0; load < loads; ++load) {
        const std::size_t reportedBefore = program->standardError().size();
        std::string expectedLine;
        if (load % 4 == 3) {
            SCOPED_TRACE("the moving block again");
            EXPECT_TRUE(desktop.openThroughDialog(moving));
        } else {
            const BadFile& file = bad[static_cast<std::size_t>(load) % bad.size()];
            SCOPED_TRACE(file.kind);
            const bool keptByTheDialog = file.kind == "missing" || file.kind == "directory";
            const ::testing::AssertionResult chosen =
                desktop.openThroughDialog(file.path, keptByTheDialog);
            if (keptByTheDialog) {
                EXPECT_FALSE(chosen) << "the dialog itself keeps this one";
                desktop.dismissOpenDialogs();
            } else {
                EXPECT_TRUE(chosen);
                expectedLine = failureLine(file.path, file.reason);
            }
        }
        ASSERT_TRUE(desktop.windowsNamed("Open ROM").empty()) << desktop.describeProgram();
        // The program reports a file it could not load after the dialog has closed.
        const auto reportedNow = [&] { return program->standardError().substr(reportedBefore); };
        EXPECT_TRUE(waitFor("the line \"" + expectedLine + "\" on standard error",
                            [&] { return reportedNow().size() >= expectedLine.size(); }));
        EXPECT_EQ(reportedNow(), expectedLine);
        expectRunning();
    }
    ASSERT_TRUE(desktop.key("Escape"));
    EXPECT_EQ(program->waitForExit(patience), 0) << desktop.describeProgram();
}

TEST_F(DesktopSoak, LoadsByDroppingFilesOnTheWindow) {
    std::vector<BadFile> bad = folder.makeBadFiles();
    bad.push_back(
        {"a line break in the name", (folder.path() / "line\nbreak.ch8").string(), "no such file"});
    const std::string notUtf8 = folder.write("\xff\xfe block.ch8", movingBlockProgram());
    auto program = desktop.start({moving});
    ASSERT_FALSE(desktop.mainWindow().empty()) << program->standardError();
    const int loads = fullSoak() ? 50 : 10;
    for (int load = 0; load < loads; ++load) {
        const std::size_t reportedBefore = program->standardError().size();
        std::string expectedLine;
        if (load % 4 == 3) {
            // A good file: the moving block, or the same under a name that is not UTF-8.
            const std::string& good = load % 8 == 3 ? moving : notUtf8;
            SCOPED_TRACE(good);
            EXPECT_TRUE(desktop.dropFile(good));
        } else {
            const BadFile& file = bad[static_cast<std::size_t>(load) % bad.size()];
            SCOPED_TRACE(file.kind);
            EXPECT_TRUE(desktop.dropFile(file.path));
            std::string shown = file.path;
            if (const std::size_t lineBreak = shown.find('\n'); lineBreak != std::string::npos) {
                shown.replace(lineBreak, 1, "\\n");
            }
            expectedLine = failureLine(shown, file.reason);
        }
        const auto reportedNow = [&] { return program->standardError().substr(reportedBefore); };
        EXPECT_TRUE(waitFor("the line \"" + expectedLine + "\" on standard error",
                            [&] { return reportedNow().size() >= expectedLine.size(); }));
        EXPECT_EQ(reportedNow(), expectedLine);
        expectRunning();
    }
    ASSERT_TRUE(desktop.key("Escape"));
    EXPECT_EQ(program->waitForExit(patience), 0) << desktop.describeProgram();
}

// shaders.fx is read again at every resize: while it is garbage, a binary file, empty or
// 100 MB the window shows only its background and nothing is printed; once restored, the next
// resize brings the picture back.
TEST_F(DesktopSoak, ShaderFileReplacedBetweenResizesThenRestored) {
    auto program = desktop.start({moving});
    ASSERT_FALSE(desktop.mainWindow().empty()) << program->standardError();
    std::string binary;
    for (int k = 0; k < 4096; ++k) {
        binary.push_back(static_cast<char>((k * 131 + 7) % 256));
    }
    struct Replacement {
        std::string kind;
        std::string bytes;
    };
    const std::vector<Replacement> replacements{
        {"garbage", "this is not { a shader ;;"},
        {"a binary file", binary},
        {"an empty file", ""},
        {"100 MB", std::string(100 * 1024 * 1024, 'x')},
    };
    int size = 0;
    for (const Replacement& replacement : replacements) {
        SCOPED_TRACE(replacement.kind);
        folder.writeShaderFile(replacement.bytes);
        desktop.resizeTo(600 + 20 * size, 450 + 10 * size);
        ++size;
        EXPECT_TRUE(desktop.waitUntilShowsOnlyBackground()) << "after a resize";
        ASSERT_TRUE(program->isRunning()) << desktop.describeProgram();

        folder.restoreShaderFile();
        desktop.resizeTo(600 + 20 * size, 450 + 10 * size);
        ++size;
        EXPECT_TRUE(desktop.waitUntilShowsPicture()) << "after a resize with shaders.fx restored";
        expectRunning();
    }
    expectQuitsWithZero(*program);
}

// At start-up a faulty shaders.fx ends the program with exit code 1 and one line saying why,
// once the box that says it too (standard error is a file here, no terminal) is closed.
TEST_F(DesktopSoak, AFaultyShaderFileAtStartUpEndsWithOneLineABoxAndExitCodeOne) {
    const std::string prefix = "tinkerloom: cannot make the shaders: ";
    struct Case {
        std::string kind;
        std::string bytes;
        // The exact reasons any one of which may be given; none where the compiler's words vary.
        std::vector<std::string> reasons;
    };
    std::string doubling = "#define A0 x\n";
    for (int level = 1; level <= 40; ++level) {
        doubling += "#define A" + std::to_string(level) + " (A" + std::to_string(level - 1) + "+A" +
                    std::to_string(level - 1) + ")\n";
    }
    doubling += "float4 vs_main() : SV_Position { float x = 1; return A40; }\n";
    const std::vector<Case> cases{
        {"not HLSL", "garbage {", {"shaders.fx:1: unknown type 'garbage'"}},
        {"an empty file", "", {"shaders.fx: entry point vs_main not found"}},
        {"a binary file",
         std::string("\x7f"
                     "ELF\x02\x01\x01\x00\xff\xfe",
                     10),
         {}},
        {"100 MB",
         "// " + std::string(100 * 1024 * 1024, 'x'),
         {"shaders.fx: larger than 1024 KB (a shader file is a few kilobytes)"}},
        // The check that runs before the compiler bounds the expansion.
        {"macros that double at every level",
         doubling,
         {"shaders.fx:42: macros nest deeper than 32 levels here"}},
        // The compiler quotes the offending token; a terminal escape must not reach the
        // terminal as one.
        {"control characters", "\x1b[31m\x07", {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.kind);
        folder.writeShaderFile(testCase.bytes);
        StartedProcess program({TINKERLOOM_PROGRAM, moving}, folder.path().string());
        const std::vector<std::string> boxes =
            waitForWindows(program.id(), "^Tinkerloom cannot start$");
        ASSERT_EQ(boxes.size(), 1u) << "no box \"Tinkerloom cannot start\"; the program "
                                    << (program.isRunning() ? "runs" : "has ended")
                                    << "; standard error: " << program.standardError();
        EXPECT_TRUE(pressKeyIn(boxes.front(), "Return"));
        EXPECT_EQ(program.waitForExit(patience), 1);
        const std::string errors = program.standardError();
        if (!testCase.reasons.empty()) {
            std::vector<std::string> lines;
            for (const std::string& reason : testCase.reasons) {
                lines.push_back(prefix + reason + "\n");
            }
            EXPECT_THAT(lines, Contains(errors));
        } else {
            EXPECT_EQ(errors.rfind(prefix, 0), 0u) << errors;
            EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
            EXPECT_TRUE(std::none_of(errors.begin(), errors.end() - 1, [](char c) {
                return static_cast<unsigned char>(c) < 0x20;
            })) << errors;
        }
    }
}

// Config opened and closed ten times with Esc in the main window, then ten open at once,
// each closed by its close box; the program runs on throughout. A dialog closed by its close
// box stays remembered, so the first Esc afterwards only forgets it and the second quits.
TEST_F(DesktopSoak, TenSettingsDialogsOpenedAndClosed) {
    auto program = desktop.start({moving});
    ASSERT_FALSE(desktop.mainWindow().empty()) << program->standardError();
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(desktop.openConfig());
        ASSERT_TRUE(desktop.key("Escape"));
        ASSERT_TRUE(waitFor("the Config dialog to close", [&] {
            return desktop.windowsNamed("Config").empty();
        })) << desktop.describeProgram();
    }
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(desktop.openConfig());
    }
    for (const std::string& dialog : desktop.windowsNamed("Config")) {
        support::runProcess({TINKERLOOM_CLOSE_REQUEST, dialog});
    }
    EXPECT_TRUE(waitFor("every Config dialog to close", [&] {
        return desktop.windowsNamed("Config").empty();
    })) << desktop.describeProgram();
    expectRunning();
    ASSERT_TRUE(desktop.key("Escape"));
    std::this_thread::sleep_for(2s); // a while in which a quit would end it
    ASSERT_TRUE(program->isRunning()) << "the first Esc only forgets the closed dialog";
    expectQuitsWithZero(*program);
}

} // namespace
} // namespace tinkerloom::soak
