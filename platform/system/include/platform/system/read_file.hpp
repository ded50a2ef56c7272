// Reading a whole file safely: it is opened once, everything is judged from what was opened
// (so what the path names cannot change between the look and the read), and nothing is read
// from anything but a regular file no larger than the caller allows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tinkerloom::platform {

enum class FileReadOutcome : std::uint8_t {
    read,
    notFound,         // nothing at the path
    permissionDenied, // it exists but may not be opened for reading
    cannotOpen,       // opening failed for another reason
    notRegularFile,   // a directory, pipe, device or socket: opened, nothing read
    sizeUnknown,      // the size of the opened file cannot be measured
    tooLarge,         // larger than the limit
    readError,        // the file could not be read whole
};

struct FileContents {
    FileReadOutcome outcome = FileReadOutcome::cannotOpen;
    std::vector<std::uint8_t> bytes; // the whole file when read, else empty
};

// Reads the whole file at `path` (UTF-8) when it is a regular file of at most `sizeLimit`
// bytes. It is opened for reading only, never inherited by a child process, and without
// waiting where opening can wait (a FIFO with no writer).
FileContents readWholeFile(const std::string& path, std::uint64_t sizeLimit);

} // namespace tinkerloom::platform
