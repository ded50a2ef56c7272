// The real program under an X display, driven as a user would: keys, menus, a drag from
// another client, the close button; its picture read back from the screen.
#include "core/machine.hpp"
#include "desktop_harness.hpp"
#include "display/image_upkeep.hpp"
#include "session/program_file.hpp"
#include "testing/recording_presenter.hpp"
#include "tests/support/drag_and_drop.hpp"
#include "tests/support/fill_program.hpp"
#include "tests/support/temporary_folder.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <thread>
#include <unistd.h>

namespace tinkerloom::e2e {
namespace {

using namespace std::chrono_literals;

const std::string dragSourcePath = TINKERLOOM_DRAG_SOURCE;
const std::string closeWindowPath = TINKERLOOM_CLOSE_WINDOW;
const std::filesystem::path romsFolder = TINKERLOOM_ROMS_DIR;
// "Tinkerloom", or "Tinkerloom - TITLE (PLATFORM)" while By program runs a known program.
const std::string mainWindowTitle = "^Tinkerloom( - .*)?$";

using support::fillProgram;

std::filesystem::path ibmLogo() {
    return romsFolder / "chip8-test-suite" / "bin" / "2-ibm-logo.ch8";
}
// XO-CHIP, in the table as "SK8 H8 1988", with colours of its own.
std::filesystem::path sk8() {
    return romsFolder / "xo-chip" / "sk8.ch8";
}

// Lines of text, empty ones left out.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

class DesktopProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto reason = displayUnavailableReason()) {
            GTEST_SKIP() << *reason;
        }
    }

    struct ShownProgram {
        std::unique_ptr<StartedProcess> process;
        std::string window; // empty when none came up (a failure has been added)
    };

    // Starts the program (in `workingDirectory`, or the test's own when empty) and waits for its
    // main window to show its first picture. Now and then a loaded X server turns a connection
    // away; the program then ends saying so at once, and is started again.
    static ShownProgram startShown(const std::vector<std::string>& arguments,
                                   const std::string& workingDirectory = {}) {
        for (int attempt = 1;; ++attempt) {
            std::vector<std::string> command{programPath};
            command.insert(command.end(), arguments.begin(), arguments.end());
            ShownProgram shown{
                std::make_unique<StartedProcess>(command, ProcessOptions{workingDirectory, {}}),
                ""};
            static_cast<void>(waitFor("the main window or the program's end", [&] {
                return !shown.process->isRunning() ||
                       !visibleWindows(shown.process->id(), mainWindowTitle).empty();
            }));
            const bool turnedAway = !shown.process->isRunning() &&
                                    shown.process->standardError().find(
                                        "could not connect to display") != std::string::npos;
            if (turnedAway && attempt < 3) {
                continue;
            }
            shown.window = mainWindowOf(*shown.process);
            return shown;
        }
    }

    static std::string mainWindowOf(StartedProcess& program) {
        const std::vector<std::string> windows = waitForWindows(program.id(), mainWindowTitle);
        if (windows.empty()) {
            ADD_FAILURE() << "no main window within " << patience.count()
                          << " s; standard error: " << program.standardError();
            return "";
        }
        const std::string window = windows.front();
        // The first frame: most of the client area in the picture's or the clear colour.
        const auto drawn = [&](const Screenshot& shot) {
            const int area = shot.width * shot.height;
            return shot.count(clearScreenColour) + shot.count(pixelOffScreenColour) +
                       shot.count(pixelOnScreenColour) >
                   area / 2;
        };
        EXPECT_TRUE(waitForPicture(window, "the main window's first picture", drawn))
            << "; standard error: " << program.standardError();
        EXPECT_TRUE(focusWindow(window));
        return window;
    }

    // Types the key into the main window once it has the focus.
    static void keyIn(const std::string& window, const std::string& keyName) {
        ASSERT_TRUE(pressKeyIn(window, keyName));
    }

    // The popup of the menu whose title is the `index`-th, opened with a click on its title
    // (so that no item is highlighted), as text rows.
    static std::vector<MenuTextRow> openMenuRows(StartedProcess& program, const std::string& window,
                                                 std::size_t index) {
        // The click goes out once the window has the focus and the pointer is on the title.
        // A second click on the title would close the menu again, so it is sent again only
        // when no popup has come for a long while: now and then a click on a busy display is
        // lost, and waiting longer for it would not help.
        EXPECT_TRUE(focusWindow(window));
        int middle = 0;
        std::vector<int> titles;
        std::string popup;
        std::string sizes;
        const auto popupShown = [&] {
            sizes.clear();
            for (const std::string& candidate : visibleWindows(program.id(), ".*")) {
                const WindowGeometry size = windowGeometry(candidate);
                sizes += " " + candidate + ":" + std::to_string(size.width) + "x" +
                         std::to_string(size.height);
                if (candidate != window && size.width < 400 && size.height < 300) {
                    popup = candidate;
                    return true;
                }
            }
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + patience;
        int clicks = 0;
        while (popup.empty() && std::chrono::steady_clock::now() < deadline) {
            if (!waitFor("the menu bar with title " + std::to_string(index), [&] {
                    titles = menuTitleCentres(captureWindow(window), middle);
                    return titles.size() > index;
                })) {
                ADD_FAILURE() << "found " << titles.size() << " menu titles";
                return {};
            }
            const WindowGeometry geometry = windowGeometry(window);
            xdotool({"mousemove", "--sync", std::to_string(geometry.x + titles[index]),
                     std::to_string(geometry.y + middle), "click", "1"});
            ++clicks;
            static_cast<void>(
                waitFor("the popup menu of title " + std::to_string(index), popupShown, 30s));
        }
        if (clicks > 1) {
            std::cerr << "the popup menu of title " << index << " came after " << clicks
                      << " clicks on it\n";
        }
        EXPECT_FALSE(popup.empty())
            << "no popup menu of title " << index << " after " << clicks
            << " click(s) on it; the program's windows and their sizes:" << sizes;
        std::vector<MenuTextRow> rows;
        if (!popup.empty()) {
            // Its rows once it has been drawn and stays the same.
            static_cast<void>(waitFor("the popup menu to be drawn", [&] {
                std::vector<MenuTextRow> now = menuTextRows(captureWindow(popup));
                const bool same = !now.empty() && now.size() == rows.size();
                rows = std::move(now);
                return same;
            }));
        }
        pressKey("Escape");
        return rows;
    }
};

