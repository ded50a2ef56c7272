// Waiting for the calling thread's messages, with a timeout met to well under a millisecond.
#pragma once

#include <chrono>
#include <optional>

namespace tinkerloom::platform {

// Waits until a message or other input comes to the thread's queue (or waits there already,
// seen by an earlier peek or not), for at most `timeout` when one is given.
void waitForThreadMessages(std::optional<std::chrono::nanoseconds> timeout);

} // namespace tinkerloom::platform
