// The C library's file calls as readWholeFile uses them, one set for each system
// (file_calls.cpp, win32/file_calls_win32.cpp).
#pragma once

#include "platform/system/read_file.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tinkerloom::platform {

// A descriptor opened for reading only, never inherited and without waiting; negative, with
// errno set, when opening fails.
int openForReading(const std::string& path);

// Why opening `path` failed with `error` (errno).
FileReadOutcome outcomeOfFailedOpen(const std::string& path, int error);

// The outcome of the errno values that opening gives on every system.
FileReadOutcome outcomeOfOpenError(int error);

struct DescriptorStatus {
    bool regularFile = false;
    std::int64_t size = 0;
};

// False when the status of the descriptor cannot be had.
bool statusOf(int descriptor, DescriptorStatus& status);

// Reads up to `size` bytes: how many were read, 0 at the end, negative (errno set) on failure.
long long readSome(int descriptor, std::uint8_t* data, std::size_t size);

void closeFile(int descriptor);

} // namespace tinkerloom::platform
