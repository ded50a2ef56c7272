// The real program under an X display, driven as a hostile desktop would drive it: a folder
// of its own with shaders.fx and awkward files, the program started there, and the actions
// the soak tests repeat (resize storms, loads through the Open ROM dialog and by drops,
// settings dialogs, Esc), with what the user sees checked from screenshots.
#pragma once

#include "tests/support/drag_and_drop.hpp"
#include "tests/support/temporary_folder.hpp"
#include "tests/support/x_session.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tinkerloom::soak {

using namespace tinkerloom::xsession;

// TINKERLOOM_SOAK_FULL=1 asks for the full lengths of the issue (200 resizes per storm, 100
// loads); the test command runs shorter ones.
bool fullSoak();

// Whether the program's resident memory measures its own use: not when it is built with a
// sanitizer, whose bookkeeping grows on its own. The figures are reported either way.
#ifdef TINKERLOOM_PROGRAM_SANITIZED
inline constexpr bool residentMemoryIsOurs = false;
#else
inline constexpr bool residentMemoryIsOurs = true;
#endif

// A program that moves an 8 x 8 block one pixel to the right every third timer tick, for
// ever: a picture that changes while the program runs.
const std::vector<std::uint8_t>& movingBlockProgram();

// A file that cannot be loaded and the reason the failure line gives.
struct BadFile {
    std::string kind;
    std::string path;
    std::string reason;
};

// A temporary folder with the shipped shaders.fx, where the program is started.
class SoakFolder {
public:
    SoakFolder();

    const std::filesystem::path& path() const { return folder_.path(); }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        return folder_.write(name, bytes);
    }
    // Missing, a directory, a FIFO, /dev/zero, one byte too large, without read permission.
    std::vector<BadFile> makeBadFiles() const;
    // A file of exactly the largest size that loads, the moving block at its start.
    std::string writeLargestProgram() const;
    void writeShaderFile(const std::string& bytes) const;
    void restoreShaderFile() const;

private:
    support::TemporaryFolder folder_;
};

// What a screenshot shows, in a few words, for failure messages.
std::string describePicture(const Screenshot& shot);

// "cannot load program image "PATH": REASON" and the line end.
std::string failureLine(const std::string& path, const std::string& reason);

// The desktop as the tests drive it. Every look at the window after an action waits (up to
// the shared patience) for the state it expects, and a failure says what it waited for, what
// the window showed last, which windows the program had open and what it printed on standard
// error: a test fails when the program is wrong, never because the desktop was slow.
class Desktop {
public:
    explicit Desktop(const SoakFolder& folder);

    // Starts the program in the folder with these arguments and waits for its main window and
    // its first picture.
    // As root it runs without the capabilities that let root read any file, so that a file
    // without read permission is refused as it is for every user.
    std::unique_ptr<StartedProcess> start(const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& environment = {});
    const std::string& mainWindow() const { return mainWindow_; }

    // The picture is there: most of the client area in the two screen colours.
    ::testing::AssertionResult waitUntilShowsPicture() const;
    // As waitUntilShowsPicture, in a window `width` pixels wide (a resize has been carried out).
    ::testing::AssertionResult waitUntilShowsPictureAt(int width) const;
    // Nothing but the background: no pixel in either screen colour.
    ::testing::AssertionResult waitUntilShowsOnlyBackground() const;
    // No lit pixel, the picture all dark: no program has run yet.
    ::testing::AssertionResult waitUntilShowsBlankPicture() const;
    // The picture changes.
    ::testing::AssertionResult waitUntilPictureMoves() const;
    // The program still runs, shows its picture and the picture moves.
    ::testing::AssertionResult waitUntilRunsItsProgram() const;

    // Gives the main window the focus, waiting until it has it.
    ::testing::AssertionResult focusMainWindow() const;
    // Types one key into the main window once it has the focus (see pressKeyIn).
    ::testing::AssertionResult key(const std::string& keyName) const;
    // Resizes the main window `count` times in one burst of xdotool commands, optionally
    // with Esc sent in the middle of it.
    void resizeStorm(int count, bool escapeHalfway = false) const;
    void resizeTo(int width, int height) const;

    // F1, the path typed into the Open ROM dialog, Return. Succeeds when the dialog closed
    // (waiting as long as a loaded machine may need), fails when it stayed open: it keeps a
    // missing file or a folder to itself, which `keptByTheDialog` says is expected; it is
    // then given a stated while in which it would have closed. F1 and the path are sent only
    // once the main window and the dialog have the focus.
    ::testing::AssertionResult openThroughDialog(const std::string& path,
                                                 bool keptByTheDialog = false) const;
    // F4 in the main window, then waits for one more Config dialog and for the keyboard focus
    // in it: the program makes a new dialog active once it is mapped, so a key meant for the
    // main window and sent before then could end in the dialog, where Esc and F4 do nothing.
    ::testing::AssertionResult openConfig() const;
    // Closes every Open ROM window still open (a message box first), with Return and Esc.
    void dismissOpenDialogs() const;
    std::vector<std::string> windowsNamed(const std::string& name) const;
    // The program's visible windows with their names, and its standard error, for failure
    // messages.
    std::string describeProgram() const;

    // Drops the file on the picture from another X client, made sure to arrive (see
    // DragSource::dragOnto).
    ::testing::AssertionResult dropFile(const std::string& path);

private:
    template <typename Test>
    ::testing::AssertionResult waitForMainWindow(const std::string& what, Test test) const;

    const SoakFolder& folder_;
    pid_t program_ = -1;
    StartedProcess* process_ = nullptr;
    std::string mainWindow_;
    std::unique_ptr<DragSource> dropSource_;
};

} // namespace tinkerloom::soak
