// The real program on an X desktop as many users have it: a window manager (openbox) and no
// compositor, so nothing keeps a window's picture but the program itself. Each test starts
// its own X server and window manager.
#include "core/machine.hpp"
#include "display/image_upkeep.hpp"
#include "session/program_file.hpp"
#include "testing/recording_presenter.hpp"
#include "tests/support/temporary_folder.hpp"
#include "tests/support/x_session.hpp"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace tinkerloom::e2e {
namespace {

using namespace tinkerloom::xsession;
using namespace std::chrono_literals;

// The program and its desktop entry in the build tree, or, where the package test names them,
// as a package installed them.
std::string fromEnvironment(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : otherwise;
}
const std::string programPath = fromEnvironment("TINKERLOOM_TEST_PROGRAM", TINKERLOOM_PROGRAM);
const std::string desktopEntryPath =
    fromEnvironment("TINKERLOOM_TEST_DESKTOP_FILE", TINKERLOOM_DESKTOP_FILE);
const std::filesystem::path romsFolder = TINKERLOOM_ROMS_DIR;
// "Tinkerloom", or "Tinkerloom - TITLE (PLATFORM)" while By program runs a known program.
const std::string mainWindowTitle = "^Tinkerloom( - .*)?$";

// Waits that a loaded machine under the sanitizers meets.
constexpr auto windowDeadline = xsession::patience;
constexpr auto pictureDeadline = windowDeadline;

// The file may be absent. Tests that need it look with std::filesystem::exists first and leave out
// the cases that load it.
std::filesystem::path ibmLogo() {
    return romsFolder / "chip8-test-suite" / "bin" / "2-ibm-logo.ch8";
}

// Asks the shell where a program is; the result is empty when it is not on the PATH. The name goes
// into the command unquoted, so it must be a plain word.
std::string executable(const std::string& name) {
    std::string path = runCommand("command -v " + name + " 2>/dev/null").output;
    // `command -v` ends its answer with a newline, which would otherwise become part of the path
    // handed to StartedProcess.
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) {
        path.pop_back();
    }
    return path;
}

