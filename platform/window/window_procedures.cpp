/*
 * Keeps a table of procedures keyed by window id and a first-in, first-out queue of messages.
 * Posting only queues: a message reaches a procedure when the caller takes it and hands it to
 * callProcedure.
 */
#include "platform/window/window_procedures.hpp"

#include <utility>

namespace tinkerloom::platform {

WindowId registerWindow(WindowProcedures& windows, WindowProcedure procedure) {
    const WindowId window = ++windows.lastId;
    windows.procedures[window] = std::move(procedure);
    return window;
}

void unregisterWindow(WindowProcedures& windows, WindowId window) {
    windows.procedures.erase(window);
}

std::intptr_t callProcedure(const WindowProcedures& windows, const Message& message) {
    const auto found = windows.procedures.find(message.window);
    if (found == windows.procedures.end() || !found->second) {
        return 0;
    }
    // Called through a copy, since the procedure may unregister its own window, and erasing the
    // entry would destroy the callable while it runs.
    const WindowProcedure procedure = found->second;
    return procedure(message);
}

void postMessage(WindowProcedures& windows, Message message) {
    windows.queue.push_back(std::move(message));
}

bool takeMessage(WindowProcedures& windows, Message& message) {
    if (windows.queue.empty()) {
        return false;
    }
    message = std::move(windows.queue.front());
    windows.queue.pop_front();
    return true;
}

} // namespace tinkerloom::platform
