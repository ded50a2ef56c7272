/*
 * Reads a file whole through one descriptor, using the system calls behind file_calls.hpp.
 * readWholeFile opens first and then checks type and size on the descriptor, so memory is reserved
 * only after the limit has been applied. Each failure becomes an outcome with no bytes.
 */
#include "platform/system/read_file.hpp"

#include "file_calls.hpp"

#include <cerrno>

namespace tinkerloom::platform {

namespace {

// Closes the descriptor on every return path. Copying is deleted because two owners would close it
// twice.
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
bool readExactly(int descriptor, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // A read may deliver less than asked: with 10 bytes wanted and 6 read, the next turn asks
        // for 4.
        const long long got = readSome(descriptor, data, size);
        // A signal interrupted the call before any data came, so it is simply repeated.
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

FileContents failure(FileReadOutcome outcome) {
    return FileContents{outcome, {}};
}

} // namespace

FileReadOutcome outcomeOfOpenError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileReadOutcome::notFound;
    case EACCES:
    case EPERM:
        return FileReadOutcome::permissionDenied;
    case EISDIR:
    case ENXIO: // a socket, or a device with nothing behind it
        return FileReadOutcome::notRegularFile;
    default:
        return FileReadOutcome::cannotOpen;
    }
}

FileContents readWholeFile(const std::string& path, std::uint64_t sizeLimit) {
    const int descriptor = openForReading(path);
    if (descriptor < 0) {
        return failure(outcomeOfFailedOpen(path, errno));
    }
    const OpenFile file(descriptor);
    DescriptorStatus status{};
    if (!statusOf(descriptor, status)) {
        return failure(FileReadOutcome::sizeUnknown);
    }
    if (!status.regularFile) {
        return failure(FileReadOutcome::notRegularFile);
    }
    // Must precede the cast below, which would turn a negative size into a huge one.
    if (status.size < 0) {
        return failure(FileReadOutcome::sizeUnknown);
    }
    if (static_cast<std::uint64_t>(status.size) > sizeLimit) {
        return failure(FileReadOutcome::tooLarge);
    }
    FileContents contents{FileReadOutcome::read, {}};
    contents.bytes.resize(static_cast<std::size_t>(status.size));
    if (!readExactly(file.descriptor(), contents.bytes.data(), contents.bytes.size())) {
        return failure(FileReadOutcome::readError);
    }
    return contents;
}

} // namespace tinkerloom::platform
