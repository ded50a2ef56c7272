// tinkerloom.exe under Wine in the test command's X display, driven as a user would: keys, the
// Config dialog, the Open ROM dialog, a drag from another X client, the close button; its
// picture read back from the screen. Then the portable zip's contents and the installer, run
// silently, whose installed program shows the demo.
//
// The Wine test stage names the Windows build (TINKERLOOM_WINDOWS_BUILD), a ready Wine prefix
// to copy (TINKERLOOM_WINE_TEMPLATE) and one it started for the program's tests
// (TINKERLOOM_WINE_PREFIX, else each test program copies and starts its own); without the
// first two every test skips, saying so.
#include "tests/app/e2e/held_keys_probe.hpp"
#include "tests/app/e2e/longest_pause_probe.hpp"
#include "tests/support/drag_and_drop.hpp"
#include "tests/support/fill_program.hpp"
#include "tests/support/temporary_folder.hpp"
#include "tests/support/x_session.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace tinkerloom::wine {
namespace {

using namespace tinkerloom::xsession;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path romsFolder = TINKERLOOM_ROMS_DIR;
const std::string dragSourcePath = TINKERLOOM_DRAG_SOURCE;
const std::string closeWindowPath = TINKERLOOM_CLOSE_WINDOW;
const std::string winePrefixScript = TINKERLOOM_SOURCE_DIR "/tests/support/wine_prefix.sh";
// "Tinkerloom", or with what is in force ("TITLE (PLATFORM)" while By program runs a known
// program) or why a load failed after " - ".
const std::string mainWindowTitle = "^Tinkerloom( - .*)?$";

using support::fillProgram;
using support::readFileText;

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The wine command, found on PATH: processes are started without a shell.
std::string wineCommand() {
    std::istringstream folders(environmentValue("PATH"));
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / "wine";
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return "/usr/bin/wine";
}

fs::path windowsBuild() {
    return environmentValue("TINKERLOOM_WINDOWS_BUILD");
}

fs::path program() {
    return windowsBuild() / "bin" / "tinkerloom.exe";
}

// A Linux path as Wine's programs see it: the whole file system is drive Z:.
std::string windowsPath(const fs::path& path) {
    std::string text = "Z:" + fs::absolute(path).string();
    for (char& c : text) {
        if (c == '/') {
            c = '\\';
        }
    }
    return text;
}

std::string bash(const std::string& script) {
    return "bash -c " + shellQuoted("source " + shellQuoted(winePrefixScript) + "; " + script);
}

// A copy of the ready prefix with its server and background services started (their output
// goes to the prefix's log, never to a pipe), ended with everything of that prefix. Or one that
// the Wine stage started for all these tests (borrowed): used as it is and left running.
class WinePrefix {
public:
    explicit WinePrefix(const std::string& name)
        : path_(fs::temp_directory_path() /
                ("tinkerloom-wine-" + name + "-" + std::to_string(::getpid()))) {
        const std::string quoted = shellQuoted(path_.string());
        started_ = runCommand(bash("copy_wine_prefix " +
                                   shellQuoted(environmentValue("TINKERLOOM_WINE_TEMPLATE")) + " " +
                                   quoted + " && start_wine_prefix " + quoted))
                       .exitCode == 0;
    }
    static std::unique_ptr<WinePrefix> borrow(const fs::path& started) {
        return std::unique_ptr<WinePrefix>(new WinePrefix(started, Borrowed{}));
    }
    ~WinePrefix() {
        if (borrowed_) {
            return;
        }
        runCommand(bash("stop_wine_prefix " + shellQuoted(path_.string())));
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        fs::remove(path_.string() + ".log", ignored);
    }
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    bool started() const { return started_; }
    const fs::path& path() const { return path_; }
    std::vector<std::string> environment() const {
        // TINKERLOOM_WINEDEBUG turns Wine's traces on when a test is looked into
        // (+xdnd, say); its lines then follow the program's own on standard error.
        const std::string debug = environmentValue("TINKERLOOM_WINEDEBUG");
        return {"WINEPREFIX=" + path_.string(), "WINEDEBUG=" + (debug.empty() ? "-all" : debug),
                "WINEDLLOVERRIDES=mscoree,mshtml="};
    }

private:
    struct Borrowed {};
    WinePrefix(const fs::path& started, Borrowed)
        : path_(started), started_(fs::exists(started / "system.reg")), borrowed_(true) {}

    fs::path path_;
    bool started_ = false;
    bool borrowed_ = false;
};

class ScratchFolder {
public:
    ScratchFolder()
        : path_(fs::temp_directory_path() /
                ("tinkerloom-wine-e2e-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "-" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return path_ / name;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// What the program wrote, as the tests compare it: Windows ends lines with CR LF, and Wine adds
// lines of its own that begin with "wine: " (the file dialog's look at every drive, say).
std::string programText(const std::string& text) {
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.starts_with("wine: ")) {
            kept += line + "\n";
        }
    }
    return kept;
}

// Wine leaves unmanaged windows to itself: a click makes one the active window, which takes
// the keys. The click lands low in the client area, where it means nothing and where the
// Config dialog, which opens over the upper part of the window, does not reach.
void activate(const std::string& window) {
    const WindowGeometry geometry = windowGeometry(window);
    // Wine keeps the X focus where it likes (the click decides); this only raises the window.
    xdotool({"windowraise", window, "windowfocus", "--sync", window});
    runCommand("xdotool mousemove " + std::to_string(geometry.x + geometry.width / 2) + " " +
               std::to_string(geometry.y + geometry.height * 7 / 8) + " click 1 2>/dev/null");
    std::this_thread::sleep_for(200ms);
}

fs::path ibmLogo() {
    return romsFolder / "chip8-test-suite" / "bin" / "2-ibm-logo.ch8";
}

class WineProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (environmentValue("TINKERLOOM_WINDOWS_BUILD").empty() || !fs::exists(program())) {
            return;
        }
        // The stage starts one prefix for all the program's tests: starting one takes seconds.
        if (const std::string shared = environmentValue("TINKERLOOM_WINE_PREFIX");
            !shared.empty()) {
            prefix = WinePrefix::borrow(shared);
        } else if (!environmentValue("TINKERLOOM_WINE_TEMPLATE").empty()) {
            prefix = std::make_unique<WinePrefix>("program");
        }
    }
    static void TearDownTestSuite() { prefix.reset(); }

