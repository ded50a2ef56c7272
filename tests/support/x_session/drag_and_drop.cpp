#include "tests/support/drag_and_drop.hpp"

#include <fstream>

namespace tinkerloom::xsession {

namespace {

std::size_t occurrences(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

// Moves the pointer from one point to another in ten steps, with the buttons as they are: a
// drag is a movement the toolkits must see.
void movePointer(int fromX, int fromY, int toX, int toY) {
    for (int step = 1; step <= 10; ++step) {
        // Multiplying before dividing makes the tenth step land exactly on the target: over a
        // distance of 7, step 1 adds 7 * 1 / 10 = 0 and step 10 adds 7.
        xdotool({"mousemove", "--sync", std::to_string(fromX + (toX - fromX) * step / 10),
                 std::to_string(fromY + (toY - fromY) * step / 10)});
        std::this_thread::sleep_for(50ms);
    }
}

constexpr const char* sourceTitle = "^Tinkerloom test drag source$";

} // namespace

DragSource::DragSource(const std::string& program, const std::vector<std::string>& files) {
    std::vector<std::string> command{program};
    command.insert(command.end(), files.begin(), files.end());
    start(command);
}

DragSource::DragSource(const std::string& program, const std::filesystem::path& folder)
    : requestFile_((folder / "drag-request").string()) {
    start({program, "--request", requestFile_});
}

void DragSource::start(const std::vector<std::string>& command) {
    process_ = std::make_unique<StartedProcess>(command);
    const std::vector<std::string> windows = waitForWindows(process_->id(), sourceTitle);
    // When no window came up in time, window_ stays empty instead of the constructor failing;
    // started and dragOnto both turn that into a failure.
    if (!windows.empty()) {
        window_ = windows.front();
    }
}

::testing::AssertionResult DragSource::started() const {
    if (window_.empty()) {
        return failure("its window");
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DragSource::failure(const std::string& step) const {
    return ::testing::AssertionFailure()
           << "the drag source waited " << patience.count() << " s for " << step
           << (process_->isRunning() ? "" : "; it has ended") << "; it printed \""
           << process_->standardOutput() << "\" and on standard error \""
           << process_->standardError() << "\"";
}

::testing::AssertionResult DragSource::dragOnto(const std::string& window,
                                                const std::string& file) {
    if (window_.empty()) {
        return failure("its window");
    }
    if (!requestFile_.empty()) {
        std::ofstream request(requestFile_, std::ios::binary | std::ios::trunc);
        request << file;
    }
    const std::size_t pressedBefore = occurrences(process_->standardError(), "pressed");
    const std::size_t acceptedBefore = occurrences(process_->standardError(), "accepted ");
    const WindowGeometry from = windowGeometry(window_);
    const WindowGeometry to = windowGeometry(window);
    const int fromX = from.x + from.width / 2;
    const int fromY = from.y + from.height / 2;
    const int toX = to.x + to.width / 2;
    const int toY = to.y + to.height / 2;

    // The press must land on the source: above every other window, the pointer there. On a
    // busy display a press can go astray (the source not yet raised above the window that
    // covered it), so the button goes up and down again over the source until it tells of a
    // press.
    const auto pressed = [&] {
        return occurrences(process_->standardError(), "pressed") > pressedBefore;
    };
    if (!waitFor("the press on the drag source", [&] {
            xdotool({"windowraise", window_});
            xdotool({"mousemove", "--sync", std::to_string(fromX), std::to_string(fromY)});
            xdotool({"mousedown", "1"});
            if (eventually(pressed, 15s)) {
                return true;
            }
            xdotool({"mouseup", "1"});
            return false;
        })) {
        xdotool({"mouseup", "1"});
        return failure("the press of the button on it to begin a drag");
    }
    const auto accepted = [&] {
        return occurrences(process_->standardError(), "accepted ") > acceptedBefore;
    };
    const bool taken = static_cast<bool>(waitFor("the window to take the drop", [&] {
        movePointer(fromX, fromY, toX, toY);
        if (eventually(accepted, 10s)) {
            return true;
        }
        movePointer(toX, toY, fromX, fromY);
        return false;
    }));
    // Released either way, so that the drag ends; a release before the window took the drop
    // drops nothing.
    xdotool({"mouseup", "1"});
    ++drags_;
    if (!taken) {
        return failure("window " + window + " to take the drop of \"" + file + "\"");
    }
    if (!waitFor("the end of the drag", [&] {
            const std::string output = process_->standardOutput();
            if (occurrences(output, "dropped ") < drags_) {
                return false;
            }
            const std::size_t last = output.rfind("dropped ");
            outcome_ = output.substr(last, output.find('\n', last) - last);
            return true;
        })) {
        return failure("the end of its drag");
    }
    if (outcome_ == "dropped 0") {
        return ::testing::AssertionFailure()
               << "window " << window << " took the drop of \"" << file
               << "\" while the pointer was over it, yet the drop ended without an action";
    }
    return ::testing::AssertionSuccess();
}

} // namespace tinkerloom::xsession