// A private X server with openbox managing it; DISPLAY names it while this lives. Openbox
// reads `openboxConfig` (an rc.xml) when one is named, else its usual configuration.
class WindowManagerDesktop {
public:
    explicit WindowManagerDesktop(const std::filesystem::path& openboxConfig = {}) {
        const char* previous = std::getenv("DISPLAY");
        if (previous != nullptr) {
            previousDisplay_ = previous;
        }
        const std::string xvfb = executable("Xvfb");
        const std::string openbox = executable("openbox");
        if (xvfb.empty() || openbox.empty()) {
            unavailable_ = "Xvfb and openbox are needed (Debian packages xvfb and openbox)";
            return;
        }
        server_ = std::make_unique<StartedProcess>(
            std::vector<std::string>{xvfb, "-displayfd", "1", "-noreset", "-nolisten", "tcp",
                                     "-screen", "0", "1280x1024x24"});
        std::string number;
        eventually(
            [&] {
                const std::string output = server_->standardOutput();
                if (output.find('\n') == std::string::npos) {
                    return false;
                }
                number = output.substr(0, output.find('\n'));
                return true;
            },
            windowDeadline);
        if (number.empty()) {
            unavailable_ = "Xvfb told no display number within " +
                           std::to_string(windowDeadline.count()) +
                           " s: " + server_->standardError();
            return;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        std::vector<std::string> command{openbox, "--sm-disable"};
        if (!openboxConfig.empty()) {
            command.insert(command.end(), {"--config-file", openboxConfig.string()});
        }
        windowManager_ = std::make_unique<StartedProcess>(command);
        const bool managing = eventually(
            [] {
                return runCommand("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                           .output.find("window id") != std::string::npos;
            },
            windowDeadline);
        if (!managing) {
            unavailable_ = "openbox did not take over the display within " +
                           std::to_string(windowDeadline.count()) +
                           " s: " + windowManager_->standardError();
        }
    }

    // Lets go of the window manager before the server it is connected to, and puts DISPLAY back
    // last. This also runs after a constructor that stopped early, when either pointer may be
    // null.
    ~WindowManagerDesktop() {
        windowManager_.reset();
        server_.reset();
        if (previousDisplay_) {
            ::setenv("DISPLAY", previousDisplay_->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }

    // DISPLAY belongs to the whole process, so one object must own the change: a copy would
    // restore it a second time. Deleting the copy operations also leaves the class without moves.
    WindowManagerDesktop(const WindowManagerDesktop&) = delete;
    WindowManagerDesktop& operator=(const WindowManagerDesktop&) = delete;

    // Empty means that the desktop is up. Ask before starting anything on it, as SetUp does.
    const std::string& unavailable() const { return unavailable_; }

private:
    // Empty when DISPLAY was not set at all, in which case the destructor unsets it instead of
    // leaving an empty value.
    std::optional<std::string> previousDisplay_;
    std::unique_ptr<StartedProcess> server_;
    std::unique_ptr<StartedProcess> windowManager_;
    std::string unavailable_;
};

// The client area: the main window's one child window, and where the screen shows it.
struct ClientArea {
    // The id in hexadecimal, as xwininfo prints it.
    std::string window;
    WindowGeometry geometry;
};

// Parses the text of xwininfo and returns the first child listed. Nothing comes back when the
// window is gone, has no child, or the line does not read as expected; callers treat that as a
// capture that failed and try again.
std::optional<ClientArea> clientAreaOf(const std::string& mainWindow) {
    // xwininfo lists each child as: 0x40000a "name": ("instance" "class")  WxH+x+y  +X+Y, the
    // last pair on the screen.
    std::istringstream tree(
        runCommand("xwininfo -children -id " + mainWindow + " 2>/dev/null").output);
    // The lines above the list also hold 0x ids, those of the window itself, the root and the
    // parent. Ids count only after the line that says "1 child:". After "0 children." no further
    // id follows, and the function ends with nothing.
    bool inChildren = false;
    for (std::string line; std::getline(tree, line);) {
        if (line.find("child") != std::string::npos) {
            inChildren = true;
            continue;
        }
        const std::size_t id = line.find("0x");
        if (!inChildren || id == std::string::npos) {
            continue;
        }
        ClientArea area;
        area.window = line.substr(id, line.find_first_of(" \t", id) - id);
        // The last parenthesis, because a window's name may contain some of its own. The geometry
        // follows it.
        const std::size_t size = line.find_last_of(')');
        char separator = 0;
        int relativeX = 0;
        int relativeY = 0;
        std::istringstream geometry(line.substr(size + 1));
        // From "640x452+0+0  +1+22" this takes 640, 'x', 452, 0, 0, 1 and 22. The plus signs need
        // no reading of their own: extraction accepts a sign as part of an int. The first pair is
        // relative to the parent and is dropped.
        geometry >> area.geometry.width >> separator >> area.geometry.height >> relativeX >>
            relativeY >> area.geometry.x >> area.geometry.y;
        if (!geometry || separator != 'x') {
            return std::nullopt;
        }
        return area;
    }
    return std::nullopt;
}

// What the screen shows where the client area is: other windows over it included.
Screenshot captureClientArea(const std::string& mainWindow) {
    // Looked up anew for each capture, so the crop follows a window that has been moved or resized
    // since the last one.
    const std::optional<ClientArea> area = clientAreaOf(mainWindow);
    if (!area || area->geometry.width <= 0) {
        return {};
    }
    const WindowGeometry& at = area->geometry;
    // Crops the root window instead of capturing the child, which is how a dialog or menu lying
    // over it gets into the shot. The timeout keeps a hung import from blocking the test, and
    // -depth 8 gives one byte per colour channel.
    const CommandResult shot =
        runCommand("timeout 20 import -silent -window root -crop " + std::to_string(at.width) +
                   "x" + std::to_string(at.height) + "+" + std::to_string(at.x) + "+" +
                   std::to_string(at.y) + " -depth 8 ppm:- 2>/dev/null");
    Screenshot picture = parsePpm(shot.output);
    // A crop that runs over the edge of the screen comes out smaller, and a failed import gives no
    // picture of this size. Both become the empty screenshot, which callers recognise by its width
    // of 0.
    if (picture.width != at.width || picture.height != at.height) {
        return {};
    }
    return picture;
}

// Shots of different sizes count as differing in every pixel of both. An empty capture against one
// of 640x452 therefore gives 289280 and can never pass for a restored picture.
int differingPixels(const Screenshot& a, const Screenshot& b) {
    if (a.width != b.width || a.height != b.height) {
        return a.width * a.height + b.width * b.height;
    }
    int differing = 0;
    // Three bytes a pixel. The sizes are equal here, so one index serves both shots.
    for (std::size_t k = 0; k + 2 < a.rgb.size(); k += 3) {
        differing +=
            a.rgb[k] != b.rgb[k] || a.rgb[k + 1] != b.rgb[k + 1] || a.rgb[k + 2] != b.rgb[k + 2]
                ? 1
                : 0;
    }
    return differing;
}

// The client area once two captures in a row agree.
Screenshot settledClientArea(const std::string& mainWindow) {
    Screenshot previous = captureClientArea(mainWindow);
    Screenshot settled;
    eventually(
        [&] {
            std::this_thread::sleep_for(300ms);
            Screenshot now = captureClientArea(mainWindow);
            // Two failed captures are both empty and would agree with each other, hence the test
            // of the width.
            const bool same = now.width > 0 && now == previous;
            // Kept after a mismatch too, so that each capture is compared with its direct
            // predecessor. `now` is moved from here, which is why `settled` is copied from
            // `previous`.
            previous = std::move(now);
            if (same) {
                settled = previous;
            }
            return same;
        },
        pictureDeadline);
    return settled;
}

// The machine's picture on the screen: within the 4:3 rectangle that fits the client area
// only the two default colours, outside it only the clear colour, and each logical pixel of
// the 64 x 32 screen in the colour the machine gives it.
struct PictureCheck {
    int foreignPixels = 0;      // of none of the three colours
    int misplacedPixels = 0;    // a picture colour outside the rectangle, or the reverse
    int wrongLogicalPixels = 0; // of the 64 x 32
    // Where the first fault was and its colour; empty when all three counts are 0.
    std::string firstProblem;
};

// Goes over the shot twice: each screen pixel for its colour and place, then the centre of each
// logical pixel against the machine's own image. The shot must not be empty, so callers test its
// width beforehand.
PictureCheck checkPicture(const Screenshot& shot, const FrameImage& machinePicture) {
    PictureCheck check;
    const double width = shot.width;
    const double height = shot.height;
    double left = 0;
    double top = 0;
    double pictureWidth = width;
    double pictureHeight = height;
    // Compares the proportions without dividing. For 900x400, 2700 > 1600: the area is too wide,
    // so the picture is 533.3 wide and starts at 183.3. For 400x700, 1200 < 2800: the picture is
    // 300 high and starts at 200.
    if (width * 3 > height * 4) {
        pictureWidth = height * 4 / 3;
        left = (width - pictureWidth) / 2;
    } else {
        pictureHeight = width * 3 / 4;
        top = (height - pictureHeight) / 2;
    }
    const auto note = [&](int x, int y, const char* what) {
        if (check.firstProblem.empty()) {
            const Colour colour = shot.at(x, y);
            check.firstProblem = std::string(what) + " at " + std::to_string(x) + "," +
                                 std::to_string(y) + ": " + std::to_string(colour.red) + "," +
                                 std::to_string(colour.green) + "," + std::to_string(colour.blue);
        }
    };
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const Colour pixel = shot.at(x, y);
            // Tolerance 0: the colours must match exactly, so a blended or smoothed edge shows up
            // as foreign.
            const bool clear = closeTo(pixel, clearScreenColour, 0);
            const bool picture =
                closeTo(pixel, pixelOnScreenColour, 0) || closeTo(pixel, pixelOffScreenColour, 0);
            if (!clear && !picture) {
                ++check.foreignPixels;
                note(x, y, "a colour of neither the picture nor its surround");
                // A foreign pixel is counted once and not judged by its place as well.
                continue;
            }
            // Pixels within one of the rectangle's edges may go either way.
            const bool inside = x > left + 1 && x < left + pictureWidth - 2 && y > top + 1 &&
                                y < top + pictureHeight - 2;
            // Between `inside` and `outside` lies a band where either colour passes, as the edge
            // may fall within a pixel. In a 640x452 area the picture runs from 18.67 to 621.33:
            // columns 20 to 619 are inside, up to 17 and from 622 on are outside, and 18, 19, 620
            // and 621 are free.
            const bool outside =
                x < left - 1 || x > left + pictureWidth || y < top - 1 || y > top + pictureHeight;
            if ((inside && clear) || (outside && picture)) {
                ++check.misplacedPixels;
                note(x, y, inside ? "the surround inside the picture" : "the picture outside");
            }
        }
    }
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The centre texel of the logical pixel's 4 x 6 block of the 256 x 192 image.
            const int texelX = x * 4 + 2;
            const int texelY = y * 6 + 3;
            // The low byte of an image entry is its index in the palette. Logical pixel 10,5 has
            // its centre at texel 42,33, which is entry 33 * 256 + 42 = 8490.
            const std::uint32_t index = machinePicture.image[texelY * 256 + texelX] & 0xFF;
            const bool lit = machinePicture.palette[index] == pixelOnColour;
            // Scales the middle of the texel into the fitted rectangle and truncates. In a 900x400
            // area, texel 42,33 lands on 183.3 + 42.5 * 533.3 / 256 = 271 and 33.5 * 400 / 192 =
            // 69.
            const int screenX = static_cast<int>(left + (texelX + 0.5) * pictureWidth / 256);
            const int screenY = static_cast<int>(top + (texelY + 0.5) * pictureHeight / 192);
            if (!closeTo(shot.at(screenX, screenY),
                         lit ? pixelOnScreenColour : pixelOffScreenColour, 0)) {
                ++check.wrongLogicalPixels;
                note(screenX, screenY, "a logical pixel in the wrong colour");
            }
        }
    }
    return check;
}