    void SetUp() override {
        if (const auto reason = displayUnavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        if (!prefix) {
            GTEST_SKIP() << "no Windows build and Wine prefix named (TINKERLOOM_WINDOWS_BUILD, "
                            "TINKERLOOM_WINE_TEMPLATE): the Wine stage of tools/test.sh sets them";
        }
        ASSERT_TRUE(prefix->started()) << "the Wine prefix did not start";
    }

    struct ShownProgram {
        std::unique_ptr<StartedProcess> process;
        std::string window; // empty when none came up (a failure has been added)
    };

    static std::unique_ptr<StartedProcess> start(const std::vector<std::string>& arguments,
                                                 const fs::path& workingDirectory = {}) {
        std::vector<std::string> command{wineCommand(), program().string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<StartedProcess>(command, workingDirectory.string(),
                                                prefix->environment());
    }

    // Starts the program and waits until its window shows a picture: until then it is still
    // starting (making the device objects and compiling the shaders takes seconds on a busy
    // machine) and takes no window messages, so X events sent to it wait.
    static ShownProgram startShown(const std::vector<std::string>& arguments) {
        ShownProgram shown{start(arguments), ""};
        const std::vector<std::string> windows =
            waitForWindows(shown.process->id(), mainWindowTitle);
        if (windows.empty()) {
            ADD_FAILURE() << "no main window within " << patience.count()
                          << " s; standard error: " << shown.process->standardError();
            return shown;
        }
        if (const ::testing::AssertionResult drawn = waitForPicture(
                windows.front(), "the window's first picture",
                [](const Screenshot& shot) {
                    return shot.count(pixelOffScreenColour) + shot.count(clearScreenColour) > 10000;
                });
            !drawn) {
            ADD_FAILURE() << drawn.message()
                          << "; standard error: " << shown.process->standardError();
            return shown;
        }
        shown.window = windows.front();
        activate(shown.window);
        return shown;
    }

    // Pixels in pixelOn below the caption, whose icon has a few of that colour.
    static int litPixelsIn(const Screenshot& shot) {
        int lit = 0;
        for (int y = captionHeight; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                lit += closeTo(shot.at(x, y), pixelOnScreenColour) ? 1 : 0;
            }
        }
        return lit;
    }
    static constexpr int captionHeight = 24;

    // Waits until the lit pixels below the caption pass `test`; the count seen last is left in
    // `lit`. The failure says what was awaited, what the window showed and what the program
    // printed.
    template <typename Test>
    static ::testing::AssertionResult waitForLit(const ShownProgram& shown, const std::string& what,
                                                 Test test, int& lit) {
        ::testing::AssertionResult result =
            waitForPicture(shown.window, what, [&](const Screenshot& shot) {
                lit = litPixelsIn(shot);
                return test(lit);
            });
        if (!result) {
            result << " (" << lit << " lit below the caption)";
            if (shown.process) {
                result << "; standard error: " << shown.process->standardError();
            }
        }
        return result;
    }
    template <typename Test>
    static ::testing::AssertionResult waitForLit(const ShownProgram& shown, const std::string& what,
                                                 Test test) {
        int lit = 0;
        return waitForLit(shown, what, test, lit);
    }
    // For a check that something does not happen: the lit pixels after a stated while in which
    // they would have changed.
    static int litPixelsAfter(const std::string& window, std::chrono::milliseconds settle) {
        return litPixelsIn(captureAfter(window, settle));
    }

    // What the window shows, for a failure's message.
    static std::string pictureSummary(const std::string& window) {
        const Screenshot shot = captureWindow(window);
        return std::to_string(shot.width) + " x " + std::to_string(shot.height) + ": " +
               std::to_string(shot.count(pixelOnScreenColour)) + " in pixelOn, " +
               std::to_string(shot.count(pixelOffScreenColour)) + " in pixelOff, " +
               std::to_string(shot.count(clearScreenColour)) + " in the clear colour";
    }

    // Waits until the lit pixels have stood still between two looks; their count then, or -1.
    static int settledLitPixels(const std::string& window) {
        int last = -1;
        int settled = -1;
        eventually(
            [&] {
                const int now = litPixelsIn(captureWindow(window));
                const bool same = now == last;
                last = now;
                if (same) {
                    settled = now;
                }
                return same;
            },
            patience);
        return settled;
    }

    static void quitWithEscape(StartedProcess& process, const std::string& window) {
        activate(window);
        pressKey("Escape");
        EXPECT_EQ(process.waitForExit(patience), 0) << "Esc ends the program with exit code 0";
    }

    static std::unique_ptr<WinePrefix> prefix;
};

std::unique_ptr<WinePrefix> WineProgram::prefix;

TEST_F(WineProgram, ShowsAConformanceProgramInItsColoursWithTheClearColourAround) {
    if (!fs::exists(ibmLogo())) {
        GTEST_SKIP() << "conformance programs not found in " << romsFolder;
    }
    ShownProgram shown = startShown({"--rules", "tinkerloom", windowsPath(ibmLogo())});
    ASSERT_FALSE(shown.window.empty());
    // The logo's pixels in pixelOn, the dark ones in pixelOff and, since the client area is
    // wider than 4:3, the clear colour left and right of the picture.
    Screenshot shot;
    ASSERT_TRUE(waitForPicture(
        shown.window, "the logo with the dark pixels and the clear colour around",
        [](const Screenshot& now) {
            return litPixelsIn(now) > 500 && now.count(pixelOffScreenColour) > 10000 &&
                   now.count(clearScreenColour) > 2000;
        },
        shot))
        << "; standard error: " << shown.process->standardError();
    quitWithEscape(*shown.process, shown.window);
    EXPECT_EQ(programText(shown.process->standardError()), "");
}

TEST_F(WineProgram, F2StopsAndStartsAndF3ResetsTheProgram) {
    ScratchFolder folder;
    const fs::path fill = folder.write("fill.ch8", fillProgram);
    ShownProgram shown = startShown({windowsPath(fill)});
    ASSERT_FALSE(shown.window.empty());
    ASSERT_TRUE(waitForLit(shown, "the fill to run", [](int lit) { return lit > 0; }));

    // F2 toggles: each is sent once.
    pressKey("F2");
    const int stopped = settledLitPixels(shown.window);
    ASSERT_GT(stopped, 0);
    EXPECT_EQ(litPixelsAfter(shown.window, 1s), stopped) << "F2 stopped the program";

    pressKey("F2");
    EXPECT_TRUE(waitForLit(shown, "the fill to go on after F2 again",
                           [&](int lit) { return lit > stopped; }));

    pressKey("F2");
    const int beforeReset = settledLitPixels(shown.window);
    pressKey("F3");
    EXPECT_TRUE(waitForLit(shown, "fewer lit pixels after F3", [&](int lit) {
        return lit < beforeReset;
    })) << "F3 starts the program over, from a clear screen; paused, it shows one blank frame";
    quitWithEscape(*shown.process, shown.window);
}

TEST_F(WineProgram, F4OpensConfigWhoseCpuSliderSetsTheRate) {
    ScratchFolder folder;
    const fs::path fill = folder.write("fill.ch8", fillProgram);
    ShownProgram shown = startShown({windowsPath(fill)});
    ASSERT_FALSE(shown.window.empty());

    // The fill lights one of its pixels per four instructions, left to right and row by row; a
    // pixel of the 64 x 32 picture covers about 120 of the window's. At the start rate (600 per
    // second) it lights 150 a second, at 25 per second 6.
    constexpr int manyLit = 4000; // about 33 of the fill's pixels
    constexpr int fewLit = 1000;  // about 8
    ASSERT_TRUE(waitForLit(shown, "the fill to run at the start rate",
                           [](int lit) { return lit > manyLit; }));

    pressKey("F4");
    const std::vector<std::string> dialogs = waitForWindows(shown.process->id(), "^Config$");
    ASSERT_EQ(dialogs.size(), 1u) << "F4 opens Config";
    // The CPU slider has the keyboard focus in the active dialog: Home moves it to its bottom,
    // 25 per second. F3 in the main window then starts the fill again from a clear screen, and
    // fewer than 8 of its pixels are lit for more than a second (at the start rate for a
    // twentieth, too short to be seen). A click that Wine took late may have left a key with
    // the other window: then both keys are given again.
    bool cleared = false;
    for (int attempt = 0; attempt < 3 && !cleared; ++attempt) {
        activate(dialogs.front());
        pressKey("Home");
        activate(shown.window);
        pressKey("F3");
        cleared = eventually([&] { return litPixelsIn(captureWindow(shown.window)) < fewLit; },
                             patience / 3);
    }
    ASSERT_TRUE(cleared) << "Home in Config and F3 in the main window start a slow fill from a "
                            "clear screen; the window shows "
                         << pictureSummary(shown.window);
    // A busy machine may hold the program back, never move it faster: a second and a half
    // after fewer than 8 pixels were seen lit, at most about 20 can be.
    const auto clearedAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitForLit(shown, "the fill to go on at the slider's bottom",
                           [](int lit) { return lit > 0; }));
    std::this_thread::sleep_until(clearedAt + 1500ms);
    const int slow = litPixelsIn(captureWindow(shown.window));
    EXPECT_LT(slow, manyLit) << "at 25 instructions per second the fill lights 6 pixels a second";

