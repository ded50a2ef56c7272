/*
 * Drives the real program as a desktop user would and checks what its windows show. A folder
 * object prepares the shader file and the files to load; a session object starts the program there
 * and remembers its process id, process pointer and main window, which the later actions and waits
 * rely on, so start comes first. Actions go out as keys, xdotool commands or drops, and waits poll
 * the window list or screenshots until a test holds. Most of these calls return a gtest result,
 * and a failed one carries a description of the program's windows and standard error.
 */
#include "desktop_session.hpp"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tinkerloom::soak {

namespace fs = std::filesystem;

// Just the exact text "1" switches the full lengths on: unset, empty, "true" or "01" all give
// false. The null test has to come first, because building a std::string from a null pointer is
// undefined.
bool fullSoak() {
    const char* full = std::getenv("TINKERLOOM_SOAK_FULL");
    return full != nullptr && std::string(full) == "1";
}

const std::vector<std::uint8_t>& movingBlockProgram() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good. The jumps and the block's address are absolute for a load at 200: thirteen two-byte
    // instructions take 26 bytes, hence the block at 21A. Adding or removing an instruction means
    // correcting A21A and any jump past that point. Drawing flips pixels, which is why the same
    // D018 both shows and erases the block.
    static const std::vector<std::uint8_t> program{
        0x00, 0xE0,                                     // 200: clear the screen
        0xA2, 0x1A,                                     // 202: I = the block at 21A
        0x60, 0x00,                                     // 204: V0 = 0, the column
        0x61, 0x10,                                     // 206: V1 = 16, the row
        0xD0, 0x18,                                     // 208: draw the block
        0x62, 0x03,                                     // 20A: V2 = 3
        0xF2, 0x15,                                     // 20C: delay timer = 3 ticks
        0xF3, 0x07,                                     // 20E: V3 = delay timer
        0x33, 0x00,                                     // 210: skip the jump once it reads 0
        0x12, 0x0E,                                     // 212: back to 20E
        0xD0, 0x18,                                     // 214: erase the block
        0x70, 0x01,                                     // 216: one column to the right
        0x12, 0x08,                                     // 218: draw it there
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // 21A: the block
    };
    return program;
}

// Puts the shader file in place at once, so a program started in a new folder finds it without a
// further call.
SoakFolder::SoakFolder() {
    restoreShaderFile();
}

namespace {

void makeSparseFile(const std::string& path, off_t size) {
    // Opened without O_TRUNC, so bytes already in the file survive; writeLargestProgram depends on
    // this to keep its program at the start.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (descriptor >= 0) {
        // Growing a file this way fills the new part with zeros that normally take no disk space,
        // so about 32 MiB costs next to nothing to make.
        if (ftruncate(descriptor, size) != 0) {
            std::perror("ftruncate");
        }
        close(descriptor);
    }
}

// 0x1FFFE00 is 33553920, the figure quoted in the "larger than" reason below; the two must change
// together. A file of this size should load, and one of 33553921 bytes should be refused.
constexpr off_t largestProgramSize = 0x1FFFE00;

} // namespace

std::vector<BadFile> SoakFolder::makeBadFiles() const {
    const std::string folder = (path() / "a folder").string();
    fs::create_directories(folder);
    const std::string fifo = (path() / "fifo").string();
    mkfifo(fifo.c_str(), 0644);
    const std::string tooLarge = (path() / "too large.ch8").string();
    makeSparseFile(tooLarge, largestProgramSize + 1);
    const std::string unreadable = write("unreadable.ch8", movingBlockProgram());
    // Done after the write, since the contents could not be written by an ordinary user once the
    // permissions are gone. Root could still read the file, which Desktop::start prevents by
    // dropping capabilities.
    fs::permissions(unreadable, fs::perms::none);
    return {
        {"missing", (path() / "missing.ch8").string(), "no such file"},
        {"directory", folder, "not a regular file"},
        {"FIFO", fifo, "not a regular file"},
        {"device", "/dev/zero", "not a regular file"},
        {"one byte too large", tooLarge, "larger than 33553920 bytes"},
        {"no read permission", unreadable, "permission denied"},
    };
}

std::string SoakFolder::writeLargestProgram() const {
    // The real program goes in first and the file is then stretched to the limit, so it runs the
    // moving block with zeros behind it.
    const std::string largest = write("largest.ch8", movingBlockProgram());
    makeSparseFile(largest, largestProgramSize);
    return largest;
}