TEST_F(DesktopProgram, ShowsTheCommandLineProgramInItsColoursWithTheClearColourAround) {
    if (!std::filesystem::exists(ibmLogo())) {
        GTEST_SKIP() << "conformance programs not found in " << romsFolder;
    }
    // What the picture must be: the same program run on the machine without a screen.
    RecordingPresenter expected;
    auto machine = std::make_unique<Machine>(expected.frame, expected);
    ASSERT_TRUE(loadProgram(*machine, ibmLogo().string()));
    reset(*machine);
    for (int instruction = 0; instruction < 500; ++instruction) {
        executeInstruction(*machine);
    }
    updateFrameImage(*machine);

    ShownProgram shown = startShown({"--rules", "tinkerloom", ibmLogo().string()});
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());
    // The picture once it shows what the machine shows: the program draws its logo within
    // its first frames.
    Screenshot shot;
    Box picture;
    int mismatches = -1;
    const auto matches = [&] {
        shot = captureWindow(window);
        picture = boxOfColours(shot, {pixelOnScreenColour, pixelOffScreenColour});
        if (picture.empty()) {
            return false;
        }
        mismatches = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The centre texel of the logical pixel's 4 x 6 block of the 256 x 192 image.
                const int texelX = x * 4 + 2;
                const int texelY = y * 6 + 3;
                const std::uint32_t index = expected.frame.image[texelY * 256 + texelX] & 0xFF;
                const bool lit = expected.frame.palette[index] == pixelOnColour;
                const int screenX = picture.left + (2 * texelX + 1) * picture.width() / 512;
                const int screenY = picture.top + (2 * texelY + 1) * picture.height() / 384;
                const Colour onScreen = shot.at(screenX, screenY);
                if (!closeTo(onScreen, lit ? pixelOnScreenColour : pixelOffScreenColour)) {
                    ++mismatches;
                }
            }
        }
        return mismatches == 0;
    };
    EXPECT_TRUE(waitFor("the machine's picture on screen", matches))
        << mismatches << " logical pixels differ from the machine's picture";
    ASSERT_FALSE(picture.empty()) << "no pixel of the machine's colours on screen";
    EXPECT_GT(shot.count(clearScreenColour), 0) << "the clear colour around the picture";
    EXPECT_GT(shot.count(pixelOnScreenColour), 0);
    // The clear colour lies outside the picture only.
    EXPECT_FALSE(
        closeTo(shot.at((picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2),
                clearScreenColour));

    keyIn(window, "Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
    EXPECT_EQ(program.standardError(), "");
}

TEST_F(DesktopProgram, AResizedWindowShowsThePictureAgainFittedToItsNewSize) {
    if (!std::filesystem::exists(ibmLogo())) {
        GTEST_SKIP() << "conformance programs not found in " << romsFolder;
    }
    ShownProgram shown = startShown({ibmLogo().string()});
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());
    const struct {
        int width;
        int height;
    } sizes[] = {{900, 400}, {400, 700}, {640, 480}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        xdotool({"windowsize", window, std::to_string(size.width), std::to_string(size.height)});
        // The picture once it has been drawn again at the new size, lit pixels included.
        Screenshot shot;
        Box picture;
        EXPECT_TRUE(
            waitFor("the picture redrawn at the new size",
                    [&] {
                        shot = captureWindow(window);
                        picture = boxOfColours(shot, {pixelOnScreenColour, pixelOffScreenColour});
                        return shot.width == size.width && !picture.empty() &&
                               shot.count(pixelOnScreenColour) > 0 &&
                               std::abs(picture.width() * 3 - picture.height() * 4) <= 12;
                    }))
            << "; the window showed " << describeColours(shot);
        ASSERT_EQ(shot.width, size.width);
        ASSERT_FALSE(picture.empty());
        // The whole picture, 4:3, as large as the client area allows.
        EXPECT_NEAR(picture.width() * 3, picture.height() * 4, 12);
        const bool fillsWidth = picture.width() >= shot.width - 2;
        const bool fillsHeight = picture.bottom >= shot.height - 3;
        EXPECT_TRUE(fillsWidth || fillsHeight) << picture.left << "," << picture.top << " "
                                               << picture.width() << "x" << picture.height();
    }
    keyIn(window, "Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
}

// The count of lit pixels once it has stopped changing (the program is stopped and its last
// frame is on screen), or -1 if it keeps changing for `timeout`.
int settledLitPixels(const std::string& window, std::chrono::milliseconds timeout = patience) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int previous = -2;
    while (std::chrono::steady_clock::now() < deadline) {
        const int now = captureWindow(window).count(pixelOnScreenColour);
        if (now == previous) {
            return now;
        }
        previous = now;
        std::this_thread::sleep_for(300ms);
    }
    return -1;
}