    // Esc in the main window closes the dialog; the next one quits.
    pressKey("Escape");
    EXPECT_TRUE(waitFor("the Config dialog to close after Esc in the main window",
                        [&] { return visibleWindows(shown.process->id(), "^Config$").empty(); }));
    quitWithEscape(*shown.process, shown.window);
}

TEST_F(WineProgram, AFileDraggedFromAnotherClientIsLoadedAndABadOneIsReported) {
    if (!fs::exists(ibmLogo())) {
        GTEST_SKIP() << "conformance programs not found in " << romsFolder;
    }
    ScratchFolder folder;
    ShownProgram shown = startShown({});
    ASSERT_FALSE(shown.window.empty());
    EXPECT_TRUE(
        waitForLit(shown, "no lit pixel before the drop", [](int lit) { return lit == 0; }));
    // One source for the whole test, kept running until it ends: Wine may take the dropped
    // data's last steps from it after the release.
    DragSource source(dragSourcePath, folder.path());
    ASSERT_TRUE(source.started());

    EXPECT_TRUE(source.dragOnto(shown.window, ibmLogo().string()));
    EXPECT_EQ(source.outcome(), "dropped 1") << "a copy";
    ASSERT_TRUE(
        waitForLit(shown, "the dropped program's picture", [](int lit) { return lit > 500; }));
    const int logo = settledLitPixels(shown.window);

    const fs::path subfolder = folder.path() / "a folder";
    fs::create_directory(subfolder);
    EXPECT_TRUE(source.dragOnto(shown.window, subfolder.string()));
    EXPECT_EQ(source.outcome(), "dropped 1");
    EXPECT_TRUE(
        waitFor("the line saying the folder is not a regular file",
                [&] {
                    return programText(shown.process->standardError()).find("not a regular file") !=
                           std::string::npos;
                }))
        << "; standard error: " << shown.process->standardError();
    EXPECT_EQ(litPixelsAfter(shown.window, 1s), logo)
        << "and the running program goes on as it was";
    quitWithEscape(*shown.process, shown.window);
}

