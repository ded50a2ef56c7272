/*
 * Hands both waits to std::this_thread; a sleep may last longer than asked, depending on
 * scheduling.
 */
#include "platform/system/sleep.hpp"

#include <chrono>
#include <thread>

namespace tinkerloom::platform {

void sleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void yieldProcessor() {
    std::this_thread::yield();
}

} // namespace tinkerloom::platform