// The count of lit pixels once it passes the test, or the last count seen; a failure is
// added, saying what was awaited and what the window showed, when it never does.
template <typename Condition>
int litPixelsOnceThey(const std::string& window, const std::string& what, Condition condition) {
    int lit = -1;
    EXPECT_TRUE(waitForLitPixels(window, what, condition, lit));
    return lit;
}

// The count of lit pixels after a stated while in which they would have changed, for a check
// that something does not happen.
int litPixelsAfter(const std::string& window, std::chrono::milliseconds settle) {
    return captureAfter(window, settle).count(pixelOnScreenColour);
}

TEST_F(DesktopProgram, StartStopFreezesAndResumesAndResetStartsOver) {
    support::TemporaryFolder folder;
    ShownProgram shown = startShown({folder.write("fill.ch8", fillProgram)});
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());

    EXPECT_GT(litPixelsOnceThey(window, "the fill to run", [](int lit) { return lit > 0; }), 0);
    // F2 toggles: each is sent once, when the window has the focus.
    keyIn(window, "F2"); // stop
    const int stopped = settledLitPixels(window);
    ASSERT_GT(stopped, 0) << "nothing settles: still running";
    EXPECT_EQ(litPixelsAfter(window, 800ms), stopped) << "nothing runs while stopped";

    keyIn(window, "F2"); // start
    const int resumed = litPixelsOnceThey(window, "the fill to go on after F2",
                                          [&](int lit) { return lit > stopped; });
    EXPECT_GT(resumed, stopped);
    // The fill runs on for a while before it is stopped: the check below, that it starts over
    // after the reset, sees its first lit pixels only after a key and a capture, which on a
    // busy machine take longer than the short run before the stop took.
    std::this_thread::sleep_for(4s);

    keyIn(window, "F2"); // stop, so that reset's blank screen can be seen
    const int beforeReset = settledLitPixels(window);
    EXPECT_GE(beforeReset, resumed);
    keyIn(window, "F3");
    EXPECT_EQ(
        litPixelsOnceThey(window, "the clear screen after F3", [](int lit) { return lit == 0; }), 0)
        << "reset clears the screen";
    EXPECT_EQ(litPixelsAfter(window, 500ms), 0) << "and execution stays stopped";
    keyIn(window, "F2");
    const int afterReset =
        litPixelsOnceThey(window, "the fill to start over", [](int lit) { return lit > 0; });
    EXPECT_GT(afterReset, 0);
    EXPECT_LT(afterReset, beforeReset) << "started over from the first pixel";

    keyIn(window, "Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
}