TEST_F(WineProgram, OpenRomWithF1LoadsTheChosenFile) {
    if (!fs::exists(ibmLogo())) {
        GTEST_SKIP() << "conformance programs not found in " << romsFolder;
    }
    ShownProgram shown = startShown({});
    ASSERT_FALSE(shown.window.empty());
    pressKey("F1");
    const std::vector<std::string> dialogs = waitForWindows(shown.process->id(), "^Open ROM$");
    ASSERT_EQ(dialogs.size(), 1u) << "F1 opens the Open ROM dialog";
    // The file name field has the focus (a click, as activate makes, could land on another
    // control of the dialog); a full path there chooses that file.
    xdotool({"windowraise", dialogs.front(), "windowfocus", "--sync", dialogs.front()});
    xdotool({"type", "--delay", "5", "--", windowsPath(ibmLogo())});
    pressKey("Return");
    EXPECT_TRUE(
        waitForLit(shown, "the chosen program's picture", [](int lit) { return lit > 500; }));
    EXPECT_TRUE(waitFor("the Open ROM dialog to close",
                        [&] { return visibleWindows(shown.process->id(), "^Open ROM$").empty(); }));
    quitWithEscape(*shown.process, shown.window);
    EXPECT_EQ(programText(shown.process->standardError()), "");
}

// Standard error goes to a file, not to a console: the title bar says it too.
TEST_F(WineProgram, AProgramThatCannotBeLoadedIsOneLineAndTheWindowStays) {
    const std::string missing = windowsPath(fs::temp_directory_path() / "tinkerloom-missing.ch8");
    ShownProgram shown = startShown({missing});
    ASSERT_FALSE(shown.window.empty());
    EXPECT_TRUE(waitFor("the line about the missing file", [&] {
        return programText(shown.process->standardError()) ==
               "cannot load program image \"" + missing + "\": no such file\n";
    })) << shown.process->standardError();
    const std::string failureTitle =
        "Tinkerloom - cannot load \"tinkerloom-missing.ch8\": no such file";
    std::string title;
    EXPECT_TRUE(waitFor("the title \"" + failureTitle + "\"",
                        [&] {
                            title = windowName(shown.window);
                            return title == failureTitle;
                        }))
        << "the title is \"" << title << '"';
    EXPECT_EQ(litPixelsAfter(shown.window, 1s), 0) << "no program runs";
    quitWithEscape(*shown.process, shown.window);
}

