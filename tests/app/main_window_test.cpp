/*
 * Sends key, command, drop, size and paint messages to a main window built on fakes, then reads
 * what they left in the application state, the machine, the fake windows, the device and the error
 * stream. The two keypad map tests call the lookup directly and need no window. Loads meant to
 * behave alike from the dialog and from a drop go through one helper, so both sources face the
 * same expectations. Steps within a test build on one another, since the remembered dialog, the
 * run state and the printed errors carry over from message to message; a fresh fixture is what
 * clears them.
 */
#include "app/main_menu.hpp"
#include "app/main_window.hpp"
#include "app/settings_dialog.hpp"
#include "app_fixture.hpp"

#include <filesystem>

namespace tinkerloom::test {
namespace {

using platform::MessageKind;

// The tail 0x12 0x00 is the CHIP-8 jump to 0x200, where programs are loaded, so the program loops
// over its first instruction. Tests tell programs apart by the first byte, which ends up in
// memory[0x200].
std::vector<std::uint8_t> programBytes(std::uint8_t first, std::uint8_t second) {
    return {first, second, 0x12, 0x00};
}

// The sixteen entries cover the values 0x0 to 0xF once each. They follow the keypad's layout and
// not counting order: 4 gives 0xC and X gives 0x0.
TEST(KeypadMap, EveryPcKeyStandsForItsKeypadKey) {
    const struct {
        char pcKey;
        std::uint8_t keypadKey;
    } cases[] = {
        {'1', 0x1}, {'2', 0x2}, {'3', 0x3}, {'4', 0xC}, {'Q', 0x4}, {'W', 0x5},
        {'E', 0x6}, {'R', 0xD}, {'A', 0x7}, {'S', 0x8}, {'D', 0x9}, {'F', 0xE},
        {'Z', 0xA}, {'X', 0x0}, {'C', 0xB}, {'V', 0xF},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.pcKey);
        // Comparing the optional with a plain value also fails when the lookup gives nothing, so a
        // missing key is reported under its trace and no empty optional is read.
        EXPECT_EQ(keypadKeyFor(platform::keyForLetter(entry.pcKey)), entry.keypadKey);
    }
}

// The digits 0 and 5 are not keypad keys here, and a lower-case q differs from Q. The code 0x100 +
// '1' is 0x131, which would pass for the 1 key if it were cut down to 0x31.
TEST(KeypadMap, OtherKeysStandForNothing) {
    for (const platform::KeyCode key :
         {platform::keyUnknown, platform::keyEscape, platform::keyF1, platform::keyF2,
          platform::keyF3, platform::keyF4, platform::KeyCode{'0'}, platform::KeyCode{'5'},
          platform::KeyCode{'G'}, platform::KeyCode{'q'}, platform::KeyCode{' '},
          // Codes whose low byte is a keypad key's: the whole code counts.
          platform::KeyCode{0x100 + '1'}, platform::KeyCode{0x1000 + 'W'}}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(keypadKeyFor(key).has_value());
    }
}

// Key state is a flag and not a count: two key downs of W leave 1 in keys[0x5], and a single key
// up clears it. V, held meanwhile in keys[0xF], is not touched by the release of W.
TEST(MainWindowKeys, KeypadKeysFollowKeyDownAndKeyUpAutoRepeatIncluded) {
    FakeApplication fake;
    fake.keyDown('W');
    fake.keyDown('W'); // auto-repeat
    EXPECT_EQ(fake.machine->keys[0x5], 1);
    fake.keyDown('V');
    EXPECT_EQ(fake.machine->keys[0xF], 1);
    fake.keyUp('W');
    EXPECT_EQ(fake.machine->keys[0x5], 0);
    EXPECT_EQ(fake.machine->keys[0xF], 1);
}

// A program counts as loaded here so that F2 and F3 really act, and even then they must leave the
// sixteen key states alone.
TEST(MainWindowKeys, FunctionKeysEscapeAndUnmappedKeysChangeNoKeyState) {
    FakeApplication fake;
    fake.app.romLoaded = 1;
    // With no file to choose, the dialog that F1 opens ends as cancelled, so no load gets in the
    // way.
    fake.windows.fileToChoose.reset();
    for (const platform::KeyCode key :
         {platform::keyF1, platform::keyF2, platform::keyF3, platform::keyF4,
          platform::KeyCode{'G'}, platform::keyUnknown, platform::KeyCode{0x100 + 'W'},
          platform::KeyCode{0x10000 + 'V'}}) {
        fake.keyDown(key);
        // Checked between key down and key up, because a key set by mistake could be cleared again
        // by the release and go unseen.
        EXPECT_EQ(fake.machine->keys, (std::array<std::uint8_t, 16>{})) << "key code " << key;
        fake.keyUp(key);
    }
    // Escape comes as a key up alone: its key down would close the Config dialog that F4 opened in
    // the loop.
    fake.keyUp(platform::keyEscape);
    for (const std::uint8_t state : fake.machine->keys) {
        EXPECT_EQ(state, 0);
    }
}

// The 7 in V[3] is a marker that a reset would clear to 0. The paused state must still be the 1
// that a session starts with.
TEST(MainWindowKeys, StartStopAndResetDoNothingBeforeALoad) {
    FakeApplication fake;
    fake.machine->V[3] = 7;
    // Presents are compared with a count taken beforehand, so the test does not depend on how many
    // the set-up made.
    const auto presentsBefore = fake.presenter.presentCount;
    fake.keyDown(platform::keyF2);
    fake.keyDown(platform::keyF3);
    EXPECT_EQ(fake.app.paused, 1);
    EXPECT_EQ(fake.machine->V[3], 7) << "no reset";
    EXPECT_EQ(fake.presenter.presentCount, presentsBefore);
}

// No key up comes between the key downs, as when F2 is held and repeats. Each one still toggles,
// so paused goes from 0 to 1, 0 and 1 again.
TEST(MainWindowKeys, HeldStartStopTogglesOncePerKeyDown) {
    FakeApplication fake;
    fake.app.romLoaded = 1;
    fake.app.paused = 0;
    const std::uint8_t expected[] = {1, 0, 1};
    for (const std::uint8_t paused : expected) {
        fake.keyDown(platform::keyF2);
        EXPECT_EQ(fake.app.paused, paused);
    }
}

// A reset clears the registers but neither pauses nor resumes, unlike a load, which sets the
// program running. Both run states are tried, as either alone could match by chance.
TEST(MainWindowKeys, ResetKeepsTheRunState) {
    for (const std::uint8_t paused : {std::uint8_t{0}, std::uint8_t{1}}) {
        FakeApplication fake;
        fake.app.romLoaded = 1;
        fake.app.paused = paused;
        fake.machine->V[3] = 7;
        fake.keyDown(platform::keyF3);
        EXPECT_EQ(fake.machine->V[3], 0) << "reset";
        EXPECT_EQ(fake.app.romLoaded, 1);
        EXPECT_EQ(fake.app.paused, paused);
    }
}

// All four pairs of the two flags are tried, even running with no program loaded. Whatever comes
// of the Open ROM dialog, F4 must still open Config afterwards.
TEST(MainWindowKeys, OpenRomAndConfigWorkInEveryState) {
    for (const std::uint8_t romLoaded : {std::uint8_t{0}, std::uint8_t{1}}) {
        for (const std::uint8_t paused : {std::uint8_t{0}, std::uint8_t{1}}) {
            FakeApplication fake;
            fake.app.romLoaded = romLoaded;
            fake.app.paused = paused;
            fake.keyDown(platform::keyF1);
            EXPECT_EQ(fake.windows.openFileRequests.size(), 1u);
            fake.keyDown(platform::keyF4);
            EXPECT_EQ(fake.windows.openDialogs().size(), 1u);
        }
    }
}

// Key, window close and menu command are three ways in with one outcome. No Config dialog is open,
// so Escape has nothing to close first.
TEST(MainWindowQuit, EscapeCloseAndExitEachPostQuit) {
    const std::function<void(FakeApplication&)> actions[] = {
        [](FakeApplication& fake) { fake.keyDown(platform::keyEscape); },
        [](FakeApplication& fake) {
            platform::Message close;
            close.kind = MessageKind::close;
            fake.deliver(close);
        },
        [](FakeApplication& fake) { fake.command(commandExit); },
    };
    for (const auto& action : actions) {
        // A new fixture for each action keeps a quit posted by one from passing for the next.
        FakeApplication fake;
        action(fake);
        EXPECT_TRUE(fake.takeQuit());
    }
}

// Escape looks at app.settingsDialog. While it holds an id, Escape closes that dialog and sets the
// field back to noWindow; once it is noWindow, Escape quits.
TEST(MainWindowQuit, EscapeFirstClosesTheRememberedDialogThenQuits) {
    FakeApplication fake;
    fake.keyDown(platform::keyF4);
    const platform::WindowId dialog = fake.app.settingsDialog;
    ASSERT_NE(dialog, platform::noWindow);

    fake.keyDown(platform::keyEscape);
    EXPECT_FALSE(fake.takeQuit());
    EXPECT_FALSE(fake.windows.dialogs.at(dialog).open);
    EXPECT_EQ(fake.app.settingsDialog, platform::noWindow);

    fake.keyDown(platform::keyEscape);
    EXPECT_TRUE(fake.takeQuit());
}

// Closing the dialog by its own box leaves its id in app.settingsDialog. The next Escape is spent
// on clearing that stale id, and the one after it quits. Clearing the id at the close would change
// this count.
TEST(MainWindowQuit, ADialogClosedByItsCloseBoxStillCostsOneEscape) {
    FakeApplication fake;
    fake.command(commandConfig);
    const platform::WindowId dialog = fake.app.settingsDialog;
    fake.windows.userClosesDialog(dialog);
    EXPECT_FALSE(fake.windows.dialogs.at(dialog).open);
    EXPECT_EQ(fake.app.settingsDialog, dialog);

    fake.keyDown(platform::keyEscape);
    EXPECT_FALSE(fake.takeQuit());
    EXPECT_EQ(fake.app.settingsDialog, platform::noWindow);
    fake.keyDown(platform::keyEscape);
    EXPECT_TRUE(fake.takeQuit());
}

// One field remembers one dialog, so opening the second overwrites the id of the first. Escape can
// then no longer reach the first, and the second Escape quits with it still open.
TEST(MainWindowQuit, EscapeClosesOnlyTheSecondOfTwoDialogs) {
    FakeApplication fake;
    fake.command(commandConfig);
    const platform::WindowId first = fake.app.settingsDialog;
    fake.keyDown(platform::keyF4);
    const platform::WindowId second = fake.app.settingsDialog;
    ASSERT_NE(first, second);
    EXPECT_EQ(fake.windows.openDialogs().size(), 2u);

    fake.keyDown(platform::keyEscape);
    EXPECT_TRUE(fake.windows.dialogs.at(first).open);
    EXPECT_FALSE(fake.windows.dialogs.at(second).open);
    EXPECT_FALSE(fake.takeQuit());
    fake.keyDown(platform::keyEscape);
    EXPECT_TRUE(fake.takeQuit());
    EXPECT_TRUE(fake.windows.dialogs.at(first).open) << "the forgotten dialog stays open";
}

// Start/Stop and Reset need a program and start out grayed, while Open ROM, Exit and Config are
// enabled from the start.
TEST(MainWindowMenu, RunItemsAreGrayedUntilALoadAndStayEnabled) {
    support::TemporaryFolder folder;
    FakeApplication fake;
    const platform::WindowId window = fake.app.mainWindow;
    EXPECT_TRUE(fake.windows.isMenuItemEnabled(window, commandOpenRom));
    EXPECT_TRUE(fake.windows.isMenuItemEnabled(window, commandExit));
    EXPECT_TRUE(fake.windows.isMenuItemEnabled(window, commandConfig));
    EXPECT_FALSE(fake.windows.isMenuItemEnabled(window, commandStartStop));
    EXPECT_FALSE(fake.windows.isMenuItemEnabled(window, commandReset));

    fake.drop({folder.write("good.ch8", programBytes(0x60, 0x01))});
    // This load fails after a good one. The earlier program is still there, so the two items must
    // not be grayed again.
    fake.drop({(folder.path() / "missing.ch8").string()});
    EXPECT_TRUE(fake.windows.isMenuItemEnabled(window, commandStartStop));
    EXPECT_TRUE(fake.windows.isMenuItemEnabled(window, commandReset));
}

// The second and third messages repeat the 300 by 200 of the first, so the work is done per
// message and not per change of dimensions. A minimised window gets the same treatment.
TEST(MainWindowSize, EverySizeChangeRemakesTheDeviceObjectsAndShowsThePictureAgain) {
    FakeApplication fake;
    for (const bool minimised : {false, true, false}) {
        platform::Message size;
        size.kind = MessageKind::size;
        size.width = 300;
        size.height = 200;
        size.minimised = minimised;
        fake.deliver(size);
    }
    // The order matters as well as the count: old objects are released before new ones are
    // created, and the picture is shown again after that.
    EXPECT_EQ(fake.device.calls, "release create exposed release create exposed "
                                 "release create exposed ");
    // The device must have been given the main window's own client surface, not that of some other
    // window.
    EXPECT_EQ(fake.device.lastWindow.native,
              fake.windows.clientSurface(fake.app.mainWindow).native);
}

// A size message can arrive while deviceResources is still null. It must then be passed over
// without reaching the device.
TEST(MainWindowSize, NothingHappensBeforePresentationExists) {
    FakeApplication fake;
    fake.app.deviceResources = nullptr;
    platform::Message size;
    size.kind = MessageKind::size;
    fake.deliver(size);
    EXPECT_EQ(fake.device.createCount, 0);
    EXPECT_EQ(fake.device.releaseCount, 0);
}

// A paint shows the picture again but neither releases nor creates device objects. The exact call
// string also proves that the load and the pause in between add no device call of their own.
TEST(MainWindowPaint, AnExposureShowsThePresentedPictureAgainWhetherOrNotAProgramRuns) {
    FakeApplication fake;
    platform::Message paint;
    paint.kind = MessageKind::paint;
    fake.deliver(paint); // no program
    EXPECT_EQ(fake.device.calls, "exposed ");

    support::TemporaryFolder folder;
    // The program is a single jump to its own address, 0x200, so it runs on without changing
    // anything.
    ASSERT_TRUE(loadProgramAndRun(fake.app, folder.write("jump.ch8", {0x12, 0x00})));
    fake.command(commandStartStop); // paused
    fake.deliver(paint);
    EXPECT_EQ(fake.device.calls, "exposed exposed ");

    fake.app.deviceResources = nullptr; // before presentation exists
    fake.deliver(paint);
    EXPECT_EQ(fake.device.exposureCount, 2);
}

// Loads from the Open ROM dialog and from drops share one outcome table.
enum class LoadSource { openRomDialog, drop };

// The dialog's answer is set before F1, because the key down opens the dialog and loads in one go.
// Callers that want a cancelled dialog afterwards must reset fileToChoose themselves.
void loadFrom(FakeApplication& fake, LoadSource source, const std::string& path) {
    if (source == LoadSource::openRomDialog) {
        fake.windows.fileToChoose = path;
        fake.keyDown(platform::keyF1);
    } else {
        fake.drop({path});
    }
}

// Starts paused, with a 9 in V[2], so that running and reset are both visible changes. Loading
// over an earlier program (romLoaded 1) must end the same way as a first load.
TEST(MainWindowLoad, ASuccessfulLoadRunsTheProgramFromAResetMachine) {
    for (const LoadSource source : {LoadSource::openRomDialog, LoadSource::drop}) {
        for (const std::uint8_t romLoaded : {std::uint8_t{0}, std::uint8_t{1}}) {
            support::TemporaryFolder folder;
            FakeApplication fake;
            fake.app.romLoaded = romLoaded;
            fake.app.paused = 1;
            fake.machine->V[2] = 9;
            const auto presentsBefore = fake.presenter.presentCount;
            loadFrom(fake, source, folder.write("game.ch8", programBytes(0xAB, 0xCD)));
            EXPECT_EQ(fake.app.romLoaded, 1);
            EXPECT_EQ(fake.app.paused, 0);
            EXPECT_EQ(fake.machine->memory[0x200], 0xAB);
            EXPECT_EQ(fake.machine->V[2], 0) << "reset";
            EXPECT_EQ(fake.machine->PC, 0x200);
            // Asks for more presents than before and not for an exact number, so the reset is free
            // to present more than once.
            EXPECT_GT(fake.presenter.presentCount, presentsBefore) << "reset presents";
            EXPECT_EQ(fake.errors.str(), "");
        }
    }
}

// A first good load puts 0x61 at 0x200, which gives the failed one a program to leave alone.
TEST(MainWindowLoad, AFailedLoadReportsOneLineAndChangesNothing) {
    for (const LoadSource source : {LoadSource::openRomDialog, LoadSource::drop}) {
        for (const std::uint8_t paused : {std::uint8_t{0}, std::uint8_t{1}}) {
            support::TemporaryFolder folder;
            FakeApplication fake;
            loadFrom(fake, source, folder.write("first.ch8", programBytes(0x61, 0x02)));
            // Both values are set after the first load, since that load sets paused to 0 and
            // resets the registers.
            fake.app.paused = paused;
            fake.machine->V[2] = 9;
            const std::string missing = (folder.path() / "missing.ch8").string();
            loadFrom(fake, source, missing);
            EXPECT_EQ(fake.app.romLoaded, 1);
            EXPECT_EQ(fake.app.paused, paused);
            EXPECT_EQ(fake.machine->memory[0x200], 0x61) << "memory untouched";
            EXPECT_EQ(fake.machine->V[2], 9) << "no reset";
            const std::string printed = fake.errors.str();
            EXPECT_NE(printed.find(missing), std::string::npos) << printed;
            // Exactly one newline in the whole stream: the failure takes one line, and the good
            // load before it printed none.
            EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        }
    }
}

// When no terminal shows standard error, the title bar says why a load failed until the next
// load or rule choice; on a terminal the line alone says it, and the title stays.
TEST(MainWindowLoad, AFailedLoadShowsInTheTitleWhenNoTerminalShowsTheLine) {
    for (const bool reportsInWindow : {true, false}) {
        SCOPED_TRACE(reportsInWindow ? "no terminal" : "a terminal");
        support::TemporaryFolder folder;
        FakeApplication fake;
        fake.app.reportsInWindow = reportsInWindow;
        // Gives the title expected after a failure in either mode, so one sequence of steps serves
        // both: with a terminal it is the bare program name.
        const auto failureTitle = [&](const std::string& failure) {
            return reportsInWindow ? "Tinkerloom - " + failure : std::string("Tinkerloom");
        };
        const auto title = [&] { return fake.windows.windowTitle(fake.app.mainWindow); };
        const std::string game = folder.write("game.ch8", programBytes(0x61, 0x02));
        std::filesystem::create_directory(folder / "roms");

        // The title names just the last part of the path, "roms", and the reason tells a folder
        // apart from a file that is not there.
        loadFrom(fake, LoadSource::drop, (folder / "roms").string());
        EXPECT_EQ(title(), failureTitle("cannot load \"roms\": not a regular file"));
        loadFrom(fake, LoadSource::openRomDialog, (folder / "missing.ch8").string());
        EXPECT_EQ(title(), failureTitle("cannot load \"missing.ch8\": no such file"));
        loadFrom(fake, LoadSource::drop, game);
        EXPECT_EQ(title(), "Tinkerloom") << "after a load";

        // Fails once more, because the good load has cleared the title and the rule choice needs a
        // failure to clear.
        loadFrom(fake, LoadSource::drop, (folder / "missing.ch8").string());
        EXPECT_EQ(title(), failureTitle("cannot load \"missing.ch8\": no such file"));
        fake.command(commandRulesFirst);
        EXPECT_EQ(title(), "Tinkerloom") << "after a rule choice";
        const std::string printed = fake.errors.str();
        // Three loads failed, so there are three lines in both modes: the title comes on top of
        // the printed line and does not replace it.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 3) << printed;
        EXPECT_TRUE(fake.windows.errorBoxes.empty()) << "a failed load is no start-up failure";
    }
}

// An empty error stream shows that cancelling is not treated as a failed load. The 0x5A would be
// overwritten if something were loaded after all.
TEST(MainWindowLoad, CancellingTheOpenDialogChangesNothing) {
    FakeApplication fake;
    fake.machine->memory[0x200] = 0x5A;
    fake.windows.fileToChoose.reset();
    fake.command(commandOpenRom);
    EXPECT_EQ(fake.windows.openFileRequests.size(), 1u);
    EXPECT_EQ(fake.app.romLoaded, 0);
    EXPECT_EQ(fake.app.paused, 1);
    EXPECT_EQ(fake.machine->memory[0x200], 0x5A);
    EXPECT_EQ(fake.errors.str(), "");
}

// The first bytes differ, so the result shows which file won: loading all three in turn would
// leave 0x03.
TEST(MainWindowLoad, OnlyTheFirstOfSeveralDroppedFilesIsLoaded) {
    support::TemporaryFolder folder;
    FakeApplication fake;
    fake.drop({folder.write("one.ch8", programBytes(0x01, 0x01)),
               folder.write("two.ch8", programBytes(0x02, 0x02)),
               folder.write("three.ch8", programBytes(0x03, 0x03))});
    EXPECT_EQ(fake.machine->memory[0x200], 0x01);
}

// Covers an empty list and a list holding an empty path. The latter must be ignored before a load
// is tried, or it would print an error.
TEST(MainWindowLoad, ADropWithoutAPathDoesNothing) {
    for (const std::vector<std::string>& paths :
         {std::vector<std::string>{}, std::vector<std::string>{""}}) {
        FakeApplication fake;
        fake.drop(paths);
        EXPECT_EQ(fake.app.romLoaded, 0);
        EXPECT_EQ(fake.errors.str(), "");
    }
}

// The requests are numbered in order: 0 is cancelled, 1 chooses pong.ch8, 2 is cancelled and shows
// the folder pong.ch8 came from, and 3 follows the drop.
TEST(OpenRomDialog, StartsInTheWorkingDirectoryThenInTheFolderOfTheLastProgram) {
    support::TemporaryFolder folder;
    FakeApplication fake;
    const std::filesystem::path workingDirectory = std::filesystem::current_path();
    fake.windows.fileToChoose.reset();
    fake.command(commandOpenRom);
    ASSERT_EQ(fake.windows.openFileRequests.size(), 1u);
    EXPECT_EQ(fake.windows.openFileRequests[0].title, "Open ROM");
    EXPECT_EQ(fake.windows.openFileRequests[0].initialFolder, workingDirectory.string());

    const std::string chosen = folder.write("roms/pong.ch8", programBytes(0x60, 0x00));
    fake.windows.fileToChoose = chosen;
    fake.command(commandOpenRom);
    // Cancels from here on, so that the later requests show where the dialog starts without
    // loading anything more.
    fake.windows.fileToChoose.reset();
    fake.command(commandOpenRom);
    EXPECT_EQ(fake.windows.openFileRequests[2].initialFolder, (folder.path() / "roms").string());

    const std::string dropped = folder.write("other/ufo.ch8", programBytes(0x60, 0x00));
    fake.drop({dropped});
    fake.command(commandOpenRom);
    EXPECT_EQ(fake.windows.openFileRequests[3].initialFolder, (folder.path() / "other").string());
    // The starting folder is remembered apart from the process's working directory, which must not
    // move, or relative paths would change their meaning.
    EXPECT_EQ(std::filesystem::current_path(), workingDirectory);
}

// Only a program that loaded moves the dialog's start: a chosen or dropped file that fails to
// load (gone by the time it is read, or a folder) leaves it where the last good load put it,
// or in the working directory before any.
TEST(OpenRomDialog, AFileThatFailsToLoadLeavesTheStartingFolder) {
    for (const LoadSource source : {LoadSource::openRomDialog, LoadSource::drop}) {
        for (const bool loadedBefore : {false, true}) {
            SCOPED_TRACE(std::string(source == LoadSource::drop ? "drop" : "dialog") +
                         (loadedBefore ? ", after a good load" : ", first load"));
            support::TemporaryFolder folder;
            FakeApplication fake;
            std::string expected = std::filesystem::current_path().string();
            if (loadedBefore) {
                loadFrom(fake, source, folder.write("roms/pong.ch8", programBytes(0x60, 0x00)));
                expected = (folder.path() / "roms").string();
            }
            // Creates "bad" along with a folder that has a program's name. The other path,
            // vanished.ch8, is not created, so the two loads fail for different reasons.
            std::filesystem::create_directories(folder.path() / "bad" / "folder.ch8");
            loadFrom(fake, source, (folder.path() / "bad" / "vanished.ch8").string());
            loadFrom(fake, source, (folder.path() / "bad" / "folder.ch8").string());
            // After loads from the dialog, fileToChoose still holds the folder's path; without
            // this the last request would try to load it again.
            fake.windows.fileToChoose.reset();
            fake.command(commandOpenRom);
            ASSERT_FALSE(fake.windows.openFileRequests.empty());
            // The last request is the one to read, since their number varies: loads from the
            // dialog after a good one make four in all, drops make one.
            EXPECT_EQ(fake.windows.openFileRequests.back().initialFolder, expected);
        }
    }
}

} // namespace
} // namespace tinkerloom::test