TEST_F(DesktopProgram, ConfigOpensWithF4AndItsSliderSetsTheRate) {
    support::TemporaryFolder folder;
    ShownProgram shown = startShown({folder.write("fill.ch8", fillProgram)});
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());

    keyIn(window, "F4");
    const std::vector<std::string> dialogs = waitForWindows(program.id(), "^Config$");
    ASSERT_EQ(dialogs.size(), 1u);
    // Owned by the main window, which a window manager keeps it above.
    std::string transientFor;
    EXPECT_TRUE(waitFor("the dialog to name the main window as the one it belongs to", [&] {
        transientFor = runCommand("xprop -id " + dialogs.front() + " WM_TRANSIENT_FOR").output;
        const std::size_t hex = transientFor.find("0x");
        return hex != std::string::npos &&
               std::stoul(transientFor.substr(hex), nullptr, 16) == std::stoul(window);
    })) << transientFor;
    // Out of the way of the picture, whose top rows it covers where it opens.
    xdotool({"windowmove", "--sync", dialogs.front(), "700", "0"});
    // How many pixels change in a second: the fill lights them, and once round the screen
    // it clears them again. Counted over the time between the two screenshots, which a busy
    // machine stretches well beyond the second asked for.
    const auto changeOverOneSecond = [&] {
        const auto start = std::chrono::steady_clock::now();
        const int before = captureWindow(window).count(pixelOnScreenColour);
        const int after = litPixelsAfter(window, 1000ms);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return static_cast<int>(std::abs(after - before) / took.count());
    };
    int atDefaultRate = 0; // 576 per second once the dialog is open
    EXPECT_TRUE(waitFor("the fill to go on with the dialog open", [&] {
        atDefaultRate = changeOverOneSecond();
        return atDefaultRate > 0;
    }));
    // The CPU slider has the focus: Home puts it at its bottom, 25 instructions per second.
    // A second Home leaves the slider where the first put it, so Home is sent again while the
    // fill has not slowed down (a key may reach a dialog that a busy program has not yet made
    // active).
    int atSlowestRate = atDefaultRate;
    EXPECT_TRUE(waitFor("the fill to slow down to the slowest rate",
                        [&] {
                            EXPECT_TRUE(pressKeyIn(dialogs.front(), "Home"));
                            atSlowestRate = changeOverOneSecond();
                            return atSlowestRate * 4 < atDefaultRate;
                        }))
        << atSlowestRate << " pixels in a second at the slowest rate, " << atDefaultRate
        << " at the default";

    ASSERT_TRUE(pressKeyIn(dialogs.front(), "Escape")); // inside the dialog: nothing
    std::this_thread::sleep_for(2s);                    // a while in which it would have closed
    EXPECT_EQ(visibleWindows(program.id(), "^Config$").size(), 1u) << "Esc in the dialog";
    keyIn(window, "Escape"); // in the main window: closes the dialog
    EXPECT_TRUE(waitFor("the Config dialog to close",
                        [&] { return visibleWindows(program.id(), "^Config$").empty(); }));
    EXPECT_TRUE(program.isRunning()) << program.standardError();
    keyIn(window, "Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
}

TEST_F(DesktopProgram, MenusShowTheirItemsWithTheRunItemsGrayedBeforeALoad) {
    support::TemporaryFolder folder;
    const std::string rom = folder.write("fill.ch8", fillProgram);
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "program loaded" : "no program");
        ShownProgram shown =
            startShown(loaded ? std::vector<std::string>{rom} : std::vector<std::string>{});
        StartedProcess& program = *shown.process;
        const std::string window = shown.window;
        ASSERT_FALSE(window.empty());

        const std::vector<MenuTextRow> file = openMenuRows(program, window, 0);
        EXPECT_EQ(file.size(), 2u) << "Open ROM, Exit";
        const std::vector<MenuTextRow> run = openMenuRows(program, window, 1);
        ASSERT_EQ(run.size(), 4u) << "Start/Stop, Reset, Rules, Config";
        // Config is enabled in every state; the others look like it only once loaded.
        for (int item = 0; item < 2; ++item) {
            if (loaded) {
                EXPECT_GT(run[item].contrast * 4, run[3].contrast * 3) << "item " << item;
            } else {
                EXPECT_LT(run[item].contrast * 4, run[3].contrast * 3) << "item " << item;
            }
        }
        keyIn(window, "Escape");
        EXPECT_EQ(program.waitForExit(patience), 0);
    }
}