// The command line that shows the IBM logo as machinePicture draws it: by the default rules.
std::vector<std::string> logoByTheDefaultRules() {
    return {"--rules", "tinkerloom", ibmLogo().string()};
}

// The picture the program shows: the IBM logo after it has drawn it, or the empty machine.
FrameImage machinePicture(bool withLogo) {
    // Runs the same machine code inside the test to get the expected image, with no window
    // involved. The presenter is declared before the machine, which is built on it, and so
    // outlives it.
    RecordingPresenter expected;
    auto machine = std::make_unique<Machine>(expected.frame, expected);
    if (withLogo) {
        EXPECT_TRUE(loadProgram(*machine, ibmLogo().string()));
    }
    reset(*machine);
    if (withLogo) {
        // The exact number does not matter as long as the logo is complete: from then on the
        // program jumps to itself and the picture no longer changes.
        for (int instruction = 0; instruction < 500; ++instruction) {
            executeInstruction(*machine);
        }
    }
    // Drawing leaves the image behind the display memory until a frame is presented.
    updateFrameImage(*machine);
    return expected.frame;
}

// What a check found, for a failure's message.
std::string describeCheck(const Screenshot& shot, const PictureCheck& check) {
    return "client area " + std::to_string(shot.width) + "x" + std::to_string(shot.height) + ": " +
           std::to_string(check.foreignPixels) + " pixels of a foreign colour, " +
           std::to_string(check.misplacedPixels) + " misplaced, " +
           std::to_string(check.wrongLogicalPixels) +
           " logical pixels wrong; first: " + check.firstProblem + "; " + describeColours(shot);
}

