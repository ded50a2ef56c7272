#include "tests/soak/desktop_session.hpp"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tinkerloom::soak {

namespace fs = std::filesystem;

bool fullSoak() {
    const char* full = std::getenv("TINKERLOOM_SOAK_FULL");
    return full != nullptr && std::string(full) == "1";
}

const std::vector<std::uint8_t>& movingBlockProgram() {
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

SoakFolder::SoakFolder() {
    restoreShaderFile();
}

namespace {

void makeSparseFile(const std::string& path, off_t size) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (descriptor >= 0) {
        if (ftruncate(descriptor, size) != 0) {
            std::perror("ftruncate");
        }
        close(descriptor);
    }
}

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
    const std::string largest = write("largest.ch8", movingBlockProgram());
    makeSparseFile(largest, largestProgramSize);
    return largest;
}

void SoakFolder::writeShaderFile(const std::string& bytes) const {
    std::ofstream out(path() / "shaders.fx", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void SoakFolder::restoreShaderFile() const {
    std::error_code ignored;
    fs::copy_file(TINKERLOOM_SHADER_FILE, path() / "shaders.fx",
                  fs::copy_options::overwrite_existing, ignored);
}

std::string failureLine(const std::string& path, const std::string& reason) {
    return "cannot load program image \"" + path + "\": " + reason + "\n";
}

Desktop::Desktop(const SoakFolder& folder) : folder_(folder) {}

std::unique_ptr<StartedProcess> Desktop::start(const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& environment) {
    std::vector<std::string> command;
    if (geteuid() == 0) {
        command = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
    }
    command.push_back(TINKERLOOM_PROGRAM);
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto process = std::make_unique<StartedProcess>(
        command, ProcessOptions{folder_.path().string(), environment});
    program_ = process->id();
    mainWindow_.clear();
    static_cast<void>(waitFor("the main window or the program's end", [&] {
        for (const std::string& window : visibleWindows(program_, "^Tinkerloom$")) {
            if (windowName(window) == "Tinkerloom") {
                mainWindow_ = window;
                return true;
            }
        }
        return !process->isRunning();
    }));
    if (!mainWindow_.empty()) {
        EXPECT_TRUE(waitFor("the main window's first picture",
                            [&] { return showsPicture() || showsBlankPicture(); }))
            << "; the program " << (process->isRunning() ? "runs" : "has ended")
            << ", window " << mainWindow_ << " shows " << describePicture(picture())
            << "; standard error: " << process->standardError();
    }
    return process;
}

namespace {

int screenPixels(const Screenshot& picture) {
    return picture.count(pixelOffScreenColour) + picture.count(pixelOnScreenColour);
}

int area(const Screenshot& picture) {
    return picture.width * picture.height;
}

} // namespace

std::string describePicture(const Screenshot& shot) {
    if (shot.width == 0) {
        return "nothing (no screenshot could be taken)";
    }
    return std::to_string(shot.width) + " x " + std::to_string(shot.height) + " pixels, " +
           std::to_string(shot.count(pixelOffScreenColour)) + " dark, " +
           std::to_string(shot.count(pixelOnScreenColour)) + " lit, " +
           std::to_string(shot.count(clearScreenColour)) + " of the clear colour";
}

bool Desktop::showsPicture() const {
    const Screenshot shot = picture();
    return area(shot) > 0 && screenPixels(shot) > area(shot) / 3;
}

bool Desktop::showsOnlyBackground() const {
    const Screenshot shot = picture();
    return area(shot) > 0 && screenPixels(shot) == 0 &&
           shot.count(clearScreenColour) > area(shot) / 3;
}

bool Desktop::showsBlankPicture() const {
    const Screenshot shot = picture();
    return area(shot) > 0 && shot.count(pixelOnScreenColour) == 0 &&
           shot.count(pixelOffScreenColour) > area(shot) / 3;
}

bool Desktop::pictureMoves() const {
    const Screenshot first = picture();
    return static_cast<bool>(
        waitFor("the picture to change", [&] { return picture().rgb != first.rgb; }));
}

void Desktop::focusMainWindow() const {
    focusWindow(mainWindow_);
}

void Desktop::key(const std::string& keyName) const {
    pressKey(keyName);
}

void Desktop::resizeStorm(int count, bool escapeHalfway) const {
    std::vector<std::string> commands;
    for (int k = 0; k < count; ++k) {
        if (escapeHalfway && k == count / 2) {
            commands.insert(commands.end(), {"windowfocus", mainWindow_, "key", "Escape"});
        }
        const int width = 240 + (k * 97) % 800;
        const int height = 180 + (k * 61) % 600;
        commands.insert(commands.end(), {"windowsize", mainWindow_, std::to_string(width),
                                         std::to_string(height)});
    }
    xdotool(commands);
}

void Desktop::resizeTo(int width, int height) const {
    xdotool({"windowsize", mainWindow_, std::to_string(width), std::to_string(height)});
}

bool Desktop::showsPictureAt(int width) const {
    const Screenshot shot = picture();
    return shot.width == width && area(shot) > 0 && screenPixels(shot) > area(shot) / 3;
}

std::vector<std::string> Desktop::windowsNamed(const std::string& name) const {
    std::vector<std::string> named;
    for (const std::string& window : visibleWindows(program_, "^" + name + "$")) {
        if (windowName(window) == name) {
            named.push_back(window);
        }
    }
    return named;
}

bool Desktop::openThroughDialog(const std::string& path, bool keptByTheDialog) const {
    focusMainWindow();
    key("F1");
    std::vector<std::string> dialogs;
    if (!waitFor("the Open ROM dialog",
                 [&] { return !(dialogs = windowsNamed("Open ROM")).empty(); })) {
        return false;
    }
    focusWindow(dialogs.back());
    xdotool({"type", "--delay", "2", "--", path});
    key("Return");
    const auto closed = [&] { return windowsNamed("Open ROM").empty(); };
    if (keptByTheDialog) {
        // The dialog keeps a missing file (with a message box) or a folder (it opens it): a
        // while in which it would have closed.
        std::this_thread::sleep_for(2s);
        return closed();
    }
    return static_cast<bool>(waitFor("the Open ROM dialog to take " + path + " and close", closed));
}

void Desktop::dismissOpenDialogs() const {
    const bool gone = waitFor("every Open ROM window to close", [&] {
        const std::vector<std::string> open = windowsNamed("Open ROM");
        if (open.empty()) {
            return true;
        }
        // A message box over the dialog takes Return; the dialog (and a completer popup in
        // it) takes Esc.
        focusWindow(open.back());
        key(open.size() > 1 ? "Return" : "Escape");
        return false;
    });
    EXPECT_TRUE(gone);
}

bool Desktop::dropFile(const std::string& path) {
    if (!dropSource_) {
        dropRequestFile_ = (folder_.path() / "drop-request").string();
        dropSource_ = std::make_unique<StartedProcess>(
            std::vector<std::string>{TINKERLOOM_DRAG_SOURCE, "--request", dropRequestFile_},
            ProcessOptions{folder_.path().string(), {}});
        const std::vector<std::string> sources =
            waitForWindows(dropSource_->id(), "^Tinkerloom test drag source$");
        if (sources.empty()) {
            return false;
        }
        dropSourceWindow_ = sources.front();
    }
    {
        std::ofstream request(dropRequestFile_, std::ios::binary | std::ios::trunc);
        request << path;
    }
    const WindowGeometry from = windowGeometry(dropSourceWindow_);
    const WindowGeometry to = windowGeometry(mainWindow_);
    const int fromX = from.x + from.width / 2;
    const int fromY = from.y + from.height / 2;
    const int toX = to.x + to.width / 2;
    const int toY = to.y + to.height / 2;
    xdotool({"mousemove", "--sync", std::to_string(fromX), std::to_string(fromY), "mousedown",
             "1"});
    for (int step = 1; step <= 8; ++step) {
        xdotool({"mousemove", "--sync", std::to_string(fromX + (toX - fromX) * step / 8),
                 std::to_string(fromY + (toY - fromY) * step / 8)});
        std::this_thread::sleep_for(40ms); // a drag is a movement the toolkit must see
    }
    xdotool({"mouseup", "1"});
    ++dropsMade_;
    // The drag source prints a line for each drop the target accepted.
    return static_cast<bool>(waitFor("the drop to be accepted", [&] {
        const std::string output = dropSource_->standardOutput();
        return std::count(output.begin(), output.end(), '\n') >= dropsMade_;
    }));
}

} // namespace tinkerloom::soak