// With standard error in a file, as from Explorer or the Start menu where it goes nowhere, the
// line comes with a message box, and the program ends once the box is closed.
TEST_F(WineProgram, ABrokenShaderFileAtStartUpEndsWithExitCodeOneItsLineAndABox) {
    ScratchFolder folder;
    { std::ofstream(folder.path() / "shaders.fx") << "this is not HLSL\n"; }
    const std::unique_ptr<StartedProcess> process = start({}, folder.path());
    const std::vector<std::string> boxes =
        waitForWindows(process->id(), "^Tinkerloom cannot start$");
    ASSERT_EQ(boxes.size(), 1u) << "no box \"Tinkerloom cannot start\" within " << patience.count()
                                << " s; the program "
                                << (process->isRunning() ? "runs" : "has ended")
                                << "; standard error: " << process->standardError();
    EXPECT_TRUE(process->isRunning()) << "the box waits to be closed";
    runCommand(closeWindowPath + " " + boxes.front());
    EXPECT_EQ(process->waitForExit(patience), 1) << "the box was closed";
    const std::string error = programText(process->standardError());
    EXPECT_EQ(error.rfind("tinkerloom: cannot make the shaders: shaders.fx", 0), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

TEST_F(WineProgram, TheCloseButtonQuitsWithExitCodeZeroAndVersionPrints) {
    ShownProgram shown = startShown({});
    ASSERT_FALSE(shown.window.empty());
    runCommand(closeWindowPath + " " + shown.window);
    EXPECT_EQ(shown.process->waitForExit(patience), 0);

    const std::unique_ptr<StartedProcess> version = start({"--version"});
    EXPECT_EQ(version->waitForExit(patience), 0);
    EXPECT_EQ(programText(version->standardOutput()), "1.0.0.101\n");
}

// Waits until `condition` has held on every look for `hold`; false when it did not within
// `timeout`.
template <typename Condition>
bool heldFor(Condition condition, std::chrono::milliseconds hold,
             std::chrono::milliseconds timeout) {
    auto since = std::chrono::steady_clock::now();
    bool holding = false;
    return eventually(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (!condition()) {
                holding = false;
                return false;
            }
            if (!holding) {
                holding = true;
                since = now;
            }
            return now - since >= hold;
        },
        timeout);
}

TEST_F(WineProgram, EveryStartWithoutAProgramShowsTheEmptyMachinesPicture) {
    // The window was left white, as its class paints it, at about every other start (eight of
    // eight on a busy machine). Eight starts take about three minutes there.
    constexpr int starts = 8;
    const Colour white{255, 255, 255};
    for (int attempt = 1; attempt <= starts; ++attempt) {
        const std::unique_ptr<StartedProcess> process = start({});
        const std::vector<std::string> windows =
            waitForWindows(process->id(), mainWindowTitle, 60s);
        ASSERT_EQ(windows.size(), 1u) << "start " << attempt << " of " << starts
                                      << ": no main window; " << process->standardError();
        const std::string& window = windows.front();
        // The picture must come and stay: seen on every look for a second and a half.
        const bool shown = heldFor(
            [&] {
                const Screenshot shot = captureWindow(window);
                return shot.count(pixelOffScreenColour) + shot.count(clearScreenColour) > 10000;
            },
            1500ms, 60s);
        ASSERT_TRUE(shown) << "start " << attempt << " of " << starts
                           << " did not show the empty machine's picture within 60 s; the window "
                           << "shows " << pictureSummary(window) << ", "
                           << captureWindow(window).count(white) << " white";
        runCommand(closeWindowPath + " " + window);
        ASSERT_EQ(process->waitForExit(30s), 0) << "start " << attempt;
    }
}

TEST_F(WineProgram, VersionAndHelpAnswerFromCmdWithTheirOutputRedirected) {
    // cmd.exe keeps the blank before ">" in the program's command line.
    ScratchFolder folder;
    const struct {
        const char* option;
        const char* file;
        const char* begins;
    } cases[] = {{"--version", "v.txt", "1.0.0.101\n"}, {"--help", "h.txt", "Usage: tinkerloom "}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.option);
        StartedProcess command({wineCommand(), "cmd", "/c",
                                windowsPath(program()) + " " + entry.option + " > " + entry.file},
                               folder.path().string(), prefix->environment());
        ASSERT_EQ(command.waitForExit(60s), 0) << command.standardError();
        std::ifstream file(folder.path() / entry.file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        EXPECT_TRUE(programText(text).starts_with(entry.begins))
            << "the file holds \"" << text << "\"; standard error: " << command.standardError();
    }
}

// The command line arrives as one text; a word like an option that names no file is a usage
// error there too, answered on the console before any window opens.
TEST_F(WineProgram, AnUnknownOptionIsAUsageErrorFromCmdWithItsErrorRedirected) {
    ScratchFolder folder;
    const struct {
        const char* arguments;
        const char* error;
    } cases[] = {
        {"-v", "tinkerloom: unknown option -v\n"},
        // cmd.exe keeps the blank before "2>", which belongs to neither the path nor the option.
        {"pong.ch8 --bogus",
         "tinkerloom: unknown option --bogus in \"pong.ch8 --bogus\", which names no file\n"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.arguments);
        StartedProcess command({wineCommand(), "cmd", "/c",
                                windowsPath(program()) + " " + entry.arguments + " 2> e.txt"},
                               folder.path().string(), prefix->environment());
        EXPECT_EQ(command.waitForExit(60s), 2) << command.standardError();
        std::ifstream file(folder.path() / "e.txt", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        EXPECT_EQ(programText(text),
                  std::string(entry.error) + "Usage: tinkerloom [--rules NAME] [PATH]\n")
            << "standard error: " << command.standardError();
    }
}

// The server's top-level windows, the topmost first, as xdotool names them (decimal ids).
std::vector<std::string> stackingOrder() {
    std::vector<std::string> order;
    std::istringstream lines(runCommand("xwininfo -root -children").output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("0x");
        if (at == std::string::npos || line.find_first_not_of(' ') != at) {
            continue;
        }
        order.push_back(std::to_string(std::stoul(line.substr(at), nullptr, 16)));
    }
    return order;
}

// Whether `upper` is above `lower` among the top-level windows.
bool isAbove(const std::string& upper, const std::string& lower) {
    const std::vector<std::string> order = stackingOrder();
    const auto upperAt = std::find(order.begin(), order.end(), upper);
    const auto lowerAt = std::find(order.begin(), order.end(), lower);
    return upperAt != order.end() && lowerAt != order.end() && upperAt < lowerAt;
}

TEST_F(WineProgram, TheConfigDialogStaysAboveTheMainWindowWhenThatIsClicked) {
    ShownProgram shown = startShown({});
    ASSERT_FALSE(shown.window.empty());
    pressKey("F4");
    const std::vector<std::string> dialogs = waitForWindows(shown.process->id(), "^Config$", 20s);
    ASSERT_EQ(dialogs.size(), 1u) << "F4 opens Config";
    const std::string& dialog = dialogs.front();
    ASSERT_TRUE(
        waitFor("Config above the main window", [&] { return isAbove(dialog, shown.window); }));

    // A click low in the main window, where the dialog does not reach, as a user gives it: the
    // pointer only, nothing raised by the test. It makes the main window the focused one; a
    // click that a busy Wine missed is given again, every two seconds.
    const WindowGeometry geometry = windowGeometry(shown.window);
    const std::string click =
        "xdotool mousemove " + std::to_string(geometry.x + geometry.width / 2) + " " +
        std::to_string(geometry.y + geometry.height * 7 / 8) + " click 1 2>/dev/null";
    auto lastClick = std::chrono::steady_clock::now() - 1h;
    EXPECT_TRUE(waitFor("the main window to take the keyboard focus after a click", [&] {
        if (runCommand("xdotool getwindowfocus 2>/dev/null").output == shown.window + "\n") {
            return true;
        }
        if (std::chrono::steady_clock::now() - lastClick > 2s) {
            runCommand(click);
            lastClick = std::chrono::steady_clock::now();
        }
        return false;
    }));
    // Wine restacks its windows after the click: the dialog must be above in every look for a
    // second.
    EXPECT_TRUE(heldFor([&] { return isAbove(dialog, shown.window); }, 1s, 30s))
        << "Config stays above the main window for a second";
    runCommand(closeWindowPath + " " + shown.window);
    EXPECT_EQ(shown.process->waitForExit(30s), 0);
}

// --- The packages ----------------------------------------------------------------------------

fs::path onlyFileMatching(const fs::path& folder, const std::string& suffix) {
    fs::path found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("tinkerloom-") && name.ends_with(suffix)) {
            found = entry.path();
        }
    }
    return found;
}

