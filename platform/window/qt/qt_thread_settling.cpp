/*
 * In AddressSanitizer builds, records the process's thread ids and registers an exit handler that
 * polls until no other id is left or a second has passed. A thread already running when the ids
 * are recorded is never waited for, so the call has to precede Qt's first thread.
 */
#include "qt_thread_settling.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tinkerloom::platform {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool leakCheckAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool leakCheckAtExit = true;
#else
constexpr bool leakCheckAtExit = false;
#endif
#else
constexpr bool leakCheckAtExit = false;
#endif

// The ids of this process's threads as the kernel lists them, sorted; empty when the list
// cannot be read.
std::vector<std::string> threadIds() {
    std::vector<std::string> ids;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc/self/task", error), end;
         !error && entry != end; entry.increment(error)) {
        ids.push_back(entry->path().filename().string());
    }
    if (error) {
        ids.clear();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string>& threadsBeforeQt() {
    static std::vector<std::string> ids;
    return ids;
}

void waitForQtThreadsToBeGone() {
    const std::vector<std::string>& before = threadsBeforeQt();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> now = threadIds();
        // Both lists are sorted, as std::includes requires. Recorded threads may have ended
        // meanwhile: with 10 and 11 recorded, 10 alone passes but 10 and 12 keep waiting. An
        // unreadable list is empty and passes at once.
        if (std::includes(before.begin(), before.end(), now.begin(), now.end())) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

void settleQtThreadsAtExit() {
    if constexpr (leakCheckAtExit) {
        static const bool registered = [] {
            // Filling the list constructs its static before atexit is called; exit runs in reverse
            // order, so the handler still finds the list alive.
            threadsBeforeQt() = threadIds();
            return std::atexit(waitForQtThreadsToBeGone) == 0;
        }();
        static_cast<void>(registered);
    }
}

} // namespace tinkerloom::platform