// Waits until the client area shows exactly `picture`: a window that has only just come up
// may stand still, black, before its first frame is presented. The failure says what the
// client area showed last.
::testing::AssertionResult pictureShown(const std::string& mainWindow, const FrameImage& picture) {
    // Declared outside the lambda so that the failure message can describe the last attempt.
    Screenshot shot;
    PictureCheck check;
    ::testing::AssertionResult shown = waitFor(
        "the machine's picture, exactly, in the client area",
        [&] {
            shot = captureClientArea(mainWindow);
            // A failed capture is simply tried again; checkPicture is not given an empty shot.
            if (shot.width == 0) {
                return false;
            }
            check = checkPicture(shot, picture);
            // None of the counts can be negative, so the sum is 0 only when each of them is.
            return check.foreignPixels + check.misplacedPixels + check.wrongLogicalPixels == 0;
        },
        pictureDeadline);
    if (!shown) {
        shown << "; " << describeCheck(shot, check);
    }
    return shown;
}

// Waits until the client area shows the whole IBM logo, which the program draws within its
// first instructions before it only jumps to itself.
::testing::AssertionResult logoShown(const std::string& mainWindow) {
    return pictureShown(mainWindow, machinePicture(true));
}

class UnderAWindowManager : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, so a computer without Xvfb or openbox
    // reports a skip and not a failure.
    void SetUp() override {
        desktop_ = std::make_unique<WindowManagerDesktop>();
        if (!desktop_->unavailable().empty()) {
            GTEST_SKIP() << desktop_->unavailable();
        }
    }

    // Ends the desktop and starts another, openbox reading this configuration; empty, or why
    // the new one cannot be used.
    std::string restartDesktop(const std::filesystem::path& openboxConfig) {
        desktop_.reset();
        desktop_ = std::make_unique<WindowManagerDesktop>(openboxConfig);
        return desktop_->unavailable();
    }

    // Runs after the test body has returned and its local variables are destroyed, so the desktop
    // outlasts the Shown objects.
    void TearDown() override { desktop_.reset(); }

    struct Shown {
        std::unique_ptr<StartedProcess> process;
        std::string window; // empty when none came up (a failure has been added)
    };

    static Shown start(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{programPath};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Shown shown{std::make_unique<StartedProcess>(command), ""};
        // A program that has ended shows no window later: the wait ends with it.
        std::vector<std::string> windows;
        const ::testing::AssertionResult shows = waitFor(
            "the main window",
            [&] {
                const bool running = shown.process->isRunning();
                windows = visibleWindows(shown.process->id(), mainWindowTitle);
                return !windows.empty() || !running;
            },
            windowDeadline);
        if (windows.empty()) {
            ADD_FAILURE() << (shows ? "the program ended without a main window"
                                    : "no main window within " +
                                          std::to_string(windowDeadline.count()) + " s")
                          << "; standard error: " << shown.process->standardError();
            return shown;
        }
        shown.window = windows.front();
        return shown;
    }

    // Escape in the main window ends the program when no dialog is open. The program must exit
    // with 0 and have written nothing to standard error, so a sanitizer's report or a toolkit's
    // warning fails the test too. A failed ASSERT leaves this function, not the test that called
    // it.
    static void quit(Shown& shown) {
        ASSERT_TRUE(pressKeyIn(shown.window, "Escape"));
        EXPECT_EQ(shown.process->waitForExit(windowDeadline), 0);
        EXPECT_EQ(shown.process->standardError(), "");
    }

