// Everything of the storm tests in one run of the program, in full length with
// TINKERLOOM_SOAK_FULL=1: resize storms, loads through the dialog and by drops, shaders.fx
// replaced between resizes, ten settings dialogs, and Esc in the middle of a last storm. The
// resident memory is measured between the phases; it may not grow with the number of resizes
// or loads.
#include "desktop_session.hpp"

#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace tinkerloom::soak {
namespace {

TEST(OneSessionSoak, StormsLoadsShaderFilesAndDialogsInOneRun) {
    if (const std::optional<std::string> reason = displayUnavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    SoakFolder folder;
    Desktop desktop(folder);
    const std::string moving = folder.write("moving block.ch8", movingBlockProgram());
    const std::vector<BadFile> bad = folder.makeBadFiles();
    auto program = desktop.start({moving});
    ASSERT_FALSE(desktop.mainWindow().empty()) << program->standardError();

    std::vector<std::pair<std::string, long>> memory;
    const auto measure = [&](const std::string& when) {
        desktop.resizeTo(640, 480);
        EXPECT_TRUE(desktop.waitUntilShowsPictureAt(640)) << when;
        memory.emplace_back(when, program->residentKibibytes());
        std::cout << "resident memory " << when << ": " << memory.back().second << " KiB\n";
        ::testing::Test::RecordProperty(when, std::to_string(memory.back().second));
    };
    measure("at start");

    const int storm = 200;
    desktop.resizeStorm(storm);
    measure("after the first resize storm");
    desktop.resizeStorm(storm);
    measure("after the second resize storm");
    ASSERT_TRUE(desktop.waitUntilRunsItsProgram());

    // Loads: each bad file the dialog lets through and each one by drop, and the moving
    // block again after every few.
    std::string expectedErrors;
    const int loads = fullSoak() ? 100 : 16;
    const auto load = [&](int index) {
        const bool byDrop = index % 2 == 1;
        const std::size_t pick = static_cast<std::size_t>(index / 2) % (bad.size() + 1);
        if (pick == bad.size()) {
            EXPECT_TRUE(byDrop ? desktop.dropFile(moving) : desktop.openThroughDialog(moving));
            return;
        }
        const BadFile& file = bad[pick];
        if (byDrop) {
            EXPECT_TRUE(desktop.dropFile(file.path)) << file.kind;
            expectedErrors += failureLine(file.path, file.reason);
        } else if (desktop.openThroughDialog(file.path,
                                             file.kind == "missing" || file.kind == "directory")) {
            expectedErrors += failureLine(file.path, file.reason);
        } else {
            desktop.dismissOpenDialogs(); // a missing file or a folder: the dialog keeps it
        }
    };
    for (int index = 0; index < loads / 2; ++index) {
        load(index);
    }
    measure("after half the loads");
    for (int index = loads / 2; index < loads; ++index) {
        load(index);
    }
    measure("after all loads");
    EXPECT_TRUE(waitFor("every failed load's line on standard error",
                        [&] { return program->standardError().size() >= expectedErrors.size(); }));
    EXPECT_EQ(program->standardError(), expectedErrors) << desktop.describeProgram();
    ASSERT_TRUE(desktop.waitUntilRunsItsProgram());

    for (const std::string& replacement :
         {std::string("garbage {"), std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00", 8),
          std::string(), std::string(100 * 1024 * 1024, '/')}) {
        folder.writeShaderFile(replacement);
        desktop.resizeTo(700, 500);
        EXPECT_TRUE(desktop.waitUntilShowsOnlyBackground()) << "with a spoiled shaders.fx";
        folder.restoreShaderFile();
        desktop.resizeTo(640, 480);
        EXPECT_TRUE(desktop.waitUntilShowsPicture()) << "with shaders.fx restored";
    }
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(desktop.openConfig());
        ASSERT_TRUE(desktop.key("Escape"));
        ASSERT_TRUE(waitFor("the Config dialog to close", [&] {
            return desktop.windowsNamed("Config").empty();
        })) << desktop.describeProgram();
    }
    desktop.resizeStorm(storm);
    measure("after the third resize storm");
    ASSERT_TRUE(desktop.waitUntilRunsItsProgram());

    // Neither more resizes nor more loads make it grow: the later phases stay within a few
    // MiB of the first ones.
    const long afterFirstStorm = memory[1].second;
    const long afterHalfLoads = memory[3].second;
    if (residentMemoryIsOurs) {
        EXPECT_LT(memory[2].second - afterFirstStorm, 16 * 1024);
        EXPECT_LT(memory[4].second - afterHalfLoads, 16 * 1024);
        EXPECT_LT(memory[5].second - afterFirstStorm, 32 * 1024);
    }

    desktop.resizeStorm(storm, true);
    EXPECT_EQ(program->waitForExit(patience), 0);
    EXPECT_EQ(program->standardError(), expectedErrors);
}

} // namespace
} // namespace tinkerloom::soak
