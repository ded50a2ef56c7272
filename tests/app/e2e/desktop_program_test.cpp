// The real program under an X display, driven as a user would: keys, menus, a drag from
// another client, the close button; its picture read back from the screen.
#include "core/load_program.hpp"
#include "core/machine.hpp"
#include "desktop_harness.hpp"
#include "display/image_upkeep.hpp"
#include "testing/recording_presenter.hpp"
#include "tests/support/temporary_folder.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace tinkerloom::e2e {
namespace {

using namespace std::chrono_literals;

const std::string programPath = TINKERLOOM_PROGRAM;
const std::string dragSourcePath = TINKERLOOM_DRAG_SOURCE;
const std::string closeWindowPath = TINKERLOOM_CLOSE_WINDOW;
const std::filesystem::path romsFolder = TINKERLOOM_ROMS_DIR;
const std::string mainWindowTitle = "^Tinkerloom$";

// Draws one pixel after another, left to right and row by row, four instructions each:
// the count of lit pixels tells how far it has run.
const std::vector<std::uint8_t> fillProgram = {
    0xA2, 0x10, // I = sprite
    0xD0, 0x11, // draw one row at V0, V1
    0x70, 0x01, // V0 += 1
    0x30, 0x40, // skip when V0 == 64
    0x12, 0x02, // next pixel
    0x60, 0x00, // V0 = 0
    0x71, 0x01, // V1 += 1
    0x12, 0x02, // next row
    0x80,       // sprite: one pixel
};

std::filesystem::path ibmLogo() {
    return romsFolder / "chip8-test-suite" / "bin" / "2-ibm-logo.ch8";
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

    // Starts the program and waits for its main window to show its first picture. Now and then
    // a loaded X server turns a connection away; the program then ends saying so at once, and
    // is started again.
    static ShownProgram startShown(const std::vector<std::string>& arguments) {
        for (int attempt = 1;; ++attempt) {
            std::vector<std::string> command{programPath};
            command.insert(command.end(), arguments.begin(), arguments.end());
            ShownProgram shown{std::make_unique<StartedProcess>(command), ""};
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
        const auto drawn = [&] {
            const Screenshot shot = captureWindow(window);
            const int area = shot.width * shot.height;
            return area > 0 && shot.count(clearScreenColour) + shot.count(pixelOffScreenColour) +
                                       shot.count(pixelOnScreenColour) >
                                   area / 2;
        };
        EXPECT_TRUE(waitFor("the main window's first picture", drawn));
        focusWindow(window);
        return window;
    }

    static int litPixels(const std::string& window) {
        return captureWindow(window).count(pixelOnScreenColour);
    }

    // The popup of the menu whose title is the `index`-th, opened with a click on its title
    // (so that no item is highlighted), as text rows.
    static std::vector<MenuTextRow> openMenuRows(StartedProcess& program, const std::string& window,
                                                 std::size_t index) {
        focusWindow(window);
        int middle = 0;
        std::vector<int> titles;
        if (!waitFor("the menu bar with title " + std::to_string(index), [&] {
                titles = menuTitleCentres(captureWindow(window), middle);
                return titles.size() > index;
            })) {
            ADD_FAILURE() << "found " << titles.size() << " menu titles";
            return {};
        }
        const WindowGeometry geometry = windowGeometry(window);
        xdotool({"mousemove", std::to_string(geometry.x + titles[index]),
                 std::to_string(geometry.y + middle), "click", "1"});
        std::string popup;
        EXPECT_TRUE(waitFor("the popup menu of title " + std::to_string(index), [&] {
            for (const std::string& candidate : visibleWindows(program.id(), ".*")) {
                const WindowGeometry size = windowGeometry(candidate);
                if (candidate != window && size.width < 400 && size.height < 300) {
                    popup = candidate;
                    return true;
                }
            }
            return false;
        }));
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

    ShownProgram shown = startShown({ibmLogo().string()});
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

    pressKey("Escape");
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
        EXPECT_TRUE(waitFor("the picture redrawn at the new size", [&] {
            shot = captureWindow(window);
            picture = boxOfColours(shot, {pixelOnScreenColour, pixelOffScreenColour});
            return shot.width == size.width && !picture.empty() &&
                   shot.count(pixelOnScreenColour) > 0 &&
                   std::abs(picture.width() * 3 - picture.height() * 4) <= 12;
        }));
        ASSERT_EQ(shot.width, size.width);
        ASSERT_FALSE(picture.empty());
        // The whole picture, 4:3, as large as the client area allows.
        EXPECT_NEAR(picture.width() * 3, picture.height() * 4, 12);
        const bool fillsWidth = picture.width() >= shot.width - 2;
        const bool fillsHeight = picture.bottom >= shot.height - 3;
        EXPECT_TRUE(fillsWidth || fillsHeight) << picture.left << "," << picture.top << " "
                                               << picture.width() << "x" << picture.height();
    }
    pressKey("Escape");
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

// Waits until the count of lit pixels passes the test; returns the last count.
template <typename Condition>
int litPixelsOnceThey(const std::string& window, Condition condition,
                      std::chrono::milliseconds timeout = patience) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int count = captureWindow(window).count(pixelOnScreenColour);
    while (!condition(count) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        count = captureWindow(window).count(pixelOnScreenColour);
    }
    return count;
}

TEST_F(DesktopProgram, StartStopFreezesAndResumesAndResetStartsOver) {
    support::TemporaryFolder folder;
    ShownProgram shown = startShown({folder.write("fill.ch8", fillProgram)});
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());

    EXPECT_GT(litPixelsOnceThey(window, [](int lit) { return lit > 0; }), 0) << "running";
    pressKey("F2"); // stop
    const int stopped = settledLitPixels(window);
    ASSERT_GT(stopped, 0) << "nothing settles: still running";
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(litPixels(window), stopped) << "nothing runs while stopped";

    pressKey("F2"); // start
    const int resumed = litPixelsOnceThey(window, [&](int lit) { return lit > stopped; });
    EXPECT_GT(resumed, stopped);

    pressKey("F2"); // stop, so that reset's blank screen can be seen
    const int beforeReset = settledLitPixels(window);
    EXPECT_GE(beforeReset, resumed);
    pressKey("F3");
    EXPECT_EQ(litPixelsOnceThey(window, [](int lit) { return lit == 0; }), 0)
        << "reset clears the screen";
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(litPixels(window), 0) << "and execution stays stopped";
    pressKey("F2");
    const int afterReset = litPixelsOnceThey(window, [](int lit) { return lit > 0; });
    EXPECT_GT(afterReset, 0);
    EXPECT_LT(afterReset, beforeReset) << "started over from the first pixel";

    pressKey("Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
}

TEST_F(DesktopProgram, ConfigOpensWithF4AndItsSliderSetsTheRate) {
    support::TemporaryFolder folder;
    ShownProgram shown = startShown({folder.write("fill.ch8", fillProgram)});
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());

    pressKey("F4");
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
    const auto growthOverOneSecond = [&] {
        const int before = litPixels(window);
        std::this_thread::sleep_for(1000ms);
        return litPixels(window) - before;
    };
    const int atDefaultRate = growthOverOneSecond(); // 576 per second once the dialog is open
    EXPECT_GT(atDefaultRate, 0);
    focusWindow(dialogs.front());
    pressKey("Home"); // the CPU slider has the focus: 25 instructions per second
    int atSlowestRate = atDefaultRate;
    EXPECT_TRUE(waitFor("the fill to slow down to the slowest rate", [&] {
        atSlowestRate = growthOverOneSecond();
        return atSlowestRate * 4 < atDefaultRate;
    })) << atSlowestRate << " pixels in a second at the slowest rate, " << atDefaultRate
        << " at the default";

    pressKey("Escape"); // inside the dialog: nothing
    EXPECT_EQ(visibleWindows(program.id(), "^Config$").size(), 1u);
    focusWindow(window);
    pressKey("Escape"); // in the main window: closes the dialog
    EXPECT_TRUE(waitFor("the Config dialog to close",
                        [&] { return visibleWindows(program.id(), "^Config$").empty(); }));
    EXPECT_TRUE(program.isRunning());
    pressKey("Escape");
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
        ASSERT_EQ(run.size(), 3u) << "Start/Stop, Reset, Config";
        // Config is enabled in every state; the others look like it only once loaded.
        for (int item = 0; item < 2; ++item) {
            if (loaded) {
                EXPECT_GT(run[item].contrast * 4, run[2].contrast * 3) << "item " << item;
            } else {
                EXPECT_LT(run[item].contrast * 4, run[2].contrast * 3) << "item " << item;
            }
        }
        focusWindow(window);
        pressKey("Escape");
        EXPECT_EQ(program.waitForExit(patience), 0);
    }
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
    EXPECT_EQ(litPixels(window), 0);