TEST_F(DesktopProgram, ByProgramNamesTheProgramInTheTitleAndTheRulesSubmenuChangesIt) {
    if (!std::filesystem::exists(ibmLogo())) {
        GTEST_SKIP() << "conformance programs not found in " << romsFolder;
    }
    ShownProgram shown = startShown({"--rules", "by-program", ibmLogo().string()});
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());
    const auto titleBecomes = [&](const std::string& expected) {
        std::string title;
        EXPECT_TRUE(waitFor("the title \"" + expected + "\"",
                            [&] {
                                title = windowName(window);
                                return title == expected;
                            }))
            << "the title is \"" << title << '"';
    };
    const std::string programTitle =
        "Tinkerloom - CHIP-8 test suite: IBM logo (CHIP-8 (COSMAC VIP))";
    titleBecomes(programTitle);

    // Run > Rules > a rule set, and back to By program, from the keyboard: each menu opens as
    // a popup window of its own, smaller than the main window and its client area.
    const auto popupsOpen = [&](std::size_t count) {
        std::size_t open = 0;
        EXPECT_TRUE(waitFor(
            std::to_string(count) + " open menu(s)",
            [&] {
                open = 0;
                for (const std::string& candidate : visibleWindows(program.id(), ".*")) {
                    const WindowGeometry size = windowGeometry(candidate);
                    open += candidate != window && size.width < 400 && size.height < 400 ? 1 : 0;
                }
                return open == count;
            }))
            << open << " open";
    };
    const auto chooseRules = [&](const std::string& mnemonic) {
        focusWindow(window);
        pressKey("alt+r");
        popupsOpen(1);
        pressKey("u");
        popupsOpen(2);
        pressKey(mnemonic);
        popupsOpen(0);
    };
    chooseRules("t"); // Tinkerloom
    titleBecomes("Tinkerloom");
    chooseRules("b"); // By program
    titleBecomes(programTitle);

    focusWindow(window);
    pressKey("Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
    EXPECT_EQ(program.standardError(), "");
}

// With no --rules, By program: a known XO-CHIP program runs by its platform's rules, which the
// title bar names with the program's title, and an unknown one by the default rules under the
// plain title.
TEST_F(DesktopProgram, WithoutRulesAKnownProgramRunsByItsPlatformAndAnUnknownOneByTheDefault) {
    if (!std::filesystem::exists(sk8())) {
        GTEST_SKIP() << "XO-CHIP programs not found in " << romsFolder;
    }
    // The picture is in the program's own colours, so only the title is waited for.
    StartedProcess known({programPath, sk8().string()});
    const std::string expected = "Tinkerloom - SK8 H8 1988 (XO-CHIP)";
    std::string title;
    std::string window;
    EXPECT_TRUE(waitFor("the main window titled \"" + expected + "\"",
                        [&] {
                            const std::vector<std::string> windows =
                                visibleWindows(known.id(), mainWindowTitle);
                            window = windows.empty() ? "" : windows.front();
                            title = window.empty() ? "" : windowName(window);
                            return title == expected;
                        }))
        << "the title is \"" << title << "\"; standard error: " << known.standardError();
    if (!window.empty()) {
        keyIn(window, "Escape");
    }
    EXPECT_EQ(known.waitForExit(patience), 0);
    EXPECT_EQ(known.standardError(), "");

    support::TemporaryFolder folder;
    ShownProgram unknown = startShown({folder.write("fill.ch8", fillProgram)});
    ASSERT_FALSE(unknown.window.empty());
    EXPECT_GT(litPixelsOnceThey(unknown.window, "the fill program's picture",
                                [](int lit) { return lit > 0; }),
              0)
        << "it draws in the default rules' colours";
    EXPECT_EQ(windowName(unknown.window), "Tinkerloom");
    keyIn(unknown.window, "Escape");
    EXPECT_EQ(unknown.process->waitForExit(patience), 0);
    EXPECT_EQ(unknown.process->standardError(), "");
}

// "tinkerloom my -odd copy.ch8 --rules=by-program": the arguments before the option are one
// path, a word like an option among them included, since a file has that name.
TEST_F(DesktopProgram, RulesAfterAPathOfSeveralWordsRunItByThoseRules) {
    if (!std::filesystem::exists(ibmLogo())) {
        GTEST_SKIP() << "conformance programs not found in " << romsFolder;
    }
    support::TemporaryFolder folder;
    std::filesystem::copy_file(ibmLogo(), folder / "ibm -logo copy.ch8");
    ShownProgram shown =
        startShown({(folder / "ibm").string(), "-logo", "copy.ch8", "--rules=by-program"});
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());
    const std::string expected = "Tinkerloom - CHIP-8 test suite: IBM logo (CHIP-8 (COSMAC VIP))";
    std::string title;
    EXPECT_TRUE(waitFor("the title \"" + expected + "\"",
                        [&] {
                            title = windowName(window);
                            return title == expected;
                        }))
        << "the title is \"" << title << "\"; standard error: " << program.standardError();
    keyIn(window, "Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
    EXPECT_EQ(program.standardError(), "");
}

