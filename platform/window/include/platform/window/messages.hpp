// The messages of the window layer: what the window system tells a window or dialog
// procedure, taken one at a time from the layer's own queue or sent synchronously.
#pragma once

#include "platform/window/key_codes.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tinkerloom::platform {

// Identifies a window or dialog of the layer; 0 is none. Identifiers are never reused, so a
// stale one names nothing.
using WindowId = std::uint32_t;
inline constexpr WindowId noWindow = 0;

enum class MessageKind : std::uint8_t {
    size,             // the client area changed size (minimising included): width, height
    paint,            // part of the window needs painting
    close,            // the user asked to close the window or dialog
    keyDown,          // key; auto-repeat sends it again without a keyUp in between
    keyUp,            // key, on the real release only
    command,          // id: a menu item, or a check box of a dialog
    dropFiles,        // paths: local files dropped on the window, in the order given
    quit,             // posted by postQuitMessage; exitCode
    initDialog,       // sent once to a dialog procedure when its dialog has been built
    horizontalScroll, // id: a slider of a dialog moved, by whatever means
};

struct Message {
    WindowId window = noWindow;
    MessageKind kind = MessageKind::paint;
    KeyCode key = keyUnknown;
    std::uint32_t id = 0;
    int width = 0;
    int height = 0;
    bool minimised = false;
    int exitCode = 0;
    std::vector<std::string> paths;
};

// A window or dialog procedure. Its result is what sendMessage returns.
using WindowProcedure = std::function<std::intptr_t(const Message&)>;

} // namespace tinkerloom::platform
