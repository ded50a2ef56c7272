#include "platform/system/affinity.hpp"

#include <cstdlib>
#include <filesystem>
#include <sched.h>
#include <sys/types.h>
#include <system_error>

namespace tinkerloom::platform {

namespace {

bool bindThread(pid_t thread, int processor) {
    cpu_set_t single;
    CPU_ZERO(&single);
    CPU_SET(processor, &single);
    return sched_setaffinity(thread, sizeof(single), &single) == 0;
}

} // namespace

bool bindProcessToFirstAllowedProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        return false;
    }
    int first = -1;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &allowed)) {
            first = processor;
            break;
        }
    }
    if (first < 0) {
        return false;
    }
    // Affinity belongs to each thread on Linux: bind the calling thread, then any other
    // thread that already exists (a runtime may have started some).
    bool bound = bindThread(0, first);
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const auto thread = static_cast<pid_t>(std::atoi(task.path().filename().c_str()));
        if (thread > 0) {
            bound = bindThread(thread, first) && bound;
        }
    }
    return bound;
}

} // namespace tinkerloom::platform
