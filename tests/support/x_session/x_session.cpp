/*
 * Acts on and observes an X display by running command line tools (xdotool, xwininfo, import,
 * xdpyinfo) through support::runProcess and parsing what they print. A window travels between the
 * functions as the id text xdotool printed, and no state is kept between calls. What is
 * asynchronous on the desktop is polled with waitFor: focusWindow repeats its request until the
 * focus is reported, and pressKeyIn, typeInto and chooseInOpenDialog send keys only after it
 * succeeds. Pictures go from captureWindow through parsePpm into a Screenshot, whose pixel counts
 * describeColours turns into failure text.
 */
#include "tests/support/x_session.hpp"

#include <cstdlib>
#include <sstream>

namespace tinkerloom::xsession {

std::optional<std::string> displayUnavailableReason() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return "DISPLAY is not set (tools/test.sh starts Xvfb)";
    }
    // A set DISPLAY may still name a server that is down or refuses the client, so a real
    // connection is tried: xdpyinfo exits with an error when it cannot open the display.
    if (support::runProcess({"xdpyinfo"}).exitCode != 0) {
        return std::string("the X display ") + display + " cannot be reached";
    }
    return std::nullopt;
}

CommandResult runCommand(const std::string& shellCommand) {
    // The whole line is one argument to sh, which does all the parsing. For a pipeline the exit
    // code is that of its last command.
    const ProcessResult result = support::runProcess({"/bin/sh", "-c", shellCommand});
    return {result.exitCode, result.out};
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped
            // quote added and the quoting opened again: it's becomes 'it'\''s'. Empty text still
            // gives one word, ''.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

namespace {

ProcessResult runXdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return support::runProcess(command);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // Blank lines are dropped, so that empty output means an empty list and not one window
        // with an empty id.
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace

bool xdotool(const std::vector<std::string>& arguments) {
    return runXdotool(arguments).exitCode == 0;
}

std::vector<std::string> visibleWindows(pid_t process, const std::string& namePattern) {
    // With --all a window must match both the process id and the name; xdotool otherwise accepts
    // either. The exit code is not looked at, so a failed search reads as no windows.
    return linesOf(runXdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(process),
                               "--name", namePattern})
                       .out);
}

std::vector<std::string> waitForWindows(pid_t process, const std::string& namePattern,
                                        std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::string> windows;
    const bool found = waitFor(
        std::to_string(count) + " window(s) named " + namePattern,
        [&] {
            windows = visibleWindows(process, namePattern);
            return windows.size() >= count;
        },
        timeout);
    // A timeout is not reported here: the caller gets the last list polled, which may hold fewer
    // than `count` windows or none, and must check its size.
    static_cast<void>(found);
    return windows;
}