// Replaces the whole file with exactly these bytes: the old text is cut off, nothing is
// translated, and zero bytes inside the string are kept because the length is passed. The stream
// closes on return, so the program can read the result straight after the call.
void SoakFolder::writeShaderFile(const std::string& bytes) const {
    std::ofstream out(path() / "shaders.fx", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void SoakFolder::restoreShaderFile() const {
    // With an error code passed in, a failed copy does not throw; the folder then keeps whatever
    // shader file it had. Overwriting has to be asked for, as the copy otherwise fails when the
    // file exists, which is the case after writeShaderFile.
    std::error_code ignored;
    fs::copy_file(TINKERLOOM_SHADER_FILE, path() / "shaders.fx",
                  fs::copy_options::overwrite_existing, ignored);
}

std::string failureLine(const std::string& path, const std::string& reason) {
    return "cannot load program image \"" + path + "\": " + reason + "\n";
}

// Keeps a reference to the folder, not a copy, so the folder must outlive this object.
Desktop::Desktop(const SoakFolder& folder) : folder_(folder) {}

namespace {

int screenPixels(const Screenshot& picture) {
    return picture.count(pixelOffScreenColour) + picture.count(pixelOnScreenColour);
}

int area(const Screenshot& picture) {
    return picture.width * picture.height;
}

// More than a third of the window must be in the two screen colours: at 640 x 480, more than
// 102400 of 307200 pixels. An all dark picture passes too, since unlit pixels count, so this alone
// does not prove that a program is drawing.
bool showsPicture(const Screenshot& shot) {
    return area(shot) > 0 && screenPixels(shot) > area(shot) / 3;
}

bool showsBlankPicture(const Screenshot& shot) {
    return area(shot) > 0 && shot.count(pixelOnScreenColour) == 0 &&
           shot.count(pixelOffScreenColour) > area(shot) / 3;
}

} // namespace

// "Tinkerloom", or after " - " what is in force or why the last load failed.
const std::string mainWindowTitle = "^Tinkerloom( - .*)?$";

std::unique_ptr<StartedProcess> Desktop::start(const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& environment) {
    std::vector<std::string> command;
    // The capabilities are taken out of the bounding set, so the program cannot regain them when
    // setpriv executes it. The "--" ends setpriv's own options, keeping the program's arguments
    // out of its reach. An ordinary user needs none of this and runs the program directly.
    if (geteuid() == 0) {
        command = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
    }
    command.push_back(TINKERLOOM_PROGRAM);
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto process = std::make_unique<StartedProcess>(
        command, ProcessOptions{folder_.path().string(), environment});
    program_ = process->id();
    // A plain pointer beside the owner that the caller receives: the caller must keep the returned
    // process alive while using this object, because failure messages read from it.
    process_ = process.get();
    // Forgets the window of an earlier start, as an empty value is how the code below tells that
    // no main window came up.
    mainWindow_.clear();
    const ::testing::AssertionResult windowUp =
        waitFor("the main window or the program's end", [&] {
            for (const std::string& window : visibleWindows(program_, mainWindowTitle)) {
                if (std::regex_match(windowName(window), std::regex(mainWindowTitle))) {
                    mainWindow_ = window;
                    return true;
                }
            }
            // Ends the wait early when the program has exited, rather than using up the whole
            // patience on a window that cannot come.
            return !process->isRunning();
        });
    // Two cases meet here: the wait succeeded because the program ended, or it ran out of time,
    // and then its own message is reported. The failure does not stop the test, and the process is
    // returned either way, so the caller never gets null.
    if (mainWindow_.empty()) {
        ADD_FAILURE() << (windowUp ? "the program ended without a main window" : windowUp.message())
                      << "; " << describeProgram();
        return process;
    }
    EXPECT_TRUE(waitForMainWindow("the main window's first picture", [](const Screenshot& shot) {
        return showsPicture(shot) || showsBlankPicture(shot);
    }));
    return process;
}

std::string describePicture(const Screenshot& shot) {
    return describeColours(shot);
}

std::string Desktop::describeProgram() const {
    std::string description = "the program ";
    // Before the first start there is neither a process to ask nor a valid id to look windows up
    // by.
    if (process_ == nullptr) {
        return description + "was not started";
    }
    description += process_->isRunning() ? "runs" : "has ended";
    description += ", its windows:";
    const std::vector<std::string> windows = visibleWindows(program_, ".*");
    for (const std::string& window : windows) {
        description += " " + window + " \"" + windowName(window) + "\"";
    }
    if (windows.empty()) {
        description += " none";
    }
    return description + "; its standard error: \"" + process_->standardError() + "\"";
}

// Defined here and not in the header, so it can be used in this file alone. The test takes a
// screenshot and returns whether the awaited state is reached.
template <typename Test>
::testing::AssertionResult Desktop::waitForMainWindow(const std::string& what, Test test) const {
    ::testing::AssertionResult result = waitForPicture(mainWindow_, what, test);
    // The description is gathered on failure only, after the wait, so it tells the state at the
    // time of giving up.
    if (!result) {
        result << "; " << describeProgram();
    }
    return result;
}

::testing::AssertionResult Desktop::waitUntilShowsPicture() const {
    return waitForMainWindow("the picture (most of the window in the two screen colours)",
                             [](const Screenshot& shot) { return showsPicture(shot); });
}

::testing::AssertionResult Desktop::waitUntilShowsPictureAt(int width) const {
    return waitForMainWindow(
        "the picture in a window " + std::to_string(width) + " pixels wide",
        [&](const Screenshot& shot) { return shot.width == width && showsPicture(shot); });
}

::testing::AssertionResult Desktop::waitUntilShowsOnlyBackground() const {
    return waitForMainWindow("only the background (no pixel in either screen colour)",
                             [](const Screenshot& shot) {
                                 return area(shot) > 0 && screenPixels(shot) == 0 &&
                                        shot.count(clearScreenColour) > area(shot) / 3;
                             });
}

::testing::AssertionResult Desktop::waitUntilShowsBlankPicture() const {
    return waitForMainWindow("the blank picture of No program (no lit pixel)",
                             [](const Screenshot& shot) { return showsBlankPicture(shot); });
}

::testing::AssertionResult Desktop::waitUntilPictureMoves() const {
    // Taken before the wait, as the picture to compare with. Any differing pixel counts, whatever
    // caused it, so a resize or a notice still being drawn can satisfy this as well as the moving
    // block.
    const Screenshot first = captureWindow(mainWindow_);
    return waitForMainWindow("the picture to change (the moving block to move)",
                             [&](const Screenshot& shot) { return shot.rgb != first.rgb; });
}

::testing::AssertionResult Desktop::waitUntilRunsItsProgram() const {
    // Checked first so that an ended program is reported at once, without waiting for a picture.
    // Movement is checked last because a frozen picture would pass the check before it.
    if (process_ == nullptr || !process_->isRunning()) {
        return ::testing::AssertionFailure() << describeProgram();
    }
    ::testing::AssertionResult shows = waitUntilShowsPicture();
    if (!shows) {
        return shows;
    }
    return waitUntilPictureMoves();
}

::testing::AssertionResult Desktop::focusMainWindow() const {
    ::testing::AssertionResult focused = focusWindow(mainWindow_);
    if (!focused) {
        focused << "; " << describeProgram();
    }
    return focused;
}

::testing::AssertionResult Desktop::key(const std::string& keyName) const {
    ::testing::AssertionResult sent = pressKeyIn(mainWindow_, keyName);
    if (!sent) {
        sent << "; " << describeProgram();
    }
    return sent;
}

::testing::AssertionResult Desktop::openConfig() const {
    const std::vector<std::string> before = windowsNamed("Config");
    ::testing::AssertionResult sent = key("F4");
    if (!sent) {
        return sent;
    }
    std::string opened;
    ::testing::AssertionResult shown =
        waitFor(std::to_string(before.size() + 1) + " Config dialogs", [&] {
            const std::vector<std::string> now = windowsNamed("Config");
            for (const std::string& window : now) {
                // A window not in the earlier list is the new dialog. With A open before and A and
                // B now, B is taken and the count is 2 as awaited; if A closed as B opened, the
                // count stays 1 and the wait goes on.
                if (std::find(before.begin(), before.end(), window) == before.end()) {
                    opened = window;
                }
            }
            return now.size() == before.size() + 1 && !opened.empty();
        });
    if (!shown) {
        return shown << "; " << describeProgram();
    }
    std::string focused;
    ::testing::AssertionResult active = waitFor("the keyboard focus in the new dialog", [&] {
        // Kept outside the lambda so that the failure message can name the window that held the
        // focus last.
        focused = focusedWindow();
        return focused == opened;
    });
    if (!active) {
        active << "; the new dialog is window " << opened << ", the focus is in window "
               << (focused.empty() ? "(none)" : focused) << " (" << windowName(focused) << "); "
               << describeProgram();
    }
    return active;
}

void Desktop::resizeStorm(int count, bool escapeHalfway) const {
    std::vector<std::string> commands;
    for (int k = 0; k < count; ++k) {
        // With 200 resizes Esc goes in before the one with k = 100, so the rest of the burst
        // reaches a program already told to end. The --sync makes xdotool wait for the focus
        // before it sends the key.
        if (escapeHalfway && k == count / 2) {
            commands.insert(commands.end(),
                            {"windowfocus", "--sync", mainWindow_, "key", "Escape"});
        }
        // Widths run from 240 to 1039 and heights from 180 to 779. The steps make neighbouring
        // sizes differ widely and wrap round: k = 0 gives 240 x 180, k = 1 gives 337 x 241, k = 9
        // gives 313 x 729 and k = 10 gives 410 x 190.
        const int width = 240 + (k * 97) % 800;
        const int height = 180 + (k * 61) % 600;
        commands.insert(commands.end(),
                        {"windowsize", mainWindow_, std::to_string(width), std::to_string(height)});
    }
    // One call carries the whole list, so the resizes follow each other without a new xdotool
    // process between them.
    xdotool(commands);
}

void Desktop::resizeTo(int width, int height) const {
    xdotool({"windowsize", mainWindow_, std::to_string(width), std::to_string(height)});
}

std::vector<std::string> Desktop::windowsNamed(const std::string& name) const {
    std::vector<std::string> named;
    for (const std::string& window : visibleWindows(program_, "^" + name + "$")) {
        // The name goes into the search as a pattern, so it is compared again as plain text; a
        // window whose title has changed since the search is left out too.
        if (windowName(window) == name) {
            named.push_back(window);
        }
    }
    return named;
}

::testing::AssertionResult Desktop::openThroughDialog(const std::string& path,
                                                      bool keptByTheDialog) const {
    // F1 is sent once only: a second one, had the first only been slow, would open a second
    // dialog. It goes out once the main window has the focus, so it is not lost.
    if (::testing::AssertionResult sent = key("F1"); !sent) {
        return sent;
    }
    std::vector<std::string> dialogs;
    if (::testing::AssertionResult shown =
            waitFor("the Open ROM dialog after F1",
                    [&] { return !(dialogs = windowsNamed("Open ROM")).empty(); });
        !shown) {
        return shown << "; " << describeProgram();
    }
    const auto closed = [&] { return windowsNamed("Open ROM").empty(); };
    if (keptByTheDialog) {
        // Mapped and with the focus before the path is typed, so that no key goes elsewhere.
        if (::testing::AssertionResult typed = typeInto(dialogs.back(), path, 2); !typed) {
            return typed << "; " << describeProgram();
        }
        // Return goes out once here: in a folder's path it opens the folder, and a second one
        // would choose whatever the folder shows first.
        pressKey("Return");
        // The dialog keeps a missing file (with a message box) or a folder (it opens it): a
        // while in which it would have closed.
        std::this_thread::sleep_for(2s);
        // Success still means that the dialog closed, even on this path: a caller expecting it to
        // keep the file should expect a failed result.
        if (closed()) {
            return ::testing::AssertionSuccess()
                   << "the Open ROM dialog took " << path << " and closed";
        }
        return ::testing::AssertionFailure()
               << "the Open ROM dialog kept " << path << " 2 s after Return; " << describeProgram();
    }
    ::testing::AssertionResult taken = chooseInOpenDialog(
        dialogs.back(), path, "the Open ROM dialog to take " + path + " and close", closed);
    if (!taken) {
        taken << "; " << describeProgram();
    }
    return taken;
}

void Desktop::dismissOpenDialogs() const {
    const ::testing::AssertionResult gone = waitFor("every Open ROM window to close", [&] {
        const std::vector<std::string> open = windowsNamed("Open ROM");
        // Each round sends at most one key and then reports false, so success comes from a later
        // look that finds no window left.
        if (open.empty()) {
            return true;
        }
        // A message box over the dialog takes Return; the dialog (and a completer popup in
        // it) takes Esc. The key goes out only when the window has the focus: Esc in the
        // main window would end the program.
        if (focusWindow(open.back(), 5s)) {
            pressKey(open.size() > 1 ? "Return" : "Escape");
            // Gives the window time to close before the next look, so that it is not sent a second
            // key while already on its way out.
            std::this_thread::sleep_for(500ms);
        }
        return false;
    });
    EXPECT_TRUE(gone) << describeProgram();
}

::testing::AssertionResult Desktop::dropFile(const std::string& path) {
    // The drag source is made at the first drop and reused for later ones, so tests that drop
    // nothing do not create it.
    if (!dropSource_) {
        dropSource_ = std::make_unique<DragSource>(TINKERLOOM_DRAG_SOURCE, folder_.path());
    }
    ::testing::AssertionResult dropped = dropSource_->dragOnto(mainWindow_, path);
    if (!dropped) {
        dropped << "; " << describeProgram();
    }
    return dropped;
}

} // namespace tinkerloom::soak
