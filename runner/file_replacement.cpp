#include "runner/file_replacement.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tinkerloom::runner {

namespace {

// Where the bytes go: the target itself when it exists and is no regular file, else the file
// that stands for it until it is complete. A symbolic link is followed, so that the file it
// names is replaced rather than the link.
struct Destination {
    std::string path;                 // the file that has the bytes in the end
    bool direct = false;              // written as it is, with nothing beside it
    std::optional<mode_t> formerMode; // the permissions of the regular file it replaces
};

// The destination of `target`, or nothing (with `reason`) when it can never be written: a
// directory, or an existing file that may not be written.
std::optional<Destination> destinationOf(const std::string& target, std::string& reason) {
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        return Destination{target, false,
                           std::nullopt}; // missing (or a dangling link, which the rename replaces)
    }
    if (S_ISDIR(status.st_mode)) {
        reason = std::strerror(EISDIR);
        return std::nullopt;
    }
    if (::access(target.c_str(), W_OK) != 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        return Destination{target, true, std::nullopt};
    }
    Destination destination{target, false, status.st_mode & 07777};
    if (char* resolved = ::realpath(target.c_str(), nullptr); resolved != nullptr) {
        destination.path = resolved;
        std::free(resolved);
    }
    return destination;
}

// Creates a new file beside `destination` ("shot.png.partial-1234"), with the permissions of
// the file it replaces, or as the umask allows, as an open would create the target. The
// descriptor, or -1 with errno set.
int createBeside(const Destination& destination, std::string& partial) {
    const std::string stem = destination.path + ".partial-" + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        partial = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        const int descriptor =
            ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            if (destination.formerMode) {
                ::fchmod(descriptor, *destination.formerMode);
            }
            return descriptor;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

} // namespace

std::FILE* openOutputFile(const std::string& path) {
    return std::fopen(path.c_str(), "wb");
}

bool canReplaceFile(const std::string& target, std::string& reason) {
    const std::optional<Destination> destination = destinationOf(target, reason);
    if (!destination) {
        return false;
    }
    if (destination->direct) {
        return true;
    }
    std::string partial;
    const int descriptor = createBeside(*destination, partial);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return false;
    }
    ::close(descriptor);
    ::unlink(partial.c_str());
    return true;
}

bool beginReplacement(FileReplacement& replacement, const std::string& target,
                      std::string& reason) {
    replacement = FileReplacement{};
    const std::optional<Destination> destination = destinationOf(target, reason);
    if (!destination) {
        return false;
    }
    replacement.target = destination->path;
    if (destination->direct) {
        replacement.file = openOutputFile(destination->path);
    } else if (const int descriptor = createBeside(*destination, replacement.partial);
               descriptor >= 0) {
        replacement.file = ::fdopen(descriptor, "wb");
        if (replacement.file == nullptr) {
            const int error = errno;
            ::close(descriptor);
            ::unlink(replacement.partial.c_str());
            errno = error;
        }
    }
    if (replacement.file == nullptr) {
        reason = std::strerror(errno);
        replacement.partial.clear();
        return false;
    }
    return true;
}

bool commitReplacement(FileReplacement& replacement, std::string& reason) {
    const bool closed = std::fclose(replacement.file) == 0;
    replacement.file = nullptr;
    if (!closed || (!replacement.partial.empty() &&
                    std::rename(replacement.partial.c_str(), replacement.target.c_str()) != 0)) {
        reason = std::strerror(errno);
        abandonReplacement(replacement);
        return false;
    }
    replacement.partial.clear();
    return true;
}

void abandonReplacement(FileReplacement& replacement) {
    if (replacement.file != nullptr) {
        std::fclose(replacement.file);
        replacement.file = nullptr;
    }
    if (!replacement.partial.empty()) {
        ::unlink(replacement.partial.c_str());
        replacement.partial.clear();
    }
}

} // namespace tinkerloom::runner
