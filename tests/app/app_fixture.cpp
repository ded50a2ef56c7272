/*
 * Both functions empty the queue before they post anything back, since a message put back inside
 * the loop would be peeked again and the loop would not end.
 */
#include "app_fixture.hpp"

namespace tinkerloom::test {

void FakeApplication::drainQueue() {
    platform::Message message;
    std::vector<platform::Message> quits;
    while (windows.peekMessage(message)) {
        if (message.kind == platform::MessageKind::quit) {
            quits.push_back(message);
            continue;
        }
        windows.dispatchMessage(message);
    }
    // Quit messages stay for the test to see.
    for (auto& quit : quits) {
        windows.post(std::move(quit));
    }
}

// Several waiting quits are all taken out and count as one; the other messages go back
// undispatched.
bool FakeApplication::takeQuit() {
    platform::Message message;
    bool quit = false;
    std::vector<platform::Message> others;
    while (windows.peekMessage(message)) {
        if (message.kind == platform::MessageKind::quit) {
            quit = true;
        } else {
            others.push_back(message);
        }
    }
    for (auto& other : others) {
        windows.post(std::move(other));
    }
    return quit;
}

} // namespace tinkerloom::test