// The notice the packages carry, as the zip and the installer's licence page show it: what the
// statically linked tinkerloom.exe contains and under which terms, and nothing of the Linux
// build's (glslang, manual pages), whose terms the Debian copyright file gives.
void expectTheWindowsNotice(const std::string& text, const std::string& where) {
    ASSERT_FALSE(text.empty()) << where;
    EXPECT_TRUE(text.starts_with("Tinkerloom 1.0.0.101 for Windows")) << where << ":\n" << text;
    const char* const namedThere[] = {"tinkerloom.exe",
                                      "tinkerloom-run.exe",
                                      "shaders.fx",
                                      "demo.ch8",
                                      "README.txt",
                                      "NOTICE.txt",
                                      "program-database-LICENSE.txt",
                                      "Copyright 2026 The Tinkerloom maintainers",
                                      "No licence to copy, modify or distribute Tinkerloom",
                                      "CHIP-8 database",
                                      "MIT licence",
                                      "libstdc++",
                                      "libgcc",
                                      "GCC Runtime Library Exception version 3.1",
                                      "winpthreads",
                                      "BSD-3-clause",
                                      "MinGW-w64 C runtime",
                                      "Zope Public License 2.1",
                                      "gdtoa",
                                      "Lucent licence",
                                      "libpng 1.6.39",
                                      "PNG Reference Library License version 2",
                                      "zlib 1.2.13",
                                      "zlib licence"};
    for (const char* named : namedThere) {
        EXPECT_NE(text.find(named), std::string::npos) << where << " does not name " << named;
    }
    for (const char* absent : {"glslang", "manual page", "man page", "copyright-format"}) {
        EXPECT_EQ(text.find(absent), std::string::npos)
            << where << " names " << absent << ", which the Windows build has not";
    }
}

TEST_F(WineProgram, ThePortableZipHoldsTheProgramsTheShadersTheDemoAReadmeAndTheNotice) {
    const fs::path zip = onlyFileMatching(windowsBuild(), ".zip");
    ASSERT_FALSE(zip.empty()) << "no zip in " << windowsBuild() << " (build the package target)";
    const CommandResult listing = runCommand("unzip -Z1 " + shellQuoted(zip.string()));
    ASSERT_EQ(listing.exitCode, 0);
    std::vector<std::string> files;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() != '/') {
            files.push_back(fs::path(line).filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"NOTICE.txt", "README.txt", "demo.ch8", "phosphor.fx",
                                        "program-database-LICENSE.txt", "shaders.fx",
                                        "tinkerloom-run.exe", "tinkerloom.exe"}));
    const CommandResult notice =
        runCommand("unzip -p " + shellQuoted(zip.string()) + " '*/NOTICE.txt'");
    ASSERT_EQ(notice.exitCode, 0);
    EXPECT_NE(notice.output.find("\r\n"), std::string::npos) << "Windows line ends";
    expectTheWindowsNotice(programText(notice.output), "the zip's NOTICE.txt");
}