private:
    std::unique_ptr<WindowManagerDesktop> desktop_;
};

TEST_F(UnderAWindowManager, ADialogOpenedOverThePictureAndClosedLeavesExactlyThePicture) {
    const bool haveLogo = std::filesystem::exists(ibmLogo());
    const struct {
        const char* name;
        bool paused; // a program loaded and stopped; otherwise none
        const char* open;
        const char* dialogTitle; // nullptr: a menu
        bool closeFromMainWindow;
    } cases[] = {
        {"Open ROM with no program", false, "F1", "^Open ROM$", false},
        {"the Run menu with no program", false, "alt+r", nullptr, false},
        {"Open ROM while paused", true, "F1", "^Open ROM$", false},
        {"the Run menu while paused", true, "alt+r", nullptr, false},
        {"Config while paused", true, "F4", "^Config$", true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        if (entry.paused && !haveLogo) {
            std::cout << "skipped: conformance programs not found in " << romsFolder << '\n';
            continue;
        }
        Shown shown = start(entry.paused ? logoByTheDefaultRules() : std::vector<std::string>{});
        ASSERT_FALSE(shown.window.empty());
        ASSERT_TRUE(pictureShown(shown.window, machinePicture(entry.paused)))
            << "the first picture never showed whole";
        if (entry.paused) {
            ASSERT_TRUE(pressKeyIn(shown.window, "F2"));
        }
        const Screenshot picture = settledClientArea(shown.window);
        ASSERT_GT(picture.width, 0) << "the picture never stood still";
        const PictureCheck before = checkPicture(picture, machinePicture(entry.paused));
        EXPECT_EQ(before.foreignPixels + before.misplacedPixels + before.wrongLogicalPixels, 0)
            << "before the dialog: " << before.firstProblem;

        // Sent once, when the main window has the focus: alt+r opens and closes the menu.
        ASSERT_TRUE(pressKeyIn(shown.window, entry.open));
        std::vector<std::string> dialogs;
        if (entry.dialogTitle != nullptr) {
            dialogs = waitForWindows(shown.process->id(), entry.dialogTitle, windowDeadline);
            EXPECT_FALSE(dialogs.empty())
                << "; the program's windows: "
                << ::testing::PrintToString(visibleWindows(shown.process->id(), ".*"));
        }
        int covering = 0;
        const bool covered = eventually(
            [&] {
                covering = differingPixels(captureClientArea(shown.window), picture);
                return covering > 1000;
            },
            pictureDeadline);
        ASSERT_TRUE(covered) << "the dialog never covered the picture (" << covering
                             << " pixels differed last): the case shows nothing";

        if (entry.closeFromMainWindow) {
            ASSERT_TRUE(pressKeyIn(shown.window, "Escape"));
        } else if (!dialogs.empty()) {
            ASSERT_TRUE(pressKeyIn(dialogs.front(), "Escape"));
        } else {
            pressKey("Escape"); // the menu holds the keyboard
        }
        int differing = -1;
        const bool restored = eventually(
            [&] {
                differing = differingPixels(captureClientArea(shown.window), picture);
                return differing == 0;
            },
            pictureDeadline);
        ASSERT_TRUE(restored) << differing << " pixels still differ from the picture "
                              << pictureDeadline.count() << " s after the dialog closed"
                              << (shown.process->isRunning() ? "" : "; the program has ended");
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(differingPixels(captureClientArea(shown.window), picture), 0)
            << "the picture did not stay";
        quit(shown);
    }
}

TEST_F(UnderAWindowManager, AResizeWhilePausedShowsThePictureFittedWithItsSurroundAndNothingElse) {
    const bool haveLogo = std::filesystem::exists(ibmLogo());
    for (const bool withProgram : {true, false}) {
        SCOPED_TRACE(withProgram ? "paused program" : "no program");
        if (withProgram && !haveLogo) {
            std::cout << "skipped: conformance programs not found in " << romsFolder << '\n';
            continue;
        }
        Shown shown = start(withProgram ? logoByTheDefaultRules() : std::vector<std::string>{});
        ASSERT_FALSE(shown.window.empty());
        if (withProgram) {
            ASSERT_TRUE(logoShown(shown.window)) << "the logo never showed whole";
            ASSERT_TRUE(pressKeyIn(shown.window, "F2"));
            ASSERT_GT(settledClientArea(shown.window).width, 0);
        }
        const FrameImage expected = machinePicture(withProgram);
        for (const auto& size : {std::pair{900, 400}, std::pair{400, 700}, std::pair{1000, 760},
                                 std::pair{641, 479}}) {
            // Plain names, not a structured binding: the lambda below captures them.
            const int width = size.first;
            const int height = size.second;
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            runCommand("xdotool windowsize " + shown.window + " " + std::to_string(width) + " " +
                       std::to_string(height) + " 2>/dev/null");
            Screenshot shot;
            PictureCheck check;
            const bool shows = eventually(
                [&] {
                    shot = captureClientArea(shown.window);
                    if (shot.width != width) {
                        return false;
                    }
                    check = checkPicture(shot, expected);
                    return check.foreignPixels + check.misplacedPixels + check.wrongLogicalPixels ==
                           0;
                },
                pictureDeadline);
            EXPECT_TRUE(shows) << "client area " << shot.width << "x" << shot.height << ": "
                               << check.foreignPixels << " pixels of a foreign colour, "
                               << check.misplacedPixels << " misplaced, "
                               << check.wrongLogicalPixels
                               << " logical pixels wrong; first: " << check.firstProblem;
        }
        quit(shown);
    }
}

// The frame the window manager puts around the window: left, right, top, bottom.
std::optional<std::array<int, 4>> frameExtents(const std::string& window) {
    // A window with the property gives a line such as "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 22,
    // 1". Without it xprop prints no equals sign, and the result is nothing until the window
    // manager has set it.
    const std::string property =
        runCommand("xprop -id " + window + " _NET_FRAME_EXTENTS 2>/dev/null").output;
    const std::size_t equals = property.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    std::array<int, 4> extents{};
    char comma = 0;
    std::istringstream values(property.substr(equals + 1));
    values >> extents[0] >> comma >> extents[1] >> comma >> extents[2] >> comma >> extents[3];
    if (!values) {
        return std::nullopt;
    }
    return extents;
}

TEST_F(UnderAWindowManager, TheWindowStartsAt640By480OuterSizeWhileTheMachineIsBusy) {
    // Two processes that keep both processors busy, so that the window manager and the
    // program come to each step at different moments from one start to the next.
    std::vector<std::unique_ptr<StartedProcess>> busy;
    for (int process = 0; process < 2; ++process) {
        busy.push_back(std::make_unique<StartedProcess>(
            std::vector<std::string>{"/bin/sh", "-c", "while :; do :; done"}));
    }
    // Repeated because the order of events between program and window manager varies: one good
    // start would prove little.
    constexpr int starts = 6;
    for (int start = 1; start <= starts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        // The class name is needed here, as the loop counter `start` hides the function of the
        // same name.
        Shown shown = UnderAWindowManager::start({});
        ASSERT_FALSE(shown.window.empty());
        WindowGeometry inner;
        std::optional<std::array<int, 4>> frame;
        // Writes to `inner` and `frame` outside it, so the messages show the last measurement.
        // With a frame of 1, 1, 22, 1 an inner size of 638x457 gives 640x480. An unknown frame
        // gives 0x0, which never matches, so the wait goes on.
        const auto outerSize = [&] {
            inner = windowGeometry(shown.window);
            frame = frameExtents(shown.window);
            return frame ? std::pair{inner.width + (*frame)[0] + (*frame)[1],
                                     inner.height + (*frame)[2] + (*frame)[3]}
                         : std::pair{0, 0};
        };
        const bool reached = eventually(
            [&] {
                return outerSize() == std::pair{640, 480};
            },
            pictureDeadline);
        EXPECT_TRUE(reached) << "window " << inner.width << "x" << inner.height << ", frame "
                             << (frame ? std::to_string((*frame)[0]) + "," +
                                             std::to_string((*frame)[1]) + "," +
                                             std::to_string((*frame)[2]) + "," +
                                             std::to_string((*frame)[3])
                                       : std::string("not told"));
        // And it stays so once the window manager has settled.
        std::this_thread::sleep_for(1s);
        // Measured anew, so a late resize by either side is caught even though the size was right
        // once.
        EXPECT_EQ(outerSize(), (std::pair{640, 480}))
            << "window " << inner.width << "x" << inner.height;
        quit(shown);
    }
}

// The value of `key` in a desktop entry, or empty.
std::string desktopEntryValue(const std::filesystem::path& entry, const std::string& key) {
    // A file that cannot be opened yields no lines and so an empty value, the same as a missing
    // key. Group headers are not looked at: the first match anywhere in the file wins.
    std::ifstream file(entry);
    for (std::string line; std::getline(file, line);) {
        // True only when the line starts with the key and its equals sign. For "StartupWMClass"
        // the value begins after 15 characters, and spaces around it are kept.
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return "";
}

TEST_F(UnderAWindowManager, TheWindowsClassIsTheDesktopEntrysWhateverTheProgramFileIsCalled) {
    const std::string startupClass = desktopEntryValue(desktopEntryPath, "StartupWMClass");
    ASSERT_FALSE(startupClass.empty()) << "no StartupWMClass in " << desktopEntryPath;
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tinkerloom-window-class-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path renamed = folder / "chip8-player";
    // Both paths lead to the same file, so a class derived from the name the program was started
    // by would differ in the second round.
    std::filesystem::create_symlink(programPath, renamed);
    for (const std::string& program : {programPath, renamed.string()}) {
        SCOPED_TRACE(program);
        StartedProcess process({program});
        const std::vector<std::string> windows =
            waitForWindows(process.id(), mainWindowTitle, windowDeadline);
        ASSERT_FALSE(windows.empty()) << process.standardError();
        // WM_CLASS(STRING) = "instance", "class"
        const std::string property =
            runCommand("xprop -id " + windows.front() + " WM_CLASS 2>/dev/null").output;
        // The leading comma ties the match to the second string, the class, and the closing quote
        // to its whole length. A match in the instance name alone does not count.
        EXPECT_NE(property.find(", \"" + startupClass + "\""), std::string::npos) << property;
        ASSERT_TRUE(pressKeyIn(windows.front(), "Escape"));
        EXPECT_EQ(process.waitForExit(windowDeadline), 0);
    }
    // Removes the link itself, not the program it points to.
    std::filesystem::remove_all(folder);
}

// The work area as the window manager tells it (the first desktop's _NET_WORKAREA): x, y,
// width, height.
std::optional<std::array<int, 4>> workArea() {
    const std::string property = runCommand("xprop -root _NET_WORKAREA 2>/dev/null").output;
    const std::size_t equals = property.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    std::array<int, 4> area{};
    char comma = 0;
    std::istringstream values(property.substr(equals + 1));
    values >> area[0] >> comma >> area[1] >> comma >> area[2] >> comma >> area[3];
    if (!values) {
        return std::nullopt;
    }
    return area;
}

std::string describe(const WindowGeometry& at) {
    return std::to_string(at.width) + "x" + std::to_string(at.height) + " at " +
           std::to_string(at.x) + "," + std::to_string(at.y);
}

// The window asks to open with its frame at the top left of the work area; openbox honours a
// position that a program asks for. Where the frame is comes from the X server (the frame
// window's absolute position), not from the client area less the frame's extents: a client
// area placed at the corner itself puts the title bar off the screen, and xdotool, which
// shifts the client's position by the frame, would report that as the frame at the corner.
TEST_F(UnderAWindowManager, TheWindowOpensWithItsFrameAtTheTopLeftOfTheWorkArea) {
    const struct {
        const char* name;
        int left; // openbox's margins, which the work area leaves free
        int top;
    } cases[] = {
        {"the whole screen", 0, 0},
        {"a work area inset by margins", 30, 40},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::optional<support::TemporaryFolder> folder;
        if (entry.left != 0 || entry.top != 0) {
            folder.emplace();
            const std::string config =
                folder->write("rc.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                                        "  <margins><top>" +
                                            std::to_string(entry.top) + "</top><left>" +
                                            std::to_string(entry.left) +
                                            "</left><bottom>0</bottom><right>0</right></margins>\n"
                                            "</openbox_config>\n");
            const std::string unavailable = restartDesktop(config);
            ASSERT_EQ(unavailable, "");
        }
        std::optional<std::array<int, 4>> area;
        ASSERT_TRUE(waitFor(
            "the work area to begin at " + std::to_string(entry.left) + "," +
                std::to_string(entry.top),
            [&] {
                area = workArea();
                return area && (*area)[0] == entry.left && (*area)[1] == entry.top;
            },
            windowDeadline))
            << "; it is "
            << (area ? std::to_string((*area)[0]) + "," + std::to_string((*area)[1])
                     : std::string("not told"));

        Shown shown = start({});
        ASSERT_FALSE(shown.window.empty());
        WindowGeometry frame;
        const auto atTheCorner = [&] {
            frame = frameGeometry(shown.window);
            return frame.width > 0 && frame.x == entry.left && frame.y == entry.top;
        };
        EXPECT_TRUE(
            waitFor("the frame at " + std::to_string(entry.left) + "," + std::to_string(entry.top),
                    atTheCorner, windowDeadline))
            << "; the frame is " << describe(frame) << " (xdotool puts the client area "
            << describe(windowGeometry(shown.window)) << ")";
        // And it stays there once the window manager has settled.
        std::this_thread::sleep_for(1s);
        EXPECT_TRUE(atTheCorner()) << "a second later the frame is " << describe(frame);
        quit(shown);
    }
}

} // namespace
} // namespace tinkerloom::e2e
