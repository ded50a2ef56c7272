#include "desktop_harness.hpp"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tinkerloom::e2e {

using namespace std::chrono_literals;

ToolResult runTool(const std::string& command) {
    ToolResult result;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), read);
    }
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::optional<std::string> displayUnavailableReason() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        return "DISPLAY is not set; the test command starts Xvfb for these tests";
    }
    if (runTool("xdotool getmouselocation").exitCode != 0) {
        return std::string("cannot reach the display ") + display + " with xdotool";
    }
    return std::nullopt;
}

namespace {

std::string scratchFile(const char* kind) {
    static int serial = 0;
    return (std::filesystem::temp_directory_path() /
            ("tinkerloom-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + "." +
             kind))
        .string();
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            result.push_back(line);
        }
    }
    return result;
}

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text) {
        if (c == '\'') {
            result += "'\\''";
        } else {
            result += c;
        }
    }
    return result + "'";
}

} // namespace

StartedProcess::StartedProcess(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::string& workingDirectory,
                               const std::vector<std::string>& unsetVariables,
                               const std::vector<std::string>& setVariables)
    : outputFile_(scratchFile("out")), errorFile_(scratchFile("err")) {
    id_ = ::fork();
    if (id_ == 0) {
        const int out = ::open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) {
            std::_Exit(126);
        }
        // Under AddressSanitizer, libxkbcommon-x11 (which every X client of Qt loads) hands
        // strndup a name that is not NUL-terminated, with its length: correct, but reported
        // when strict string checks are on. They stay on for our own code in the tests.
        if (const char* sanitizer = std::getenv("ASAN_OPTIONS")) {
            ::setenv("ASAN_OPTIONS", (std::string(sanitizer) + ":strict_string_checks=0").c_str(),
                     1);
        }
        for (const std::string& name : unsetVariables) {
            ::unsetenv(name.c_str());
        }
        for (const std::string& assignment : setVariables) {
            const auto equals = assignment.find('=');
            ::setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(),
                     1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        std::_Exit(127);
    }
}

StartedProcess::~StartedProcess() {
    if (isRunning()) {
        ::kill(id_, SIGKILL);
        waitForExit(5s);
    }
    std::error_code ignored;
    std::filesystem::remove(outputFile_, ignored);
    std::filesystem::remove(errorFile_, ignored);
}

std::optional<int> StartedProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exitCode_ && id_ > 0) {
        int status = 0;
        const pid_t ended = ::waitpid(id_, &status, WNOHANG);
        if (ended == id_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    return exitCode_;
}

bool StartedProcess::isRunning() {
    return id_ > 0 && !waitForExit(0ms).has_value();
}

std::string StartedProcess::standardError() const {
    return readWhole(errorFile_);
}

std::string StartedProcess::standardOutput() const {
    return readWhole(outputFile_);
}

std::vector<std::string> visibleWindows(pid_t process, const std::string& titlePattern) {
    return lines(runTool("xdotool search --all --onlyvisible --pid " + std::to_string(process) +
                         " --name " + quoted(titlePattern))
                     .output);
}

std::vector<std::string> waitForWindows(pid_t process, const std::string& titlePattern,
                                        std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        std::vector<std::string> windows = visibleWindows(process, titlePattern);
        if (!windows.empty() || std::chrono::steady_clock::now() >= deadline) {
            return windows;
        }
        std::this_thread::sleep_for(50ms);
    }
}

WindowGeometry windowGeometry(const std::string& window) {
    WindowGeometry geometry;
    for (const std::string& line :
         lines(runTool("xdotool getwindowgeometry --shell " + window).output)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (name == "X") {
            geometry.x = value;
        } else if (name == "Y") {
            geometry.y = value;
        } else if (name == "WIDTH") {
            geometry.width = value;
        } else if (name == "HEIGHT") {
            geometry.height = value;
        }
    }
    return geometry;
}

void focusWindow(const std::string& window) {
    runTool("xdotool windowraise " + window + " windowfocus --sync " + window);
    std::this_thread::sleep_for(100ms);
}

void pressKey(const std::string& keyName) {
    runTool("xdotool key " + keyName);
    std::this_thread::sleep_for(100ms);
}