// The installer's own resources: the program's icon and a version resource. Its licence page
// shows the Windows notice, as CPack's script for makensis names it.
TEST_F(WineProgram, TheInstallerCarriesOurIconVersionAndTheWindowsNotice) {
    const fs::path installer = onlyFileMatching(windowsBuild(), ".exe");
    ASSERT_FALSE(installer.empty()) << "no installer in " << windowsBuild();
    ScratchFolder folder;
    const std::string quoted = shellQuoted(installer.string());
    const fs::path icon = folder.path() / "installer.ico";
    ASSERT_EQ(
        runCommand("wrestool -x --type=14 " + quoted + " > " + shellQuoted(icon.string())).exitCode,
        0);
    const std::string images = runCommand("icotool -l " + shellQuoted(icon.string())).output;
    EXPECT_EQ(images,
              runCommand("icotool -l " +
                         shellQuoted((windowsBuild() / "resources" / "tinkerloom.ico").string()))
                  .output)
        << "the installer's icon images";
    EXPECT_NE(images.find("--width=256"), std::string::npos) << images;

    // The version resource's strings are UTF-16: their ASCII bytes, alone.
    std::string version;
    for (const char c : runCommand("wrestool -x --raw --type=16 " + quoted).output) {
        if (c >= 0x20 && c < 0x7F) {
            version += c;
        }
    }
    for (const char* expected : {"ProductName", "Tinkerloom", "ProductVersion", "1.0.0.101",
                                 "FileVersion", "LegalCopyright"}) {
        EXPECT_NE(version.find(expected), std::string::npos) << expected << " in " << version;
    }

    std::ifstream script(windowsBuild() / "_CPack_Packages" / "win64" / "NSIS" / "project.nsi");
    ASSERT_TRUE(script) << "CPack's script for makensis";
    std::string licencePage;
    for (std::string line; std::getline(script, line);) {
        if (const std::size_t at = line.find("MUI_PAGE_LICENSE \""); at != std::string::npos) {
            const std::size_t start = at + std::string("MUI_PAGE_LICENSE \"").size();
            licencePage = line.substr(start, line.find('"', start) - start);
        }
    }
    ASSERT_FALSE(licencePage.empty()) << "a licence page";
    EXPECT_EQ(fs::path(licencePage).filename(), "NOTICE.txt") << licencePage;
    expectTheWindowsNotice(programText(readFileText(licencePage)), "the licence page");
}

TEST_F(WineProgram, TheInstallerRunsSilentlyAndTheInstalledProgramShowsTheDemo) {
    const fs::path installer = onlyFileMatching(windowsBuild(), ".exe");
    ASSERT_FALSE(installer.empty()) << "no installer in " << windowsBuild();
    WinePrefix fresh("install");
    ASSERT_TRUE(fresh.started());
    const std::string folder = "C:\\Tinkerloom";
    {
        StartedProcess install({wineCommand(), installer.string(), "/S", "/D=" + folder}, "",
                               fresh.environment());
        ASSERT_EQ(install.waitForExit(patience), 0) << install.standardError();
    }
    const fs::path installed = fresh.path() / "drive_c" / "Tinkerloom";
    // The installer returns before its uninstaller copy is written out at times; wait for it.
    EXPECT_TRUE(waitFor("the uninstaller to be written out",
                        [&] { return fs::exists(installed / "Uninstall.exe"); }));
    for (const char* file :
         {"tinkerloom.exe", "tinkerloom-run.exe", "shaders.fx", "phosphor.fx", "demo.ch8",
          "README.txt", "NOTICE.txt", "program-database-LICENSE.txt"}) {
        EXPECT_TRUE(fs::exists(installed / file)) << file;
    }
    bool startMenuEntry = false;
    for (const auto& entry : fs::recursive_directory_iterator(fresh.path() / "drive_c")) {
        startMenuEntry = startMenuEntry || entry.path().filename() == "Tinkerloom.lnk";
    }
    EXPECT_TRUE(startMenuEntry) << "a Start menu entry";
    for (const char* extension : {".ch8", ".sc8", ".mc8"}) {
        StartedProcess query(
            {wineCommand(), "reg", "query", std::string("HKEY_CLASSES_ROOT\\") + extension, "/ve"},
            "", fresh.environment());
        EXPECT_EQ(query.waitForExit(patience), 0) << extension;
        EXPECT_NE(query.standardOutput().find("Tinkerloom.Program"), std::string::npos)
            << extension << " opens with Tinkerloom: " << query.standardOutput();
    }
    StartedProcess command({wineCommand(), "reg", "query",
                            "HKEY_CLASSES_ROOT\\Tinkerloom.Program\\shell\\open\\command", "/ve"},
                           "", fresh.environment());
    EXPECT_EQ(command.waitForExit(patience), 0);
    EXPECT_NE(command.standardOutput().find("tinkerloom.exe\" \"%1\""), std::string::npos)
        << command.standardOutput();

    // Add/Remove Programs shows the installed size, in KiB: that of the folder.
    std::uintmax_t installedBytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(installed)) {
        installedBytes += entry.is_regular_file() ? entry.file_size() : 0;
    }
    std::string sizeEntry;
    EXPECT_TRUE(eventually(
        [&] {
            StartedProcess size({wineCommand(), "reg", "query",
                                 "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                 "Tinkerloom",
                                 "/v", "EstimatedSize"},
                                "", fresh.environment());
            size.waitForExit(60s);
            sizeEntry = size.standardOutput();
            return sizeEntry.find("REG_DWORD") != std::string::npos;
        },
        60s))
        << "no EstimatedSize in the uninstall key: " << sizeEntry;
    const std::size_t hex = sizeEntry.find("0x");
    const unsigned long kibibytes =
        hex != std::string::npos ? std::stoul(sizeEntry.substr(hex), nullptr, 16) : 0;
    EXPECT_GE(kibibytes * 1024, installedBytes * 9 / 10) << sizeEntry;
    EXPECT_LE(kibibytes * 1024, installedBytes * 11 / 10 + 4096) << sizeEntry;

    // The installed program, started from another folder, with the installed demo.
    StartedProcess installedProgram(
        {wineCommand(), folder + "\\tinkerloom.exe", folder + "\\demo.ch8"},
        fs::temp_directory_path().string(), fresh.environment());
    const std::vector<std::string> windows = waitForWindows(installedProgram.id(), mainWindowTitle);
    ASSERT_EQ(windows.size(), 1u) << installedProgram.standardError();
    EXPECT_TRUE(waitForLit(ShownProgram{nullptr, windows.front()}, "the demo's picture",
                           [](int lit) { return lit > 200; }));
    quitWithEscape(installedProgram, windows.front());
}

