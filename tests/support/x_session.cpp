/*
 * Drives programs on an X display by running command-line tools and reading what they print. A
 * test typically checks displayUnavailableReason, starts a program with StartedProcess, finds its
 * windows by process id and name, then sends keys and takes screenshots with the window id that
 * was found. The xdotool and import calls go through runCommand, which uses the shell, so a window
 * name pattern is quoted by shellQuoted first. StartedProcess sends output to temporary files,
 * which its destructor removes after ending a child that has not been reaped.
 */
#include "tests/support/x_session.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tinkerloom::xsession {

// Captures standard output; standard error goes wherever the caller's own goes unless the command
// redirects it. If popen fails, the result is returned as constructed.
CommandResult runCommand(const std::string& shellCommand) {
    CommandResult result;
    FILE* pipe = popen(shellCommand.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code. A shell ended by a signal is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // A single quote cannot be escaped inside single quotes, so the string is closed, an
            // escaped quote added and the string reopened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::optional<std::string> displayUnavailableReason() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return "DISPLAY is not set (tools/test.sh starts Xvfb)";
    }
    // Having DISPLAY set does not prove that a server answers, so a small X client is run to find
    // out.
    if (runCommand("xdpyinfo >/dev/null 2>&1").exitCode != 0) {
        return std::string("the X display ") + display + " cannot be reached";
    }
    return std::nullopt;
}

StartedProcess::StartedProcess(const std::vector<std::string>& command,
                               const std::string& workingDirectory,
                               const std::vector<std::string>& environmentChanges) {
    char pattern[] = "/tmp/tinkerloom-test-output-XXXXXX";
    // mkstemp fills in the pattern in place; the finished name is copied to the member on the next
    // line.
    const int outputDescriptor = mkstemp(pattern);
    outputFile_ = pattern;
    char errorPattern[] = "/tmp/tinkerloom-test-error-XXXXXX";
    const int errorDescriptor = mkstemp(errorPattern);
    errorFile_ = errorPattern;

    // The process's environment with `environmentChanges` applied in order.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    // Under AddressSanitizer, libxkbcommon-x11 (which every X client of Qt loads) hands
    // strndup a name that is not NUL-terminated, with its length: correct, but reported when
    // strict string checks are on. They stay on for the tests' own code.
    std::vector<std::string> changes;
    if (const char* sanitizer = std::getenv("ASAN_OPTIONS")) {
        changes.push_back(std::string("ASAN_OPTIONS=") + sanitizer + ":strict_string_checks=0");
    }
    // The caller's changes come last, so their ASAN_OPTIONS, if given, replaces the one made
    // above.
    changes.insert(changes.end(), environmentChanges.begin(), environmentChanges.end());
    for (const std::string& change : changes) {
        // Removing before adding leaves one entry per changed name; a change without '=' ends as a
        // plain removal.
        std::erase_if(environment,
                      [&](const std::string& entry) { return nameOf(entry) == nameOf(change); });
        if (change.find('=') != std::string::npos) {
            environment.push_back(change);
        }
    }
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        // execve takes char* for historical reasons and does not modify the strings. The pointers
        // stay valid because `command` and `environment` are not changed after this.
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    std::vector<char*> variables;
    for (const std::string& variable : environment) {
        variables.push_back(const_cast<char*>(variable.c_str()));
    }
    variables.push_back(nullptr);

    // The argument and environment arrays are ready before the fork, because the child of a
    // threaded process should make just async-signal-safe calls, and allocating memory is not one
    // of them.
    id_ = fork();
    if (id_ == 0) {
        const int input = open("/dev/null", O_RDONLY);
        dup2(input, STDIN_FILENO);
        dup2(outputDescriptor, STDOUT_FILENO);
        dup2(errorDescriptor, STDERR_FILENO);
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) {
            // _exit skips the parent's exit handlers and buffered output, which the child
            // inherited. Code 126 means the working directory could not be entered.
            _exit(126);
        }
        // execve does not search PATH, so command[0] must be a path to the program, and a relative
        // one is taken from the new working directory. Reaching the next line means it failed,
        // reported as 127.
        execve(arguments[0], arguments.data(), variables.data());
        _exit(127);
    }
    close(outputDescriptor);
    close(errorDescriptor);
}

StartedProcess::~StartedProcess() {
    // With the exit code known, the id has been reaped and could have been reused, so nothing is
    // killed. Otherwise the wait after SIGKILL collects the zombie.
    if (id_ > 0 && !exitCode_) {
        kill(id_, SIGKILL);
        int status = 0;
        waitpid(id_, &status, 0);
    }
    std::remove(outputFile_.c_str());
    std::remove(errorFile_.c_str());
}

bool StartedProcess::isRunning() {
    // A zero timeout makes one non-blocking check, which also stores the exit code if the program
    // has ended.
    return !waitForExit(0ms).has_value();
}