WindowGeometry windowGeometry(const std::string& window) {
    // Stays all zero when xdotool fails, since no line then sets a field.
    WindowGeometry result;
    for (const std::string& line :
         linesOf(runXdotool({"getwindowgeometry", "--shell", window}).out)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, equals);
        // Reads from just past the equals sign: for "X=-5" that is "-5".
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

namespace {

// The value after "label" in xwininfo's report (" Absolute upper-left X:  -1", "Parent window
// id: 0x2002ae (has no name)"), as written, or empty.
std::string xwininfoField(const std::string& report, const std::string& label) {
    for (const std::string& line : linesOf(report)) {
        // The case matters: "Width:" does not match inside "Border width:", so the two fields of
        // the report stay apart.
        const std::size_t at = line.find(label);
        if (at != std::string::npos) {
            std::istringstream value(line.substr(at + label.size()));
            std::string word;
            value >> word;
            return word;
        }
    }
    return "";
}

std::optional<int> numberIn(const std::string& word) {
    if (word.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    // Base 0 takes decimal and 0x forms alike. The whole word must be a number: "-1" gives -1,
    // "12px" gives nothing. An optional keeps a true 0, such as a border of no width, apart from a
    // field that was not found.
    const long value = std::strtol(word.c_str(), &end, 0);
    if (end == word.c_str() || *end != '\0') {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace

WindowGeometry frameGeometry(const std::string& window) {
    // Up the tree until the parent is the root; a window manager may nest the client in more
    // than one window of its own, and the outermost is the frame. The bound guards against a
    // report that never names the root.
    std::string frame = window;
    for (int depth = 0; depth < 16; ++depth) {
        const ProcessResult tree = support::runProcess({"xwininfo", "-tree", "-id", frame});
        const std::string root = xwininfoField(tree.out, "Root window id:");
        const std::string parent = xwininfoField(tree.out, "Parent window id:");
        // A window can vanish during the walk; the result is then the zero size that stands for
        // unreadable.
        if (tree.exitCode != 0 || root.empty() || parent.empty()) {
            return {};
        }
        // Stops with `frame` still the child of the root. For a client inside one frame window the
        // first round moves to that frame, and the second finds the root above it and ends.
        if (parent == root) {
            break;
        }
        frame = parent;
    }
    const ProcessResult report = support::runProcess({"xwininfo", "-id", frame});
    const std::optional<int> x = numberIn(xwininfoField(report.out, "Absolute upper-left X:"));
    const std::optional<int> y = numberIn(xwininfoField(report.out, "Absolute upper-left Y:"));
    const std::optional<int> width = numberIn(xwininfoField(report.out, "Width:"));
    const std::optional<int> height = numberIn(xwininfoField(report.out, "Height:"));
    const std::optional<int> border = numberIn(xwininfoField(report.out, "Border width:"));
    if (report.exitCode != 0 || !x || !y || !width || !height || !border) {
        return {};
    }
    // xwininfo's upper-left is the inside of the X border; the frame's edge lies outside it.
    return WindowGeometry{*x - *border, *y - *border, *width + 2 * *border, *height + 2 * *border};
}

std::string waitForMenuPopup(pid_t process, const std::string& mainWindow,
                             std::chrono::milliseconds timeout) {
    std::string popup;
    static_cast<void>(waitFor(
        "a menu's popup",
        [&] {
            for (const std::string& candidate : visibleWindows(process, ".*")) {
                const WindowGeometry size = windowGeometry(candidate);
                // Both limits are exclusive: 399 x 299 still passes, a width of 400 does not. The
                // id is compared as text, so `mainWindow` must be written as xdotool prints it.
                if (candidate != mainWindow && size.width < 400 && size.height < 300) {
                    popup = candidate;
                    return true;
                }
            }
            return false;
        },
        timeout));
    return popup;
}

std::string windowName(const std::string& window) {
    std::string name = runXdotool({"getwindowname", window}).out;
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

std::string focusedWindow() {
    std::string focused = runXdotool({"getwindowfocus"}).out;
    // The line end must go, because focusWindow compares this text with a window id.
    while (!focused.empty() && focused.back() == '\n') {
        focused.pop_back();
    }
    return focused;
}

::testing::AssertionResult focusWindow(const std::string& window,
                                       std::chrono::milliseconds timeout) {
    std::string focused;
    int asked = 0;
    ::testing::AssertionResult result = waitFor(
        "the keyboard focus in window " + window,
        [&] {
            focused = focusedWindow();
            // Checked before asking, so a window that already has the focus returns at once and is
            // not raised. The comparison is of text: a hexadecimal id from xwininfo would never
            // match xdotool's decimal one.
            if (focused == window) {
                return true;
            }
            // Asked again every second or so; a busy server answers late, not twice.
            if (asked++ % 20 == 0) {
                // Sent on the first poll that finds the focus elsewhere, then on the 21st, the
                // 41st and so on; with waitFor's 50 ms pauses these are at least a second apart.
                xdotool({"windowraise", window, "windowfocus", window});
            }
            return false;
        },
        timeout);
    if (!result) {
        result << "; the focus is in window " << (focused.empty() ? "(none)" : focused) << " ("
               << windowName(focused) << ")";
    }
    return result;
}

void pressKey(const std::string& keyName) {
    // Goes to whichever window has the focus, and a failure is dropped; pressKeyIn checks both.
    xdotool({"key", keyName});
}

::testing::AssertionResult pressKeyIn(const std::string& window, const std::string& keyName) {
    ::testing::AssertionResult focused = focusWindow(window);
    if (!focused) {
        return focused << "; " << keyName << " was not sent";
    }
    if (!xdotool({"key", keyName})) {
        return ::testing::AssertionFailure() << "xdotool could not send " << keyName;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult chooseInOpenDialog(const std::string& dialog, const std::string& path,
                                              const std::string& what,
                                              const std::function<bool()>& closed,
                                              std::chrono::milliseconds timeout) {
    // Looked at only after a full round, so the path is tried at least once. A round's waits can
    // add up to about 35 s (5 for typing, then twice 5 and 10), by which `timeout` may be overrun.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int typed = 0;
    int returns = 0;
    for (;;) {
        // The field's text is replaced each round: a key lost on a busy display leaves a path
        // that names nothing, which no number of Returns would choose.
        if (focusWindow(dialog, 5s) && xdotool({"key", "ctrl+a"}) &&
            xdotool({"type", "--delay", "5", "--", path})) {
            // Counts a round only when focusing, selecting the old text and typing all succeeded.
            // The Returns are tried either way.
            ++typed;
        }
        // Two Returns per round: the field's completer can pop up late and take the first.
        for (int round = 0; round < 2; ++round) {
            // A dialog that closes meanwhile never gets the focus, and the key is not sent.
            if (focusWindow(dialog, 5s) && xdotool({"key", "Return"})) {
                ++returns;
            }
            // Asked even when Return was not sent: the dialog may have lost the focus precisely
            // because an earlier Return closed it.
            if (eventually(closed, 10s)) {
                return ::testing::AssertionSuccess();
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            const std::string focused = focusedWindow();
            return ::testing::AssertionFailure()
                   << "waited " << std::chrono::duration_cast<std::chrono::seconds>(timeout).count()
                   << " s for " << what << ", with " << path << " typed " << typed
                   << " times and Return sent " << returns << " times; the focus is in window "
                   << (focused.empty() ? "(none)" : focused) << " (" << windowName(focused) << ")";
        }
    }
}

::testing::AssertionResult typeInto(const std::string& window, const std::string& text,
                                    int delayMilliseconds) {
    ::testing::AssertionResult focused = focusWindow(window);
    if (!focused) {
        return focused << "; \"" << text << "\" was not typed";
    }
    // The "--" ends xdotool's options, so text that begins with a dash is typed and not parsed.
    if (!xdotool({"type", "--delay", std::to_string(delayMilliseconds), "--", text})) {
        return ::testing::AssertionFailure() << "xdotool could not type \"" << text << "\"";
    }
    return ::testing::AssertionSuccess();
}

bool closeTo(const Colour& a, const Colour& b, int tolerance) {
    // Each channel is held to the tolerance by itself, inclusive: with 3, a red of 43 matches 40
    // to 46.
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

int luminance(const Colour& colour) {
    // The weights add up to 1000, so the result stays within 0 to 255 for channels in that range.
    // The division truncates: 43, 68, 109 gives 65199 / 1000 = 65.
    return (colour.red * 299 + colour.green * 587 + colour.blue * 114) / 1000;
}

Colour Screenshot::at(int x, int y) const {
    // Rows follow one another from the top, three bytes a pixel: at width 100, the pixel 5, 2
    // starts at (200 + 5) * 3 = 615. Nothing checks the range, so x and y must lie inside a
    // picture that is not empty.
    const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 3;
    return Colour{rgb[offset], rgb[offset + 1], rgb[offset + 2]};
}

int Screenshot::count(const Colour& colour, int tolerance) const {
    int matching = 0;
    // Written as k + 2 < size because size() is unsigned: size() - 2 would wrap round for an empty
    // picture.
    for (std::size_t k = 0; k + 2 < rgb.size(); k += 3) {
        matching += closeTo(Colour{rgb[k], rgb[k + 1], rgb[k + 2]}, colour, tolerance) ? 1 : 0;
    }
    return matching;
}

std::string describeColours(const Screenshot& shot) {
    if (shot.width == 0) {
        return "nothing (no screenshot could be taken)";
    }
    // The three colours differ by at least 10 in red, more than twice the default tolerance of 3,
    // so no pixel is counted twice and the remainder below cannot go negative.
    const int lit = shot.count(pixelOnScreenColour);
    const int dark = shot.count(pixelOffScreenColour);
    const int clear = shot.count(clearScreenColour);
    return std::to_string(shot.width) + " x " + std::to_string(shot.height) +
           " pixels: " + std::to_string(lit) + " lit, " + std::to_string(dark) + " dark, " +
           std::to_string(clear) + " of the clear colour, " +
           std::to_string(shot.width * shot.height - lit - dark - clear) + " of other colours";
}

Screenshot captureAfter(const std::string& window, std::chrono::milliseconds settle) {
    std::this_thread::sleep_for(settle);
    return captureWindow(window);
}

Screenshot captureWindow(const std::string& window) {
    // A window that is gone would make import wait for a click: ask first, and bound it.
    if (!xdotool({"getwindowname", window})) {
        return {};
    }
    // Depth 8 gives the maximum of 255 that parsePpm requires. The exit code is not consulted: if
    // import fails or is stopped after 60 s without output, parsePpm returns the empty screenshot.
    const ProcessResult shot = support::runProcess(
        {"timeout", "60", "import", "-silent", "-window", window, "-depth", "8", "ppm:-"});
    return parsePpm(shot.out);
}

Screenshot parsePpm(const std::string& ppm) {
    Screenshot picture;
    std::istringstream header(ppm);
    std::string magic;
    int maximum = 0;
    header >> magic >> picture.width >> picture.height >> maximum;
    // A larger maximum would mean two bytes a channel, which the three bytes a pixel used here
    // would misread.
    if (!header || magic != "P6" || maximum != 255 || picture.width <= 0 || picture.height <= 0) {
        return {};
    }
    // The header ends with exactly one blank after the maximum, and the next byte is already a
    // pixel even if it looks like a blank. In "P6\n2 1\n255\n" reading stops at 10, so the pixels
    // start at 11 and take 6 bytes.
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;
    const auto bytes = static_cast<std::size_t>(picture.width) * picture.height * 3;
    if (ppm.size() < start + bytes) {
        return {};
    }
    // Copies exactly width * height * 3 bytes, the size at() relies on; anything after the picture
    // is ignored.
    picture.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start),
                       ppm.begin() + static_cast<std::ptrdiff_t>(start + bytes));
    return picture;
}

} // namespace tinkerloom::xsession