TEST_F(DesktopProgram, AFileDraggedFromAnotherClientOntoThePictureIsLoaded) {
    if (!std::filesystem::exists(ibmLogo())) {
        GTEST_SKIP() << "conformance programs not found in " << romsFolder;
    }
    support::TemporaryFolder folder;
    const std::string second = folder.write("second.ch8", fillProgram);
    ShownProgram shown = startShown({});
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(
        litPixelsOnceThey(window, "no lit pixel before the drop", [](int lit) { return lit == 0; }),
        0);

    DragSource source(dragSourcePath, std::vector<std::string>{ibmLogo().string(), second});
    ASSERT_TRUE(source.started());
    ASSERT_TRUE(source.dragOnto(window))
        << "; the program's standard error: " << program.standardError();
    EXPECT_GT(
        litPixelsOnceThey(window, "the dropped program's picture", [](int lit) { return lit > 0; }),
        0)
        << "; standard error: " << program.standardError();

    // The IBM logo, not the fill program: only the first file counts.
    const int lit = settledLitPixels(window);
    EXPECT_GT(lit, 0) << "the dropped program runs";
    EXPECT_EQ(litPixelsAfter(window, 1000ms), lit)
        << "the logo stands still; the fill program would grow";
    keyIn(window, "Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
    EXPECT_EQ(program.standardError(), "");
}

TEST_F(DesktopProgram, OpenRomWithF1LoadsTheChosenFileAndRunsIt) {
    if (!std::filesystem::exists(ibmLogo())) {
        GTEST_SKIP() << "conformance programs not found in " << romsFolder;
    }
    // Before a first load the dialog opens in the working directory: the program's own folder
    // here. Should the file name field lose the focus for a moment while the path is typed (a
    // busy machine can cause it), Qt's dialog puts the bare name of the file the path points
    // at in its place, which in this folder still names the same file.
    ShownProgram shown = startShown({}, ibmLogo().parent_path().string());
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());
    keyIn(window, "F1");
    const std::vector<std::string> dialogs = waitForWindows(program.id(), "^Open ROM$");
    ASSERT_EQ(dialogs.size(), 1u);
    // The file name field has the focus; an absolute path there chooses that file.
    EXPECT_TRUE(
        chooseInOpenDialog(dialogs.front(), ibmLogo().string(), "the Open ROM dialog to close",
                           [&] { return visibleWindows(program.id(), "^Open ROM$").empty(); }))
        << "; standard error: " << program.standardError();
    EXPECT_GT(
        litPixelsOnceThey(window, "the chosen program's picture", [](int lit) { return lit > 0; }),
        0);
    keyIn(window, "Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
    EXPECT_EQ(program.standardError(), "");
}

TEST_F(DesktopProgram, EscapeAndTheCloseButtonEachQuitWithExitCodeZero) {
    for (const bool viaCloseButton : {false, true}) {
        SCOPED_TRACE(viaCloseButton ? "close button" : "Esc");
        ShownProgram shown = startShown({});
        StartedProcess& program = *shown.process;
        const std::string window = shown.window;
        ASSERT_FALSE(window.empty());
        if (viaCloseButton) {
            support::runProcess({closeWindowPath, window});
        } else {
            keyIn(window, "Escape");
        }
        EXPECT_EQ(program.waitForExit(patience), 0);
        EXPECT_EQ(program.standardError(), "");
    }
}

TEST_F(DesktopProgram, TheWindowCarriesTheProgramsIcon) {
    const std::filesystem::path icon = std::filesystem::path(programPath).parent_path() / ".." /
                                       "share" / "icons" / "hicolor" / "scalable" / "apps" /
                                       "tinkerloom.svg";
    if (!std::filesystem::exists(icon)) {
        GTEST_SKIP() << "no icon built at " << icon;
    }
    ShownProgram shown = startShown({});
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());
    const std::string property = support::runProcess({"xprop", "-id", window, "_NET_WM_ICON"}).out;
    EXPECT_NE(property.find("Icon ("), std::string::npos)
        << property.substr(0, 200) << " (reading the SVG icon needs Qt's SVG plugins)";
    keyIn(window, "Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
}

// Standard error goes to a file, not to a terminal: the title bar says it too.
TEST_F(DesktopProgram, AMissingProgramOnTheCommandLineIsReportedAndTheWindowStays) {
    support::TemporaryFolder folder;
    const std::string missing = (folder.path() / "no such game.ch8").string();
    ShownProgram shown = startShown({missing});
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitFor("one line on standard error",
                        [&] { return !linesOf(program.standardError()).empty(); }));
    const std::vector<std::string> lines = linesOf(program.standardError());
    ASSERT_EQ(lines.size(), 1u) << program.standardError();
    EXPECT_NE(lines.front().find(missing), std::string::npos) << lines.front();
    const std::string failureTitle = "Tinkerloom - cannot load \"no such game.ch8\": no such file";
    std::string title;
    EXPECT_TRUE(waitFor("the title \"" + failureTitle + "\"",
                        [&] {
                            title = windowName(window);
                            return title == failureTitle;
                        }))
        << "the title is \"" << title << '"';
    keyIn(window, "F2"); // nothing to start
    EXPECT_EQ(litPixelsAfter(window, 1000ms), 0) << "no program runs, F2 or not";
    EXPECT_TRUE(program.isRunning()) << program.standardError();
    keyIn(window, "Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
}

// Standard error goes to a file here, as it goes nowhere a person looks from a desktop entry:
// the line comes with a message box, and the program ends once the box is closed. Started on
// a terminal (through script, which gives it one), the line alone says it.
TEST_F(DesktopProgram, AStartUpThatCannotCompleteEndsWithOneLineAndABoxSayingWhy) {
    support::TemporaryFolder folder;
    // A copy of the program with no data folder beside it finds no installed shaders.fx.
    const std::filesystem::path binFolder = folder.path() / "bin";
    std::filesystem::create_directories(binFolder);
    std::filesystem::copy_file(programPath, binFolder / "tinkerloom");
    const std::string workingShaders = (folder.path() / "shaders.fx").string();
    const std::string installedShaders = (std::filesystem::path(programPath).parent_path() / ".." /
                                          "share" / "tinkerloom" / "shaders.fx")
                                             .string();
    const std::string copiedProgram = (binFolder / "tinkerloom").string();
    const struct {
        const char* name;
        const char* shaderText; // written to the working directory; nullptr: none there
        bool installedCopy;     // the program copy has the build's shaders.fx beside it
        std::vector<std::string> environment;
        const char* expectedWord;
    } cases[] = {
        {"shader file missing", nullptr, false, {}, "shaders.fx"},
        {"shader does not compile",
         "float4 vs_main( : SV_POSITION { return 1; }\n",
         false,
         {},
         "shaders.fx"},
        {"no OpenGL 3.3 core context", nullptr, true, {"MESA_GL_VERSION_OVERRIDE=3.0"}, "OpenGL"},
    };
    const std::string boxTitle = "^Tinkerloom cannot start$";
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::filesystem::remove(workingShaders);
        if (entry.shaderText != nullptr) {
            std::ofstream(workingShaders) << entry.shaderText;
        }
        if (entry.installedCopy) {
            std::filesystem::copy_file(installedShaders, workingShaders);
        }
        const ProcessOptions options{folder.path().string(), entry.environment};
        {
            StartedProcess program({copiedProgram}, options);
            const std::vector<std::string> boxes = waitForWindows(program.id(), boxTitle);
            ASSERT_EQ(boxes.size(), 1u)
                << "no box \"Tinkerloom cannot start\" within " << patience.count()
                << " s; the program " << (program.isRunning() ? "runs" : "has ended")
                << "; standard error: " << program.standardError();
            EXPECT_TRUE(program.isRunning()) << "the box waits to be closed";
            const std::vector<std::string> lines = linesOf(program.standardError());
            ASSERT_EQ(lines.size(), 1u) << program.standardError();
            EXPECT_NE(lines.front().find(entry.expectedWord), std::string::npos) << lines.front();
            EXPECT_EQ(lines.front().rfind("tinkerloom: ", 0), 0u) << lines.front();
            ASSERT_TRUE(pressKeyIn(boxes.front(), "Return"));
            const std::optional<int> exitCode = program.waitForExit(patience);
            ASSERT_TRUE(exitCode.has_value()) << "the box was closed, the program runs on";
            EXPECT_EQ(*exitCode, 1);
            EXPECT_EQ(linesOf(program.standardError()), lines) << "nothing more said";
        }
        {
            StartedProcess onTerminal({"script", "--quiet", "--return", "--command",
                                       shellQuoted(copiedProgram), "/dev/null"},
                                      options);
            const std::optional<int> exitCode = onTerminal.waitForExit(patience);
            ASSERT_TRUE(exitCode.has_value())
                << "on a terminal the program still runs after " << patience.count()
                << " s (with a box open?); its terminal shows: " << onTerminal.standardOutput();
            EXPECT_EQ(*exitCode, 1);
            const std::vector<std::string> lines = linesOf(onTerminal.standardOutput());
            ASSERT_EQ(lines.size(), 1u) << onTerminal.standardOutput();
            EXPECT_NE(lines.front().find(entry.expectedWord), std::string::npos) << lines.front();
        }
    }
}

