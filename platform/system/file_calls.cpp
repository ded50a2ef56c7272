/*
 * Supplies readWholeFile's file calls with their POSIX counterparts, leaving errno for the caller
 * to read.
 */
#include "file_calls.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tinkerloom::platform {

int openForReading(const std::string& path) {
    // O_NOCTTY keeps a terminal opened by mistake from becoming the process's controlling
    // terminal.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// Here errno alone decides the outcome, so the path goes unused.
FileReadOutcome outcomeOfFailedOpen(const std::string&, int error) {
    return outcomeOfOpenError(error);
}

bool statusOf(int descriptor, DescriptorStatus& status) {
    struct stat fileStatus {};
    if (::fstat(descriptor, &fileStatus) != 0) {
        return false;
    }
    status.regularFile = S_ISREG(fileStatus.st_mode);
    status.size = static_cast<std::int64_t>(fileStatus.st_size);
    return true;
}

long long readSome(int descriptor, std::uint8_t* data, std::size_t size) {
    return ::read(descriptor, data, size);
}

void closeFile(int descriptor) {
    ::close(descriptor);
}

} // namespace tinkerloom::platform