// An open menu holds the main loop in the system's modal menu loop: no frame comes while it is
// open, and the machine itself records the pause (programs/longest_pause.asm draws the longest
// pause between two turns of its loop, in ticks of the delay timer, which counts on).
TEST_F(WineProgram, AnOpenMenuStopsInstructionsAndFramesUntilItCloses) {
    constexpr int pauseBeforeTheMenu = 60;
    constexpr int pauseOfTheMenu = 90; // ticks: 1.44 s of a timer that counts at its full rate
    // Held open longer than that pause needs at the full rate: the timer thread's 16 ms sleeps
    // run long under Wine on a busy machine, where 2 s counted as few as 87 ticks.
    constexpr auto menuHeldOpen = 4s;
    ShownProgram shown = startShown({windowsPath(TINKERLOOM_LONGEST_PAUSE_PROGRAM)});
    ASSERT_FALSE(shown.window.empty());
    std::optional<LongestPauseReading> first;
    std::optional<LongestPauseReading> reading;
    const auto read = [&] {
        reading = readLongestPause(captureWindow(shown.window));
        return reading.has_value();
    };
    ASSERT_TRUE(waitFor("the probe's dot to move, with no long pause yet", [&] {
        if (!read()) {
            return false;
        }
        if (!first || reading->longestPause >= pauseBeforeTheMenu) {
            first = reading;
            return false;
        }
        return reading->dotRow != first->dotRow;
    })) << (reading ? "longest pause " + std::to_string(reading->longestPause) : "not readable");

    pressKey("alt+f");
    // The menu is held open from when its popup shows, which on a busy machine can be a while
    // after the key: the time it stays open counts from there.
    ASSERT_FALSE(waitForMenuPopup(shown.process->id(), shown.window).empty())
        << "the File menu did not open";
    // A menu that is open keeps the picture still: a fixed time, then a look.
    ASSERT_TRUE(eventually(read, 20s)) << "the probe's picture beside the menu";
    const LongestPauseReading atOpen = *reading;
    std::this_thread::sleep_for(menuHeldOpen);
    ASSERT_TRUE(read()) << "the probe's picture beside the menu, held open";
    EXPECT_EQ(reading->dotRow, atOpen.dotRow) << "frames came while the menu was open";

    activate(shown.window); // the click closes the menu
    EXPECT_TRUE(waitFor("the machine's own record of the pause the menu made", [&] {
        return read() && reading->longestPause >= pauseOfTheMenu;
    })) << (reading ? "longest pause " + std::to_string(reading->longestPause) : "not readable");
    quitWithEscape(*shown.process, shown.window);
}

// The X server's keyboard layout for a while: the one before is set again at the end, so that
// the tests after this one on the same display (they run one at a time) type as before.
class LayoutOfTheDisplay {
public:
    LayoutOfTheDisplay() : previous_(currentLayout()) {}
    ~LayoutOfTheDisplay() {
        EXPECT_TRUE(setLayout(previous_.empty() ? "us" : previous_))
            << "the display's layout could not be set back";
    }
    LayoutOfTheDisplay(const LayoutOfTheDisplay&) = delete;
    LayoutOfTheDisplay& operator=(const LayoutOfTheDisplay&) = delete;

private:
    std::string previous_;
};

// Wine's X11 driver reads the X server's layout when the program starts and gives each key the
// scan code of its place: the keypad follows the place under every layout, as on Linux.
TEST_F(WineProgram, TheBlockUnderTheLeftHandIsTheKeypadOnEveryLayout) {
    const LayoutOfTheDisplay restore;
    for (const LayoutCase& layout : layoutCases) {
        SCOPED_TRACE(std::string("layout ") + layout.layout);
        ASSERT_TRUE(setLayout(layout.layout));
        ShownProgram shown = startShown({windowsPath(TINKERLOOM_HELD_KEYS_PROGRAM)});
        ASSERT_FALSE(shown.window.empty());
        ASSERT_TRUE(waitForHeldKeys(shown.window, {}, "the program's picture with no key held"));
        for (const LayoutKey& key : layout.keys) {
            SCOPED_TRACE(std::string("keysym ") + key.keysym);
            ASSERT_TRUE(xdotool({"keydown", key.keysym}));
            if (key.keypadKey >= 0) {
                EXPECT_TRUE(waitForHeldKeys(shown.window, {key.keypadKey},
                                            std::string("the program to see the keypad key of ") +
                                                key.keysym));
            } else {
                // The program looks at every key several times a second: after this while, a
                // key that it took for one of the block would show, and stay while it is held.
                // A picture caught mid-draw is read again.
                std::this_thread::sleep_for(1500ms);
                EXPECT_TRUE(waitForHeldKeys(shown.window, {},
                                            std::string(key.keysym) + " lies outside the block"));
            }
            ASSERT_TRUE(xdotool({"keyup", key.keysym}));
            EXPECT_TRUE(
                waitForHeldKeys(shown.window, {}, std::string("the release of ") + key.keysym));
        }
        quitWithEscape(*shown.process, shown.window);
    }
}

} // namespace
} // namespace tinkerloom::wine