TEST(DesktopProgramWithoutDisplay, StartUpWithoutADisplayEndsWithOneLine) {
    const struct {
        const char* name;
        bool unsetDisplay;
    } cases[] = {{"DISPLAY unset", true}, {"display that does not answer", false}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::vector<std::string> unset = {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        if (entry.unsetDisplay) {
            unset.push_back("DISPLAY");
        }
        const char* saved = std::getenv("DISPLAY");
        const std::string savedDisplay = saved != nullptr ? saved : "";
        if (!entry.unsetDisplay) {
            ::setenv("DISPLAY", ":4321", 1);
        }
        StartedProcess program({programPath}, ProcessOptions{"", unset});
        const std::optional<int> exitCode = program.waitForExit(patience);
        if (saved != nullptr) {
            ::setenv("DISPLAY", savedDisplay.c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
        ASSERT_TRUE(exitCode.has_value());
        EXPECT_NE(*exitCode, 0);
        const std::vector<std::string> lines = linesOf(program.standardError());
        EXPECT_EQ(lines.size(), 1u) << program.standardError();
    }
}

TEST(DesktopProgramWithoutDisplay, AWrongRulesNameIsAUsageErrorThatListsTheNames) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--rules", "chip-9", "game.ch8"},
          std::vector<std::string>{"--rules"}, std::vector<std::string>{"game.ch8", "--rules"}}) {
        SCOPED_TRACE(arguments.size());
        std::vector<std::string> command{programPath};
        command.insert(command.end(), arguments.begin(), arguments.end());
        StartedProcess program(command, ProcessOptions{"", {"DISPLAY"}});
        EXPECT_EQ(program.waitForExit(patience), 2);
        const std::vector<std::string> lines = linesOf(program.standardError());
        ASSERT_EQ(lines.size(), 2u) << program.standardError();
        EXPECT_NE(lines.front().find("tinkerloom, chip8, modern-chip8"), std::string::npos)
            << lines.front();
        EXPECT_NE(lines.front().find("by-program"), std::string::npos) << lines.front();
        EXPECT_EQ(lines.back(), "Usage: tinkerloom [--rules NAME] [PATH]");
    }
}

