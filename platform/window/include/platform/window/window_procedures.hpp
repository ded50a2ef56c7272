// The bookkeeping every window system shares (Qt, Win32 and the tests' fake): identifiers,
// the procedure of each window and the queue of posted messages.
#pragma once

#include "platform/window/messages.hpp"

#include <cstdint>
#include <deque>
#include <map>

namespace tinkerloom::platform {

struct WindowProcedures {
    std::map<WindowId, WindowProcedure> procedures;
    std::deque<Message> queue;
    WindowId lastId = noWindow;
};

WindowId registerWindow(WindowProcedures& windows, WindowProcedure procedure);
void unregisterWindow(WindowProcedures& windows, WindowId window);

// Calls the procedure of message.window (a copy of it, so that the procedure may end its own
// window); 0 when the window has none.
std::intptr_t callProcedure(const WindowProcedures& windows, const Message& message);

void postMessage(WindowProcedures& windows, Message message);
bool takeMessage(WindowProcedures& windows, Message& message);

} // namespace tinkerloom::platform
