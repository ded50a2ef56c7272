#include "core/load_program.hpp"

#include "core/fonts.hpp"
#include "core/machine.hpp"
#include "core/utf8_path.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tinkerloom {

namespace {

LoadOutcome outcomeOfOpenError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return LoadOutcome::notFound;
    case EACCES:
    case EPERM:
        return LoadOutcome::permissionDenied;
    case EISDIR:
    case ENXIO: // a socket, or a device with nothing behind it
        return LoadOutcome::notRegularFile;
    default:
        return LoadOutcome::cannotOpen;
    }
}

// The C library's file calls on this system: a descriptor opened for reading only, never
// inherited by a child process, and (where opening can wait, as for a FIFO with no writer)
// without waiting.
#if defined(_WIN32)
using FileStatus = struct _stat64;
int openForReading(const std::string& path) {
    return _wopen(pathFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int statusOf(int descriptor, FileStatus& status) {
    return _fstat64(descriptor, &status);
}
bool isRegularFile(const FileStatus& status) {
    return (status.st_mode & _S_IFMT) == _S_IFREG;
}
long long readSome(int descriptor, char* data, std::size_t size) {
    return _read(descriptor, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
void closeFile(int descriptor) {
    _close(descriptor);
}
// Windows refuses to open a folder as a file with EACCES; that is told apart by a look at
// the path, which here only words the message (nothing is read from what it finds).
LoadOutcome outcomeOfFailedOpen(const std::string& path, int error) {
    struct _stat64 status {};
    if (error == EACCES && _wstat64(pathFromUtf8(path).c_str(), &status) == 0 &&
        (status.st_mode & _S_IFMT) == _S_IFDIR) {
        return LoadOutcome::notRegularFile;
    }
    return outcomeOfOpenError(error);
}
#else
using FileStatus = struct stat;
int openForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}
int statusOf(int descriptor, FileStatus& status) {
    return ::fstat(descriptor, &status);
}
bool isRegularFile(const FileStatus& status) {
    return S_ISREG(status.st_mode);
}
long long readSome(int descriptor, char* data, std::size_t size) {
    return ::read(descriptor, data, size);
}
void closeFile(int descriptor) {
    ::close(descriptor);
}
LoadOutcome outcomeOfFailedOpen(const std::string&, int error) {
    return outcomeOfOpenError(error);
}
#endif

class OpenFile {
public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    ~OpenFile() { closeFile(descriptor_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

// Reads exactly `size` bytes; false when the file ends sooner or a read fails.
bool readExactly(int descriptor, char* data, std::size_t size) {
    while (size > 0) {
        const long long got = readSome(descriptor, data, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The whole program image at `path`, or why it cannot be had. The file is opened once, and
// everything is judged from that descriptor: what the path names cannot change between the
// look and the read, and nothing is read from anything but a regular file.
LoadOutcome readProgramImage(const std::string& path, std::vector<char>& image) {
    const int descriptor = openForReading(path);
    if (descriptor < 0) {
        return outcomeOfFailedOpen(path, errno);
    }
    const OpenFile file(descriptor);
    FileStatus status{};
    if (statusOf(descriptor, status) != 0) {
        return LoadOutcome::sizeUnknown;
    }
    if (!isRegularFile(status)) {
        return LoadOutcome::notRegularFile;
    }
    if (status.st_size < 0) {
        return LoadOutcome::sizeUnknown;
    }
    if (static_cast<unsigned long long>(status.st_size) > maxProgramSize) {
        return LoadOutcome::tooLarge;
    }
    image.resize(static_cast<std::size_t>(status.st_size));
    return readExactly(descriptor, image.data(), image.size()) ? LoadOutcome::loaded
                                                                : LoadOutcome::readError;
}

LoadResult failure(LoadOutcome outcome, std::string path) {
    return LoadResult{outcome, std::move(path)};
}

} // namespace

std::string stripPathQuotes(std::string_view path) {
    if (path.empty() || path.front() != '"') {
        return std::string(path);
    }
    const std::string_view afterQuote = path.substr(1);
    const std::size_t lastQuote = afterQuote.rfind('"');
    if (lastQuote == std::string_view::npos) {
        return std::string(afterQuote);
    }
    return std::string(afterQuote.substr(0, lastQuote));
}

LoadResult loadProgram(Machine& machine, std::string_view commandLinePath) {
    std::string path = stripPathQuotes(commandLinePath);
    if (path.empty()) {
        return failure(LoadOutcome::emptyPath, std::move(path));
    }
    // Read the whole image aside first: memory changes only once the file has been read.
    std::vector<char> image;
    const LoadOutcome read = readProgramImage(path, image);
    if (read != LoadOutcome::loaded) {
        return failure(read, std::move(path));
    }
    machine.memory.fill(0);
    placeFonts(machine);
    std::copy(image.begin(), image.end(),
              reinterpret_cast<char*>(machine.memory.data()) + programStart);
    return LoadResult{LoadOutcome::loaded, std::move(path), image.size()};
}

std::string describeLoadOutcome(LoadOutcome outcome) {
    switch (outcome) {
    case LoadOutcome::loaded:
        return "loaded";
    case LoadOutcome::emptyPath:
        return "no file named";
    case LoadOutcome::notFound:
        return "no such file";
    case LoadOutcome::permissionDenied:
        return "permission denied";
    case LoadOutcome::cannotOpen:
        return "cannot be opened";
    case LoadOutcome::notRegularFile:
        return "not a regular file";
    case LoadOutcome::sizeUnknown:
        return "its size cannot be measured";
    case LoadOutcome::tooLarge:
        return "larger than " + std::to_string(maxProgramSize) + " bytes";
    case LoadOutcome::readError:
        return "read error";
    }
    return "unknown failure";
}

std::string printablePath(std::string_view path) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string printable;
    printable.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            printable += c;
        } else if (c == '\n') {
            printable += "\\n";
        } else if (c == '\t') {
            printable += "\\t";
        } else if (c == '\r') {
            printable += "\\r";
        } else {
            printable += "\\x";
            printable += hexDigits[byte >> 4];
            printable += hexDigits[byte & 0xF];
        }
    }
    return printable;
}

std::string formatLoadFailure(const LoadResult& result) {
    return "cannot load program image \"" + printablePath(result.path) +
           "\": " + describeLoadOutcome(result.outcome);
}

} // namespace tinkerloom