bool closeTo(const Colour& a, const Colour& b, int tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

int luminance(const Colour& colour) {
    return (colour.red * 299 + colour.green * 587 + colour.blue * 114) / 1000;
}

Colour Screenshot::at(int x, int y) const {
    const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 3;
    return Colour{rgb[offset], rgb[offset + 1], rgb[offset + 2]};
}

int Screenshot::count(const Colour& colour, int tolerance) const {
    int matches = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            matches += closeTo(at(x, y), colour, tolerance) ? 1 : 0;
        }
    }
    return matches;
}

Screenshot captureWindow(const std::string& window) {
    Screenshot shot;
    const std::string file = scratchFile("ppm");
    // A window that is gone would make import wait for a click: ask first, and bound it.
    if (runTool("xdotool getwindowname " + window).exitCode != 0) {
        return shot;
    }
    runTool("timeout 20 import -window " + window + " -depth 8 " + quoted("ppm:" + file));
    const std::string data = readWhole(file);
    std::filesystem::remove(file);
    // P6, width, height, maximum, one blank, then the samples.
    std::istringstream header(data);
    std::string magic;
    int maximum = 0;
    header >> magic >> shot.width >> shot.height >> maximum;
    if (magic != "P6" || maximum != 255 || shot.width <= 0 || shot.height <= 0) {
        return Screenshot{};
    }
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    const std::size_t size = static_cast<std::size_t>(shot.width) * shot.height * 3;
    if (data.size() < start + size) {
        return Screenshot{};
    }
    shot.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                    data.begin() + static_cast<std::ptrdiff_t>(start + size));
    return shot;
}

Box boxOfColours(const Screenshot& shot, const std::vector<Colour>& colours, int tolerance) {
    Box box{shot.width, shot.height, -1, -1};
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const Colour pixel = shot.at(x, y);
            const bool matches = std::any_of(colours.begin(), colours.end(), [&](const Colour& c) {
                return closeTo(pixel, c, tolerance);
            });
            if (matches) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

std::vector<MenuTextRow> menuTextRows(const Screenshot& menu) {
    // Each row against its own most common colour, so that a highlighted row counts like the
    // others; a few pixels of frame are left out.
    constexpr int margin = 4;
    std::vector<MenuTextRow> rows;
    bool inRow = false;
    for (int y = margin; y < menu.height - margin; ++y) {
        std::map<int, int> frequency;
        for (int x = margin; x < menu.width - margin; ++x) {
            ++frequency[luminance(menu.at(x, y))];
        }
        const int background =
            std::max_element(frequency.begin(), frequency.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        int contrast = 0;
        for (int x = margin; x < menu.width - margin; ++x) {
            const int difference = std::abs(luminance(menu.at(x, y)) - background);
            if (difference > 24) {
                contrast = std::max(contrast, difference);
            }
        }
        const bool text = contrast > 0;
        if (text && !inRow) {
            rows.push_back(MenuTextRow{y, y, contrast});
        } else if (text) {
            rows.back().bottom = y;
            rows.back().contrast = std::max(rows.back().contrast, contrast);
        }
        inRow = text;
    }
    // Rows of one or two pixels are rules and frame ends, not text.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const MenuTextRow& row) { return row.bottom - row.top < 3; }),
               rows.end());
    return rows;
}

std::vector<int> menuTitleCentres(const Screenshot& window, int& menuBarMiddle) {
    // The menu bar ends where the client area's colours begin.
    const auto inClientArea = [&](int y) {
        const Colour pixel = window.at(2, y);
        return closeTo(pixel, clearScreenColour) || closeTo(pixel, pixelOffScreenColour) ||
               closeTo(pixel, pixelOnScreenColour);
    };
    int bottom = 0;
    while (bottom < window.height && !inClientArea(bottom)) {
        ++bottom;
    }
    menuBarMiddle = bottom / 2;
    std::vector<int> centres;
    int clusterStart = -1;
    int lastDark = -100;
    for (int x = 0; x < window.width; ++x) {
        bool dark = false;
        for (int y = 0; y < bottom && !dark; ++y) {
            dark = luminance(window.at(x, y)) < 100;
        }
        if (!dark) {
            continue;
        }
        if (x - lastDark > 8) {
            if (clusterStart >= 0) {
                centres.push_back((clusterStart + lastDark) / 2);
            }
            clusterStart = x;
        }
        lastDark = x;
    }
    if (clusterStart >= 0) {
        centres.push_back((clusterStart + lastDark) / 2);
    }
    return centres;
}

} // namespace tinkerloom::e2e