// Polls every 20 ms until the child ends or the deadline passes. The code is kept because a child
// can be waited for once; later calls return the stored value. Death by a signal gives the negated
// signal number.
std::optional<int> StartedProcess::waitForExit(std::chrono::milliseconds timeout) {
    if (exitCode_ || id_ <= 0) {
        return exitCode_;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(id_, &status, WNOHANG);
        if (ended == id_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return exitCode_;
        }
        if (ended < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
}

namespace {

// Opens the file afresh on each call, so the output so far can be read while the program still
// runs.
std::string readWholeFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

} // namespace

std::string StartedProcess::standardOutput() const {
    return readWholeFile(outputFile_);
}

std::string StartedProcess::standardError() const {
    return readWholeFile(errorFile_);
}

long StartedProcess::residentKibibytes() const {
    std::ifstream status("/proc/" + std::to_string(id_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The value follows the six-character label, in kB; strtol skips the blanks before it and
        // stops at the unit. An ended process has no such line and gives 0.
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

bool xdotool(const std::string& arguments) {
    return runCommand("xdotool " + arguments + " 2>/dev/null").exitCode == 0;
}

std::vector<std::string> visibleWindows(pid_t process, const std::string& namePattern) {
    // --all makes xdotool require both the process id and the name to match; without it, either
    // would do. The output is one window id per line, and no match gives an empty list.
    const CommandResult found =
        runCommand("xdotool search --all --onlyvisible --pid " + std::to_string(process) +
                   " --name " + shellQuoted(namePattern) + " 2>/dev/null");
    std::vector<std::string> windows;
    std::istringstream lines(found.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            windows.push_back(line);
        }
    }
    return windows;
}

std::vector<std::string> waitForWindows(pid_t process, const std::string& namePattern,
                                        std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::string> windows;
    // The lambda stores each search in `windows`, so after a timeout the caller gets the latest
    // list, which may be shorter than `count`, and must check its size.
    eventually(
        [&] {
            windows = visibleWindows(process, namePattern);
            return windows.size() >= count;
        },
        timeout);
    return windows;
}

WindowGeometry windowGeometry(const std::string& window) {
    const CommandResult geometry =
        runCommand("xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
    WindowGeometry result;
    std::istringstream lines(geometry.output);
    std::string line;
    while (std::getline(lines, line)) {
        // The --shell form prints NAME=value lines. "WIDTH=640" splits at the '=' into the name
        // and 640; names not listed below are ignored, and fields without a line keep their
        // initial values.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (name == "X") {
            result.x = value;
        } else if (name == "Y") {
            result.y = value;
        } else if (name == "WIDTH") {
            result.width = value;
        } else if (name == "HEIGHT") {
            result.height = value;
        }
    }
    return result;
}

std::string windowName(const std::string& window) {
    std::string name = runCommand("xdotool getwindowname " + window + " 2>/dev/null").output;
    // Strips the newline that xdotool prints after the name, so the result can be compared
    // directly.
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

void focusWindow(const std::string& window) {
    // Raising comes first so the window is not covered; --sync then waits until it has the focus.
    // The pause gives the program time to handle the events.
    xdotool("windowraise " + window + " windowfocus --sync " + window);
    std::this_thread::sleep_for(100ms);
}

void pressKey(const std::string& keyName) {
    // No window is named, so the key goes to the one with the focus: call focusWindow first.
    xdotool("key " + keyName);
    std::this_thread::sleep_for(100ms);
}

// The limit applies to each channel separately: with tolerance 2, (10, 20, 30) matches (12, 18,
// 30) but not (13, 20, 30).
bool closeTo(const Colour& a, const Colour& b, int tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

int luminance(const Colour& colour) {
    // Integer form of the usual 0.299, 0.587, 0.114 weights. They add up to 1000, so white stays
    // 255; pure green gives 149 after truncation.
    return (colour.red * 299 + colour.green * 587 + colour.blue * 114) / 1000;
}

Colour Screenshot::at(int x, int y) const {
    // Three bytes per pixel, row by row: at width 100, (5, 2) starts at byte 615. The coordinates
    // must lie inside the picture.
    const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 3;
    return Colour{rgb[offset], rgb[offset + 1], rgb[offset + 2]};
}

int Screenshot::count(const Colour& colour, int tolerance) const {
    int matching = 0;
    // Written as k + 2 < size so that an empty picture ends the loop at once; size - 2 would wrap
    // round, being unsigned.
    for (std::size_t k = 0; k + 2 < rgb.size(); k += 3) {
        matching += closeTo(Colour{rgb[k], rgb[k + 1], rgb[k + 2]}, colour, tolerance) ? 1 : 0;
    }
    return matching;
}

// Gives an empty Screenshot when the window is gone, import fails or its output is incomplete, so
// callers should check the size before reading pixels.
Screenshot captureWindow(const std::string& window) {
    // A window that is gone would make import wait for a click: ask first, and bound it.
    if (!xdotool("getwindowname " + window)) {
        return {};
    }
    // A binary PPM: "P6", width, height, 255, one blank, then the pixels.
    const CommandResult shot =
        runCommand("timeout 20 import -silent -window " + window + " -depth 8 ppm:- 2>/dev/null");
    Screenshot picture;
    std::istringstream header(shot.output);
    std::string magic;
    int maximum = 0;
    header >> magic >> picture.width >> picture.height >> maximum;
    // A failed import prints nothing, which leaves `magic` empty and is caught here. A maximum of
    // 255 ensures one byte per channel.
    if (magic != "P6" || maximum != 255 || picture.width <= 0 || picture.height <= 0) {
        return {};
    }
    // tellg stands just after the maximum, and the one blank is skipped by hand because a pixel
    // byte may itself look like white space. For "P6\n640 480\n255\n" it is 14, so the pixels
    // start at 15.
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;
    const auto bytes = static_cast<std::size_t>(picture.width) * picture.height * 3;
    // Output cut short, for instance by the 20-second timeout, must be rejected before the copy
    // below runs past its end.
    if (shot.output.size() < start + bytes) {
        return {};
    }
    picture.rgb.assign(shot.output.begin() + static_cast<std::ptrdiff_t>(start),
                       shot.output.begin() + static_cast<std::ptrdiff_t>(start + bytes));
    return picture;
}

} // namespace tinkerloom::xsession
