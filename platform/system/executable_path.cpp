/*
 * Reads the link /proc/self/exe, taking failure as an error code so that it yields an empty path,
 * not an exception.
 */
#include "platform/system/executable_path.hpp"

#include <system_error>

namespace tinkerloom::platform {

std::filesystem::path executablePath() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        executable.clear();
    }
    return executable;
}

} // namespace tinkerloom::platform