    StartedProcess source({dragSourcePath, ibmLogo().string(), second});
    const std::vector<std::string> sources =
        waitForWindows(source.id(), "^Tinkerloom test drag source$");
    ASSERT_EQ(sources.size(), 1u);
    const WindowGeometry from = windowGeometry(sources.front());
    const WindowGeometry to = windowGeometry(window);
    xdotool({"mousemove", "--sync", std::to_string(from.x + from.width / 2),
             std::to_string(from.y + from.height / 2), "mousedown", "1"});
    for (int step = 1; step <= 10; ++step) {
        const int x =
            from.x + from.width / 2 + (to.x + to.width / 2 - from.x - from.width / 2) * step / 10;
        const int y = from.y + from.height / 2 +
                      (to.y + to.height / 2 - from.y - from.height / 2) * step / 10;
        xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
        std::this_thread::sleep_for(60ms); // a drag is a movement the toolkit must see
    }
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(waitFor("the dropped program's picture", [&] { return litPixels(window) > 0; }));

    // The IBM logo, not the fill program: only the first file counts.
    const int lit = settledLitPixels(window);
    EXPECT_GT(lit, 0) << "the dropped program runs";
    std::this_thread::sleep_for(500ms); // a while in which the fill program would grow
    EXPECT_EQ(litPixels(window), lit) << "the logo stands still; the fill program would grow";
    focusWindow(window);
    pressKey("Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
    EXPECT_EQ(program.standardError(), "");
}

TEST_F(DesktopProgram, OpenRomWithF1LoadsTheChosenFileAndRunsIt) {
    if (!std::filesystem::exists(ibmLogo())) {
        GTEST_SKIP() << "conformance programs not found in " << romsFolder;
    }
    ShownProgram shown = startShown({});
    StartedProcess& program = *shown.process;
    const std::string window = shown.window;
    ASSERT_FALSE(window.empty());
    pressKey("F1");
    const std::vector<std::string> dialogs = waitForWindows(program.id(), "^Open ROM$");
    ASSERT_EQ(dialogs.size(), 1u);
    focusWindow(dialogs.front());
    // The file name field has the focus; an absolute path there chooses that file.
    xdotool({"type", "--delay", "5", "--", ibmLogo().string()});
    pressKey("Return");
    EXPECT_TRUE(waitFor("the Open ROM dialog to close",
                        [&] { return visibleWindows(program.id(), "^Open ROM$").empty(); }));
    EXPECT_TRUE(waitFor("the chosen program's picture", [&] { return litPixels(window) > 0; }));
    focusWindow(window);
    pressKey("Escape");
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
            pressKey("Escape");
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
    const std::string property =
        support::runProcess({"xprop", "-id", window, "_NET_WM_ICON"}).out;
    EXPECT_NE(property.find("Icon ("), std::string::npos)
        << property.substr(0, 200) << " (reading the SVG icon needs Qt's SVG plugins)";
    pressKey("Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
}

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
    EXPECT_EQ(litPixels(window), 0);
    pressKey("F2"); // nothing to start
    EXPECT_TRUE(program.isRunning());
    pressKey("Escape");
    EXPECT_EQ(program.waitForExit(patience), 0);
}

TEST_F(DesktopProgram, AStartUpThatCannotCompleteEndsWithOneLineSayingWhy) {
    support::TemporaryFolder folder;
    // A copy of the program with no data folder beside it finds no installed shaders.fx.
    const std::filesystem::path binFolder = folder.path() / "bin";
    std::filesystem::create_directories(binFolder);
    std::filesystem::copy_file(programPath, binFolder / "tinkerloom");
    const std::string workingShaders = (folder.path() / "shaders.fx").string();
    const std::string installedShaders = (std::filesystem::path(programPath).parent_path() / ".." /
                                          "share" / "tinkerloom" / "shaders.fx")
                                             .string();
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
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::filesystem::remove(workingShaders);
        if (entry.shaderText != nullptr) {
            std::ofstream(workingShaders) << entry.shaderText;
        }
        if (entry.installedCopy) {
            std::filesystem::copy_file(installedShaders, workingShaders);
        }
        StartedProcess program({(binFolder / "tinkerloom").string()},
                               {folder.path().string(), entry.environment});
        const std::optional<int> exitCode = program.waitForExit(patience);
        ASSERT_TRUE(exitCode.has_value());
        EXPECT_NE(*exitCode, 0);
        const std::vector<std::string> lines = linesOf(program.standardError());
        ASSERT_EQ(lines.size(), 1u) << program.standardError();
        EXPECT_NE(lines.front().find(entry.expectedWord), std::string::npos) << lines.front();
        EXPECT_EQ(lines.front().rfind("tinkerloom: ", 0), 0u) << lines.front();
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

TEST(DesktopProgramWithoutDisplay, HelpAndVersionPrintAndExitWithZero) {
    const struct {
        const char* argument;
        const char* expectedStart;
    } cases[] = {{"--version", "1.0.0.101\n"}, {"--help", "Usage: tinkerloom"}};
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