// Without a display a window could not open: the program must answer before it tries.
TEST(DesktopProgramWithoutDisplay, AWordLikeAnOptionThatNamesNoFileIsAUsageError) {
    support::TemporaryFolder folder;
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "tinkerloom: unknown option --bogus"},
        {{"-v"}, "tinkerloom: unknown option -v"},
        {{"--bogus", "game.ch8"}, "tinkerloom: unknown option --bogus"},
        {{"game.ch8", "--scale=2", "--rules", "chip8"},
         "tinkerloom: unknown option --scale in \"game.ch8 --scale=2\", which names no file"},
        {{"--version", "game.ch8"}, "tinkerloom: --version comes alone, without a PATH or --rules"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.error);
        std::vector<std::string> command{programPath};
        command.insert(command.end(), entry.arguments.begin(), entry.arguments.end());
        StartedProcess program(command, ProcessOptions{folder.path().string(), {"DISPLAY"}});
        EXPECT_EQ(program.waitForExit(patience), 2);
        EXPECT_EQ(program.standardError(),
                  std::string(entry.error) + "\nUsage: tinkerloom [--rules NAME] [PATH]\n");
        EXPECT_EQ(program.standardOutput(), "");
    }
}

TEST(DesktopProgramWithoutDisplay, HelpAndVersionPrintAndExitWithZero) {
    const struct {
        const char* argument;
        const char* expectedStart;
    } cases[] = {{"--version", "1.0.0.101\n"},
                 {"--help", "Usage: tinkerloom [--rules NAME] [PATH]\n"},
                 {"-h", "Usage: tinkerloom [--rules NAME] [PATH]\n"}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.argument);
        StartedProcess program({programPath, entry.argument}, ProcessOptions{"", {"DISPLAY"}});
        EXPECT_EQ(program.waitForExit(patience), 0);
        EXPECT_EQ(program.standardOutput().rfind(entry.expectedStart, 0), 0u)
            << program.standardOutput();
        EXPECT_EQ(program.standardError(), "");
    }
}

} // namespace
} // namespace tinkerloom::e2e
