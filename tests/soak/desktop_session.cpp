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
    char pattern[] = "/tmp/tinkerloom-soak-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made != nullptr ? made : "/tmp";
    restoreShaderFile();
}

SoakFolder::~SoakFolder() {
    std::error_code ignored;
    fs::permissions(path_ / "unreadable.ch8", fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
}

std::string SoakFolder::write(const std::string& name,
                              const std::vector<std::uint8_t>& bytes) const {
    const fs::path file = path_ / name;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file.string();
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
    const std::string folder = (path_ / "a folder").string();
    fs::create_directories(folder);
    const std::string fifo = (path_ / "fifo").string();
    mkfifo(fifo.c_str(), 0644);
    const std::string tooLarge = (path_ / "too large.ch8").string();
    makeSparseFile(tooLarge, largestProgramSize + 1);
    const std::string unreadable = write("unreadable.ch8", movingBlockProgram());
    fs::permissions(unreadable, fs::perms::none);
    return {
        {"missing", (path_ / "missing.ch8").string(), "no such file"},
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
    std::ofstream out(path_ / "shaders.fx", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void SoakFolder::restoreShaderFile() const {
    std::error_code ignored;
    fs::copy_file(TINKERLOOM_SHADER_FILE, path_ / "shaders.fx",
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
    auto process = std::make_unique<StartedProcess>(command, folder_.path().string(), environment);
    program_ = process->id();
    mainWindow_.clear();
    eventually(
        [&] {
            for (const std::string& window : visibleWindows(program_, "^Tinkerloom$")) {
                if (windowName(window) == "Tinkerloom") {
                    mainWindow_ = window;
                    return true;
                }
            }
            return !process->isRunning();
        },
        60s);
    // The first frames need a moment after the window is mapped.
    std::this_thread::sleep_for(500ms);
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
    return eventually([&] { return picture().rgb != first.rgb; }, 5s);
}

void Desktop::focusMainWindow() const {
    xdotool("windowraise " + mainWindow_ + " windowfocus --sync " + mainWindow_);
    std::this_thread::sleep_for(100ms);
}

void Desktop::key(const std::string& keyName) const {
    xdotool("key " + keyName);
    std::this_thread::sleep_for(100ms);
}

void Desktop::resizeStorm(int count, bool escapeHalfway) const {
    std::string commands;
    for (int k = 0; k < count; ++k) {
        if (escapeHalfway && k == count / 2) {
            commands += " windowfocus " + mainWindow_ + " key Escape";
        }
        const int width = 240 + (k * 97) % 800;
        const int height = 180 + (k * 61) % 600;
        commands += " windowsize " + mainWindow_ + " " + std::to_string(width) + " " +
                    std::to_string(height);
    }
    xdotool(commands);
}

void Desktop::resizeTo(int width, int height) const {
    xdotool("windowsize " + mainWindow_ + " " + std::to_string(width) + " " +
            std::to_string(height));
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

bool Desktop::openThroughDialog(const std::string& path) const {
    focusMainWindow();
    key("F1");
    std::vector<std::string> dialogs;
    if (!eventually([&] { return !(dialogs = windowsNamed("Open ROM")).empty(); }, 20s)) {
        return false;
    }
    const std::string& dialog = dialogs.back();
    xdotool("windowraise " + dialog + " windowfocus --sync " + dialog);
    std::this_thread::sleep_for(200ms);
    xdotool("type --delay 2 -- " + shellQuoted(path));
    std::this_thread::sleep_for(100ms);
    key("Return");
    return eventually([&] { return windowsNamed("Open ROM").empty(); }, 5s);
}

void Desktop::dismissOpenDialogs() const {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::vector<std::string> open = windowsNamed("Open ROM");
        if (open.empty()) {
            return;
        }
        // A message box over the dialog takes Return; the dialog (and a completer popup in
        // it) takes Esc.
        const std::string& top = open.back();
        xdotool("windowraise " + top + " windowfocus --sync " + top);
        key(open.size() > 1 ? "Return" : "Escape");
        std::this_thread::sleep_for(300ms);
    }
}

bool Desktop::dropFile(const std::string& path) {
    if (!dropSource_) {
        dropRequestFile_ = (folder_.path() / "drop-request").string();
        dropSource_ = std::make_unique<StartedProcess>(
            std::vector<std::string>{TINKERLOOM_DRAG_SOURCE, "--request", dropRequestFile_},
            folder_.path().string());
        const std::vector<std::string> sources =
            waitForWindows(dropSource_->id(), "^Tinkerloom test drag source$", 1, 30s);
        if (sources.empty()) {
            return false;
        }
        dropSourceWindow_ = sources.front();
        std::this_thread::sleep_for(300ms);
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
    xdotool("mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) + " mousedown 1");
    std::this_thread::sleep_for(150ms);
    for (int step = 1; step <= 8; ++step) {
        xdotool("mousemove " + std::to_string(fromX + (toX - fromX) * step / 8) + " " +
                std::to_string(fromY + (toY - fromY) * step / 8));
        std::this_thread::sleep_for(40ms);
    }
    xdotool("mouseup 1");
    ++dropsMade_;
    return eventually(
        [&] {
            const std::string output = dropSource_->standardOutput();
            return std::count(output.begin(), output.end(), '\n') >= dropsMade_;
        },
        10s);
}

} // namespace tinkerloom::soak
